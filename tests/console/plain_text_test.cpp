// Plain-text output for the no-terminal path: line feeds kept, cursor controls and the
// bell dropped, every other byte its glyph, never an escape sequence.
#include "console/screen/plain_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PlainCase {
  const char* name;
  std::string in;
  std::string out;
};

const PlainCase plain_cases[] = {
    {"text and CR LF", "Enter a number\r\n", "Enter a number\n"},
    {"LF alone", "a\nb", "a\nb"},
    {"CR, BS and BEL dropped", "ab\b\b\acd\r", "abcd"},
    {"marks as block glyphs", "\xB0\xB1\xB2\xDB\xDD",
     "\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x96\x88\xE2\x96\x8C"},
    {"NUL as a space", std::string("x\0y", 3), "x y"},
    {"ESC as its glyph, never an escape", "\x1b[2J", "\xE2\x86\x90[2J"},
    {"other controls as their pictures", "\x01\x0C\x7F", "\xE2\x98\xBA\xE2\x99\x80\xE2\x8C\x82"},
    {"accented letters", "\x82t\x82", "\xC3\xA9t\xC3\xA9"},
    {"nothing", "", ""},
};

TEST(PlainText, EachByteBecomesTextOrNothing) {
  for (const PlainCase& c : plain_cases) {
    std::string out = "kept:";
    append_plain_text(c.in, out);
    EXPECT_EQ(out, "kept:" + c.out) << c.name;
  }
}

}  // namespace
