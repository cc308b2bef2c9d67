#pragma once
// Where the console meets the end of a program. The console ends a program early only
// by throwing ProgramEnd (after carrying out the break key, or when console_start cannot
// set up the signals); the program layer above
// catches it and runs its end sequence, which uses the two calls below.
#include <string_view>

struct ProgramEnd {
  int status;
};

// The status of a program ended by the break key.
inline constexpr int break_status = 255;
// The status of a program whose console_start could not set up the break key and the
// signals (the wake-up pipe, a handler): it ends before it touches the terminal or a
// file, with one line on standard error. 71 is the usual "operating system error".
inline constexpr int start_failure_status = 71;

// Carries out the break without ending the program: pending output shown, queued keys
// dropped, "^C" CR LF written where the cursor is, the request cleared. From then on
// SIGINT is ignored to the end of the process, since the program is about to end with
// the break's status. Works whatever io_error holds; does nothing before console_start.
void console_carry_out_break() noexcept;

// Writes `report` to the installed report sink, or to fd 1 with write() by default, and
// to fd 2 when fd 1 cannot take it whole; after a plain transcript that stopped
// mid-line, a line break first.
void console_write_report(std::string_view report) noexcept;
