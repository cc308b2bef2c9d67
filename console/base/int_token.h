#pragma once
// The integer token of read_int32_or_refuse, parsed on its own so that the rules can be
// checked without a stream. A token is the whole run of bytes above 20h, however long; it is
// valid only if every byte of it belongs to the number, so "12abc" is no number at all,
// and a word too long to be a token is none either, whatever its first bytes say.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The longest token that can be a number; the reader keeps one byte more, to tell.
inline constexpr std::size_t int32_token_max = 32;

// Accepts at most int32_token_max bytes: an optional '+' or '-', then either decimal
// digits whose value lies within -2147483648..2147483647, or '$' and hexadecimal digits
// (either case) with at most eight significant digits, taken as a 32-bit two's-complement
// pattern that the sign then negates ($FFFFFFFF is -1, -$1 is -1). Anything else gives no
// value.
std::optional<int32_t> parse_int32_token(std::string_view token);

// The longest decimal form of an int32_t: "-2147483648".
inline constexpr std::size_t int32_text_max = 11;

// The decimal form of `value`, "-" before negatives, no leading zeros or spaces, written
// at the start of `room`; returns that text.
std::string_view int32_text(int32_t value, std::span<char, int32_text_max> room);
