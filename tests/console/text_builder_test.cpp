#include "console/text_builder.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

TEST(TextBuilder, JoinsTextNumbersAndLineEnds) {
  TextBuilder<64> b;
  b.add("X: ");
  b.add_int32(INT32_MIN);
  b.add_line_end();
  b.add_int32(0);
  b.add(std::string_view("\0z", 2));
  EXPECT_EQ(b.view(), std::string("X: -2147483648\r\n0\0z", 19));
}

// A builder sized too small must cut its text, never write past its end. Its text is the
// last member and fills the object to the end, so an overrun leaves the object and shows
// under the address sanitizer.
TEST(TextBuilder, DropsWhatIsBeyondItsCapacity) {
  static_assert(sizeof(TextBuilder<8>) == sizeof(std::size_t) + 8, "no padding after the text");
  const struct {
    const char* first;
    int32_t number;
    const char* expected;
  } cases[] = {
      {"abcdef", 12, "abcdef12"},      // exactly full
      {"abcdefg", 12, "abcdefg1"},     // the number cut
      {"abcdefghij", 12, "abcdefgh"},  // the text cut, the number dropped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    TextBuilder<8> b;
    b.add(c.first);
    b.add_int32(c.number);
    b.add_line_end();
    EXPECT_EQ(b.view(), c.expected);
  }
}

// Numbers go into place by their length, so a wrong length misplaces or cuts them.
TEST(TextBuilder, NumbersAtEveryLength) {
  const int32_t cases[] = {0,         9,          10,         -99,       100,     99999,
                           -100000,   999999999,  1000000000, -1000000000, INT32_MAX, INT32_MIN};
  for (const int32_t value : cases) {
    SCOPED_TRACE(value);
    TextBuilder<int32_text_max + 2> b;
    b.add("[");
    b.add_int32(value);
    b.add("]");
    EXPECT_EQ(b.view(), "[" + std::to_string(value) + "]");
  }
}
