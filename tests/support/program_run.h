#pragma once
// Runs a console program in this process on a memory terminal and a scripted clock, as
// its main() would, and reads the screen back afterwards.
#include <cstdint>
#include <string>

#include "console/program/program.h"
#include "tests/support/memory_terminal.h"
#include "tests/support/scripted_clock.h"

class ScreenModel;

struct ProgramRun {
  int status;
  std::string report;  // what went to the process's standard output (the error report)
};

// Builds a console on `terminal` and `clock` and runs `routine` on it through
// run_console_program. The console is kept until the next run builds its own, so that
// the screen stays readable through console_screen() after the run.
ProgramRun run_in_memory(const ConsoleRoutine& routine, MemoryTerminal& terminal,
                         ScriptedClock& clock);

// Row y (1-25) of `screen` as its code page 437 bytes, trailing spaces cut.
std::string screen_row(const ScreenModel& screen, int y);
// The same row of console_screen().
std::string screen_row(int y);
// The PC attribute byte of cell (x, y).
uint8_t screen_attr(int x, int y);
