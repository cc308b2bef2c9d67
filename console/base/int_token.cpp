// Integer tokens: sign, then a decimal or a '$' hexadecimal magnitude, read by
// std::from_chars, which takes neither a sign nor a prefix on an unsigned type, so every
// byte after our own sign and '$' must be a digit. A magnitude too large for its type
// comes back out of range, whatever its length, and is no number; hexadecimal read into
// 32 bits thus allows eight significant digits after any number of leading zeros.
#include "console/base/int_token.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace {

constexpr uint32_t decimal_cap = 2147483648u;  // the largest magnitude either sign allows

// The value of `digits` in `base` if every byte is one of its digits and it fits.
std::optional<uint32_t> magnitude(std::string_view digits, int base) {
  uint32_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<int32_t> parse_int32_token(std::string_view token) {
  if (token.size() > int32_token_max) return std::nullopt;
  const bool negative = !token.empty() && token.front() == '-';
  if (!token.empty() && (token.front() == '-' || token.front() == '+')) token.remove_prefix(1);

  if (!token.empty() && token.front() == '$') {
    const auto pattern = magnitude(token.substr(1), 16);
    if (!pattern) return std::nullopt;
    // Negation wraps, as it would on the 32-bit register the pattern stands for.
    const uint32_t bits = negative ? 0u - *pattern : *pattern;
    return static_cast<int32_t>(bits);
  }

  const auto decimal = magnitude(token, 10);
  if (!decimal || *decimal > (negative ? decimal_cap : decimal_cap - 1)) return std::nullopt;
  // Negated in 32 bits as for a pattern: 2147483648 becomes -2147483648 exactly.
  return static_cast<int32_t>(negative ? 0u - *decimal : *decimal);
}

std::string_view int32_text(int32_t value, std::span<char, int32_text_max> room) {
  // int32_text_max is the longest int32_t, so to_chars always has the room.
  const std::to_chars_result written = std::to_chars(room.data(), room.data() + room.size(), value);
  return {room.data(), static_cast<std::size_t>(written.ptr - room.data())};
}
