// The integer token rules of read_int32_or_refuse, checked on whole tokens: each row is
// a token as the read would cut it from the input and the value it must give, or none.
#include "console/base/int_token.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace {

struct TokenCase {
  std::string_view token;
  std::optional<int32_t> value;
};

constexpr std::optional<int32_t> bad = std::nullopt;

const TokenCase token_cases[] = {
    // decimal, signs and range edges
    {"12", 12},
    {"0", 0},
    {"+5", 5},
    {"-5", -5},
    {"-0", 0},
    {"007", 7},
    {"2147483647", 2147483647},
    {"-2147483648", INT32_MIN},
    {"+2147483647", 2147483647},
    {"2147483648", bad},
    {"-2147483649", bad},
    {"+2147483648", bad},
    {"99999999999999999999999999999999", bad},
    {"00000000000000000000002147483647", 2147483647},
    // hexadecimal: either case, two's-complement patterns, significant digits
    {"$1f", 31},
    {"$1F", 31},
    {"$aBcD", 0xABCD},
    {"$0", 0},
    {"$7FFFFFFF", 2147483647},
    {"$80000000", INT32_MIN},
    {"$FFFFFFFF", -1},
    {"$000000001", 1},
    {"$0000000000000000FFFFFFFF", -1},
    {"$100000000", bad},
    {"-$1", -1},
    {"+$10", 16},
    {"-$FFFFFFFF", 1},
    {"-$80000000", INT32_MIN},
    // length: 32 bytes is the longest token that can be a number, whatever the rest
    {"0000000000000000000000000000001", 1},                                     // 31
    {"00000000000000000000000000000001", 1},                                    // 32
    {"000000000000000000000000000000001", bad},                                 // 33
    {"0000000000000000000000000000000000000001", bad},                          // 40
    {"00000000000000000000000000000001234", bad},                               // 35
    {"-0000000000000000000000000000001", -1},                                   // 32
    {"-00000000000000000000000000000001", bad},                                 // 33
    {"$0000000000000000000000000000001", 1},                                    // 32
    {"$00000000000000000000000000000001", bad},                                 // 33
    {"+$00000000000000000000000000000F", 15},                                   // 32
    {"+$000000000000000000000000000000F", bad},                                 // 33
    {"1234567890123456789012345678901234567890123456789012345678901234", bad},  // 64
    // not numbers
    {"", bad},
    {"abc", bad},
    {"12abc", bad},
    {"1.5", bad},
    {"+", bad},
    {"-", bad},
    {"$", bad},
    {"-$", bad},
    {"$g", bad},
    {"$1g", bad},
    {"--1", bad},
    {"+-1", bad},
    {"$-1", bad},
    {"$+1", bad},
    {"1$", bad},
    {"0x1f", bad},
    {"$$1", bad},
};

TEST(ParseInt32Token, GivesTheValueOrNothingForEachToken) {
  for (const TokenCase& c : token_cases) {
    SCOPED_TRACE(testing::Message() << "token \"" << c.token << "\"");
    EXPECT_EQ(parse_int32_token(c.token), c.value);
  }
}

// The parser sees only the bytes of the view, never what lies past its end.
TEST(ParseInt32Token, StopsAtTheEndOfTheView) {
  constexpr std::string_view text = "123456";
  EXPECT_EQ(parse_int32_token(text.substr(0, 3)), 123);
  EXPECT_EQ(parse_int32_token(std::string_view("$ff", 2)), 15);
}

}  // namespace
