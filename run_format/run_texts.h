#pragma once
// The run's record and log texts as the check compares them: the model's own formatters
// writing into memory, and the few captions the check must find in a file (where a
// block starts, where its counter stands) taken from those same formatters' output, so
// that no caption is spelled here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "run_format/model/event_record.h"
#include "run_format/model/text_sink.h"

// Collects a text in memory. Cleared and refilled for every block, it keeps its storage,
// so after the first record it allocates no more.
class StringSink final : public TextSink {
 public:
  void text(std::string_view piece) override { text_.append(piece); }
  void number(int32_t value) override;
  void line_end() override { text_.append("\r\n"); }
  void clear() { text_.clear(); }
  std::string_view view() const { return text_; }

 private:
  std::string text_;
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
