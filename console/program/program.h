#pragma once
// How a program ends. A main routine returns its status, or some step ends the program
// early (the break key, the run-time error report) with end_program, which unwinds to
// run_console_program. There, every open stream is written out and closed, a pending
// break is carried out, and the terminal is restored, in that order, on every path.
#include <functional>
#include <string_view>

#include "console/text_console/console.h"
#include "console/text_console/console_end.h"

// Throws ProgramEnd to the run_console_program under way, which ends the program.
[[noreturn]] void end_program(int status);

// A program's main routine: it starts the console it is given first and returns the exit
// status. It hands the console on to every step that uses it; a lambda carries whatever
// else the run needs (its record, the answered command line).
using ConsoleRoutine = std::function<int(Console&)>;

// Opens closed standard descriptors on /dev/null, builds the real terminal (/dev/tty, or
// plain standard input and output without one) where `platform` names no terminal, builds
// the console on it, runs `routine` with it and returns the process exit status. The
// terminal it builds has the platform's look.
int run_console_program(const ConsoleRoutine& routine, ConsolePlatform platform);
// The same on the real terminal and clock, with the look this process's environment
// gives (terminal_environment.h): what a program's main calls.
int run_console_program(const ConsoleRoutine& routine);
// The same on a console the caller built and keeps, to read its screen afterwards.
int run_console_program(Console& console, const ConsoleRoutine& routine);

// Ends the program through the normal exit path, then writes `report` to the process's
// standard output once the terminal has been restored. A pending break wins: status 255
// and no report.
[[noreturn]] void end_program_with_report(int status, std::string_view report);

// If the console's io_error is set: ends the program with its low 8 bits as status and
// the report "Runtime error NNN at LOCATION." CR LF on the process's standard output.
void check_io_error(Console& console);
