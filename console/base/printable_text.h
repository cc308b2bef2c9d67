#pragma once
// The one way a text a program did not write itself (a line of a run file, a path, an
// argument) leaves the program: on standard output, standard error, the screen or in a
// file. Invariant: the result holds no control byte (C0, DEL, C1) and only whole UTF-8
// sequences, so no run can send a sequence to the user's terminal; every other byte is
// shown as \xNN and a backslash as \\, so the escaped form is never ambiguous.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

std::string printable_text(std::string_view text);

// The well-formed UTF-8 sequence of two or more bytes at the front of `text` (no overlong
// form, no surrogate, nothing past U+10FFFF) and the code point it encodes; length 0
// when there is none.
struct Utf8Sequence {
  std::size_t length = 0;
  uint32_t code = 0;
};
Utf8Sequence utf8_sequence(std::string_view text);
