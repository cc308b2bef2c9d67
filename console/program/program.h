#pragma once
// How a program ends. A main routine returns its status, or some step ends the program
// early (the break key, the run-time error report) with end_program, which unwinds to
// run_console_program. There, every open stream is written out and closed, a pending
// break is carried out, and the terminal is restored, in that order, on every path.
#include <functional>
#include <string_view>

#include "console/text_console/console.h"
#include "console/text_console/console_end.h"

[[noreturn]] void end_program(int status);

// A program's main routine: it calls console_start first and returns the exit status. A
// lambda carries whatever the run needs (its record, the answered command line).
using ConsoleRoutine = std::function<int()>;

// Builds the console on `platform` (the real terminal and clock by default), runs
// `routine` on it and returns the process exit status. Before anything else, closed
// standard descriptors are opened on /dev/null.
int run_console_program(const ConsoleRoutine& routine, ConsolePlatform platform = {});
// The same on a console the caller built and keeps, to read its screen afterwards.
int run_console_program(ConsoleRun& console, const ConsoleRoutine& routine);

// Ends the program through the normal exit path, then writes `report` to the process's
// standard output once the terminal has been restored. A pending break wins: status 255
// and no report.
[[noreturn]] void end_program_with_report(int status, std::string_view report);

// If io_error is set: ends the program with its low 8 bits as status and the report
// "Runtime error NNN at LOCATION." CR LF on the process's standard output.
void check_io_error();
