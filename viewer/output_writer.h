#pragma once
// An export's text gathered in a fixed buffer and handed to its stream in large writes, with
// the few kinds of field an export is made of formatted in place: no format string to
// parse and no allocation per field. A failed write is left in the stream's error flag, as
// fwrite leaves it, for whoever closes the stream to report.
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

class OutputWriter {
 public:
  explicit OutputWriter(std::FILE* out) : out_(out) {}
  ~OutputWriter() { flush(); }
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  void text(std::string_view piece) {
    if (piece.size() > room()) {
      flush();
      if (piece.size() > buffer_.size()) {
        std::fwrite(piece.data(), 1, piece.size(), out_);
        return;
      }
    }
    std::memcpy(buffer_.data() + size_, piece.data(), piece.size());
    size_ += piece.size();
  }
  void byte(char c) {
    if (room() == 0) flush();
    buffer_[size_++] = c;
  }
  // Decimal, "-" before negatives.
  void number(int64_t value) {
    if (room() < number_max) flush();
    size_ = static_cast<std::size_t>(
        std::to_chars(buffer_.data() + size_, buffer_.data() + buffer_.size(), value).ptr -
        buffer_.data());
  }
  // The value's last two decimal digits, a leading zero kept ("07").
  void two_digits(unsigned value) {
    if (room() < 2) flush();
    buffer_[size_++] = static_cast<char>('0' + value / 10 % 10);
    buffer_[size_++] = static_cast<char>('0' + value % 10);
  }
  void flush() {
    if (size_ > 0) std::fwrite(buffer_.data(), 1, size_, out_);
    size_ = 0;
  }

 private:
  static constexpr std::size_t number_max = 20;  // "-9223372036854775808"
  std::size_t room() const { return buffer_.size() - size_; }

  std::FILE* out_;
  std::array<char, 64 * 1024> buffer_;
  std::size_t size_ = 0;
};
