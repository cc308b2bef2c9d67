#pragma once
// Code page 437, the PC's character set, and its Unicode glyphs.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// The Unicode code point that shows `byte` (00h shows as a space).
char32_t cp437_to_unicode(uint8_t byte);
// The byte of code page 437 for a code point, where there is one.
std::optional<uint8_t> unicode_to_cp437(char32_t code_point);
// The longest UTF-8 form of a glyph: every one lies in the Basic Multilingual Plane.
inline constexpr std::size_t cp437_utf8_max = 3;
// Writes the UTF-8 form of `byte`'s glyph (1 to 3 bytes) at the start of `out`; returns it.
std::string_view cp437_to_utf8(uint8_t byte, std::span<char, cp437_utf8_max> out);
