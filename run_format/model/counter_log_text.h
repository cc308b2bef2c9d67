#pragma once
// The four lines one pass appends to the progress log: the counter in decimal, then the
// counter, second and hundredths as four-character hexadecimal fields. The counter's
// field shows its 16-bit pattern (FFFF for -1).
//
// The four-character hexadecimal field of the progress log: uppercase digits, no prefix,
// no leading zeros, right-aligned with spaces; a 16-bit value always fits, so nothing is
// ever cut. The text lives in the returned value, so formatting allocates nothing.
#include <cstdint>
#include <string_view>

#include "run_format/model/run_values.h"
#include "run_format/model/text_sink.h"

class TextBuffer;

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

// The four lines of one pass, each ended by CR LF.
void format_counter_log(int16_t counter, const ClockSample& clock, TextSink& out);
// The same as the whole text of a fixed buffer, which it always fits.
void format_counter_log(int16_t counter, const ClockSample& clock, TextBuffer& out);
