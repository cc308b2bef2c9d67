#pragma once
// Text put together in memory before it is handed to a stream in one write. A stream
// write that follows a system call runs on cold caches, so a record of a few dozen
// captions and numbers costs far less as one buffer than as a few dozen stream calls.
// The capacity is fixed and nothing is allocated; text beyond it is dropped, so size it
// with the longest text it must hold.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/byte_copy.h"

// The longest decimal form of an int32_t: "-2147483648".
inline constexpr std::size_t int32_text_max = 11;

// The magnitude as unsigned, so that -2147483648 needs no special case.
constexpr uint32_t int32_magnitude(int32_t value) {
  return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

// The length of the decimal form of value, '-' included.
constexpr std::size_t int32_text_length(int32_t value) {
  const uint32_t magnitude = int32_magnitude(value);
  std::size_t length = value < 0 ? 2 : 1;
  for (uint32_t next_digit = 10; magnitude >= next_digit; next_digit *= 10) {
    ++length;
    if (next_digit == 1000000000) break;  // ten digits: the next power is beyond 32 bits
  }
  return length;
}

// "00" to "99", so that one division gives two digits.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal form of value, with a '-' when negative, ending at `end`; returns
// where it starts.
constexpr char* int32_text(int32_t value, char* end) {
  uint32_t magnitude = int32_magnitude(value);
  char* first = end;
  while (magnitude >= 100) {
    const uint32_t pair = (magnitude % 100) * 2;
    magnitude /= 100;
    *--first = digit_pairs[pair + 1];
    *--first = digit_pairs[pair];
  }
  if (magnitude >= 10) {
    *--first = digit_pairs[magnitude * 2 + 1];
    *--first = digit_pairs[magnitude * 2];
  } else {
    *--first = static_cast<char>('0' + magnitude);
  }
  if (value < 0) *--first = '-';
  return first;
}

template <std::size_t Capacity>
class TextBuilder {
 public:
  void add(std::string_view text) {
    if (text.size() <= room()) {
      copy_bytes(text_ + length_, text.data(), text.size());
      length_ += text.size();
    } else {
      std::memcpy(text_ + length_, text.data(), room());
      length_ = Capacity;
    }
  }
  // The digits go straight into place; only a number cut at the end takes a detour.
  void add_int32(int32_t value) {
    const std::size_t length = int32_text_length(value);
    if (length <= room()) {
      int32_text(value, text_ + length_ + length);
      length_ += length;
    } else {
      char digits[int32_text_max];
      add({int32_text(value, digits + sizeof digits), length});
    }
  }
  void add_line_end() { add("\r\n"); }
  std::string_view view() const { return {text_, length_}; }

 private:
  std::size_t room() const { return Capacity - length_; }

  std::size_t length_ = 0;
  char text_[Capacity];
};
