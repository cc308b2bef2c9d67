#pragma once
// Runs a console program in this process on a memory terminal and a scripted clock, as
// its main() would, and reads the screen back afterwards.
#include <cstdint>
#include <string>

#include "tests/support/memory_terminal.h"
#include "tests/support/scripted_clock.h"

class ScreenModel;

struct ProgramRun {
  int status;
  std::string report;  // what went to the process's standard output (the error report)
};

// Installs `terminal` and `clock`, runs `routine` through run_console_program, then puts
// the default platform back. The screen stays readable through console_screen() until
// the next run.
ProgramRun run_in_memory(int (*routine)(), MemoryTerminal& terminal, ScriptedClock& clock);

// Row y (1-25) of `screen` as its code page 437 bytes, trailing spaces cut.
std::string screen_row(const ScreenModel& screen, int y);
// The same row of console_screen().
std::string screen_row(int y);
// The PC attribute byte of cell (x, y).
uint8_t screen_attr(int x, int y);
