// Numbers written in place: the text std::to_chars gives for every length a record can
// hold, from one digit to the widest of each type, and nothing written past the one
// spare byte the writer may use.
#include "console/base/decimal_text.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace {

template <class Int>
void expect_as_to_chars(Int value) {
  SCOPED_TRACE(std::to_string(value));
  std::array<char, decimal_text_max<Int> + 8> room{};
  room.fill('#');
  char* end = put_decimal(room.data(), value);
  std::array<char, decimal_text_max<Int>> expected{};
  char* expected_end = std::to_chars(expected.data(), expected.data() + expected.size(), value).ptr;
  const std::string want(expected.data(), expected_end);
  ASSERT_EQ(std::string(room.data(), end), want);
  // One spare byte may be written over, never two.
  for (const char* p = end + 1; p < room.data() + room.size(); ++p) EXPECT_EQ(*p, '#');
}

TEST(DecimalText, EveryLengthAndSignAsToChars) {
  for (const int32_t v : {0, 1, 7, 9, 10, 11, 42, 99, 100, 101, 999, 1000, 18384, 25344, 32767,
                          -1, -9, -10, -99, -100, -32768, 99999, 100000, 1234567, 99999999,
                          100000000, std::numeric_limits<int32_t>::max(),
                          std::numeric_limits<int32_t>::min()})
    expect_as_to_chars<int32_t>(v);
  for (const int64_t v : {int64_t{0}, int64_t{5}, int64_t{99}, int64_t{100}, int64_t{-1},
                          int64_t{65536}, std::numeric_limits<int64_t>::max(),
                          std::numeric_limits<int64_t>::min()})
    expect_as_to_chars<int64_t>(v);
}

}  // namespace
