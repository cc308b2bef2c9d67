#pragma once
// The run's record and log texts as the viewer compares them: the model's own formatters
// writing into memory, and the few captions the viewer must find in a file (where a
// block starts, where its counter stands) taken from those same formatters' output, so
// that no caption is spelled here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "timeprobe/model/event_record.h"
#include "timeprobe/model/text_sink.h"

// Collects a text in a fixed buffer, far larger than any record or log block. A text
// that would not fit is marked as overflowed (and then matches nothing).
class StringSink final : public TextSink {
 public:
  static constexpr std::size_t capacity = 4096;
  void text(std::string_view piece) override;
  void number(int32_t value) override;
  void line_end() override { text("\r\n"); }
  void clear() {
    size_ = 0;
    overflowed_ = false;
  }
  std::string_view view() const { return {buffer_.data(), size_}; }
  bool overflowed() const { return overflowed_; }

 private:
  std::array<char, capacity> buffer_{};
  std::size_t size_ = 0;
  bool overflowed_ = false;
};

// Where a block of one kind starts and how to read its counter from its first line.
struct BlockShape {
  std::string start;           // the text every block's first line starts with
  std::string before_counter;  // the text right before the counter on that line
  std::size_t lines = 0;       // lines per block
};

const BlockShape& record_shape();
const BlockShape& counter_log_shape();

// The counter a block's first line names, if it reads as one.
std::optional<int32_t> block_counter(const BlockShape& shape, std::string_view first_line);
