#pragma once
// The four-character hexadecimal field of the progress log: uppercase digits, no prefix,
// no leading zeros, right-aligned with spaces; a 16-bit value always fits, so nothing is
// ever cut. The text lives in the returned value, so formatting allocates nothing.
#include <cstdint>
#include <string_view>

struct Hex4 {
  char text[4];
  std::string_view view() const { return {text, sizeof text}; }
};

constexpr Hex4 format_hex4(uint16_t x) {
  constexpr char digits[] = "0123456789ABCDEF";
  Hex4 out{{' ', ' ', ' ', ' '}};
  int i = 3;
  do {
    out.text[i--] = digits[x & 0xFu];
    x = static_cast<uint16_t>(x >> 4);
  } while (x != 0);
  return out;
}
