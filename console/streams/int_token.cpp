// Integer tokens: sign, then a decimal or a '$' hexadecimal magnitude. The magnitude is
// gathered in an unsigned 64-bit value that is capped, so no digit string of any length
// can overflow it; the range check is made once at the end. Hexadecimal counts only
// significant digits, so leading zeros never make a valid pattern invalid.
#include "console/streams/int_token.h"

namespace {

constexpr uint64_t decimal_cap = 2147483648u;  // the largest magnitude either sign allows

int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The magnitude of a run of decimal digits, capped just above the allowed range.
std::optional<uint64_t> decimal_magnitude(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > decimal_cap) value = decimal_cap + 1;
  }
  return value;
}

// A 32-bit pattern from at most eight significant hexadecimal digits.
std::optional<uint32_t> hex_pattern(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint32_t value = 0;
  int significant = 0;
  for (char c : digits) {
    const int digit = hex_digit_value(c);
    if (digit < 0) return std::nullopt;
    if (significant > 0 || digit != 0) ++significant;
    if (significant > 8) return std::nullopt;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  return value;
}

}  // namespace

std::optional<int32_t> parse_int32_token(std::string_view token) {
  if (token.size() > int32_token_max) return std::nullopt;
  const bool negative = !token.empty() && token.front() == '-';
  if (!token.empty() && (token.front() == '-' || token.front() == '+')) token.remove_prefix(1);

  if (!token.empty() && token.front() == '$') {
    const auto pattern = hex_pattern(token.substr(1));
    if (!pattern) return std::nullopt;
    // Negation wraps, as it would on the 32-bit register the pattern stands for.
    const uint32_t bits = negative ? 0u - *pattern : *pattern;
    return static_cast<int32_t>(bits);
  }

  const auto magnitude = decimal_magnitude(token);
  if (!magnitude || *magnitude > (negative ? decimal_cap : decimal_cap - 1)) return std::nullopt;
  const int64_t value =
      negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude);
  return static_cast<int32_t>(value);
}

// The magnitude is taken as unsigned, so that -2147483648 needs no case of its own.
char* int32_text(int32_t value, char* end) {
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char* first = end;
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--first = '-';
  return first;
}
