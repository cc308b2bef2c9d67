#pragma once
// The one way a text the viewer did not write itself (a line of a run file, a path, an
// argument) leaves the program: on standard output, standard error, the screen or in a
// file. Invariant: the result holds no control byte (C0, DEL, C1) and only whole UTF-8
// sequences, so no run can send a sequence to the user's terminal; every other byte is
// shown as \xNN and a backslash as \\, so the escaped form is never ambiguous.
#include <string>
#include <string_view>

std::string printable_text(std::string_view text);
