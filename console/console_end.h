#pragma once
// The two pieces of the console that only the program's end sequence (program.cpp) uses.
#include <string_view>

// Carries out the break without ending the program: pending output shown, queued keys
// dropped, "^C" CR LF written where the cursor is, the request cleared. Works whatever
// io_error holds; does nothing visible before console_start.
void console_carry_out_break() noexcept;

// Writes `report` to the installed report sink, or to fd 1 with write() by default.
void console_write_report(std::string_view report) noexcept;
