#pragma once
// A number's decimal digits written in place, for the texts made by the hundred thousand
// (a run's records and log blocks, the exports' rows). Most numbers those hold are below
// 100 (a column, a row, a clock field, the hundredths), and those are copied from a table;
// the rest go through std::to_chars.
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

// The longest text of an `Int`: "-2147483648" for int32_t.
template <class Int>
inline constexpr std::size_t decimal_text_max = std::numeric_limits<Int>::digits10 + 2;

namespace decimal_text_detail {
// The text of each value below 100, two bytes each: "0" to "9" (and a byte that the next
// piece writes over), "10" to "99".
inline constexpr std::array<char, 200> small_values = [] {
  std::array<char, 200> t{};
  for (unsigned v = 0; v < 100; ++v) {
    t[2 * v] = static_cast<char>('0' + (v < 10 ? v : v / 10));
    t[2 * v + 1] = static_cast<char>('0' + v % 10);
  }
  return t;
}();
}  // namespace decimal_text_detail

// `value` in decimal at `at`, "-" before a negative; where it ends. `at` has room for
// decimal_text_max<Int> bytes, of which it may write one more than the text takes: what
// follows is written over it. A value below 100 is two bytes copied and a length of one
// or two, with no branch on which: a column or the hundredths has one digit or two as
// the run goes.
template <class Int>
inline char* put_decimal(char* at, Int value) {
  if (value >= 0 && value < 100) {
    const auto v = static_cast<unsigned>(value);
    std::memcpy(at, decimal_text_detail::small_values.data() + 2 * v, 2);
    return at + 1 + (v >= 10 ? 1 : 0);
  }
  return std::to_chars(at, at + decimal_text_max<Int>, value).ptr;
}
