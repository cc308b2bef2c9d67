#pragma once
// An export's text gathered in a fixed buffer and handed to its stream in large writes. A
// line of fields is made in place: the writer reserves room for the longest line, the
// fields are written through a plain pointer (so the write position stays in a register,
// with no format string to parse and no allocation), and commit() takes what was made. A
// failed write is left in the stream's error flag, as fwrite leaves it, for whoever closes
// the stream to report.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/base/decimal_text.h"

class OutputWriter {
 public:
  static constexpr std::size_t capacity = 64 * 1024;
  static constexpr std::size_t number_max = decimal_text_max<int64_t>;

  explicit OutputWriter(std::FILE* out) : out_(out) {}
  ~OutputWriter() { flush(); }
  OutputWriter(const OutputWriter&) = delete;
  OutputWriter& operator=(const OutputWriter&) = delete;

  void text(std::string_view piece) {
    if (piece.size() > capacity - size_) {
      flush();
      if (piece.size() > capacity) {
        std::fwrite(piece.data(), 1, piece.size(), out_);
        return;
      }
    }
    std::memcpy(buffer_.data() + size_, piece.data(), piece.size());
    size_ += piece.size();
  }
  // Room for `count` bytes (at most `capacity`) from the pointer returned on.
  char* reserve(std::size_t count) {
    if (count > capacity - size_) flush();
    return buffer_.data() + size_;
  }
  // Takes the bytes made from the last reserve() up to `end`.
  void commit(const char* end) { size_ = static_cast<std::size_t>(end - buffer_.data()); }
  void flush() {
    if (size_ > 0) std::fwrite(buffer_.data(), 1, size_, out_);
    size_ = 0;
  }

 private:
  std::FILE* out_;
  std::array<char, capacity> buffer_;
  std::size_t size_ = 0;
};

// The fields of a line, each written at `at` and returning where it ends.
inline char* put_text(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}
inline char* put_byte(char* at, char c) {
  *at = c;
  return at + 1;
}
// Decimal, "-" before negatives; at most OutputWriter::number_max bytes.
inline char* put_number(char* at, int64_t value) { return put_decimal<int64_t>(at, value); }
// The value's last two decimal digits, a leading zero kept ("07").
inline char* put_two_digits(char* at, unsigned value) {
  at[0] = static_cast<char>('0' + value / 10 % 10);
  at[1] = static_cast<char>('0' + value % 10);
  return at + 2;
}
