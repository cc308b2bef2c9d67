#pragma once
// Code page 437, the PC's character set, and its Unicode glyphs.
#include <cstdint>
#include <optional>

// The Unicode code point that shows `byte` (00h shows as a space).
char32_t cp437_to_unicode(uint8_t byte);
// The byte of code page 437 for a code point, where there is one.
std::optional<uint8_t> unicode_to_cp437(char32_t code_point);
// Appends the UTF-8 form of `byte`'s glyph to `out` (1 to 3 bytes); returns the count.
int cp437_to_utf8(uint8_t byte, char* out);
