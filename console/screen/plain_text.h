#pragma once
// What the console shows, as plain UTF-8 text for standard output when there is no
// terminal: no escape sequence ever, one line of text per LF.
#include <string>
#include <string_view>

// Appends `cp437_bytes` as text: LF becomes '\n'; CR, BS and BEL are dropped, because
// plain text cannot move back or beep; every other byte becomes its glyph in UTF-8.
void append_plain_text(std::string_view cp437_bytes, std::string& out);
