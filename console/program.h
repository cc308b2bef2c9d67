#pragma once
// How a program ends. A main routine returns its status, or some step ends the program
// early (the break key, the run-time error report) with end_program, which unwinds to
// run_console_program. There, every open stream is written out and closed, a pending
// break is carried out, and the terminal is restored, in that order, on every path.
#include <string_view>

struct ProgramEnd {
  int status;
};

[[noreturn]] void end_program(int status);

// Runs `routine` (which calls console_start first) and returns the process exit status.
int run_console_program(int (*routine)());

// Ends the program through the normal exit path, then writes `report` to the process's
// standard output once the terminal has been restored. A pending break wins: status 255
// and no report.
[[noreturn]] void end_program_with_report(int status, std::string_view report);
