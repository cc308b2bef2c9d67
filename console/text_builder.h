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

// The longest decimal form of an int32_t: "-2147483648".
inline constexpr std::size_t int32_text_max = 11;

// Writes the decimal form of value, with a '-' when negative, ending at `end`; returns
// where it starts. The magnitude is taken as unsigned, so -2147483648 needs no special case.
constexpr char* int32_text(int32_t value, char* end) {
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char* first = end;
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--first = '-';
  return first;
}

template <std::size_t Capacity>
class TextBuilder {
 public:
  void add(std::string_view text) {
    const std::size_t part = text.size() < Capacity - length_ ? text.size() : Capacity - length_;
    std::memcpy(text_ + length_, text.data(), part);
    length_ += part;
  }
  void add_int32(int32_t value) {
    char digits[int32_text_max];
    const char* first = int32_text(value, digits + sizeof digits);
    add({first, static_cast<std::size_t>(digits + sizeof digits - first)});
  }
  void add_line_end() { add("\r\n"); }
  std::string_view view() const { return {text_, length_}; }

 private:
  std::size_t length_ = 0;
  char text_[Capacity];
};
