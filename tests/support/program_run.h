#pragma once
// Runs a console program in this process on a memory terminal and a scripted clock, as
// its main() would, and reads the screen back afterwards.
#include <string>

#include "console/program/program.h"
#include "console/text_console/console.h"
#include "tests/support/memory_terminal.h"
#include "tests/support/scripted_clock.h"

class ScreenModel;

struct ProgramRun {
  int status;
  std::string report;  // what went to the process's standard output (the error report)
};

// A console on a memory terminal and a scripted clock, with a report sink of its own. A
// test builds one per run and keeps it as long as it reads the screen; it shares nothing
// with any other.
class MemoryConsole {
 public:
  MemoryConsole(MemoryTerminal& terminal, ScriptedClock& clock);
  MemoryConsole(const MemoryConsole&) = delete;
  MemoryConsole& operator=(const MemoryConsole&) = delete;

  // Runs `routine` on the console through run_console_program, the clock attached to the
  // terminal for the run.
  ProgramRun run(const ConsoleRoutine& routine);

  Console& console() { return console_; }
  const ScreenModel& screen() const { return console_.screen(); }

 private:
  MemoryTerminal& terminal_;
  ScriptedClock& clock_;
  std::string report_;
  Console console_;
};

// Runs `routine` on a console of its own on `terminal` and `clock`, for a test that reads
// no screen afterwards.
ProgramRun run_in_memory(const ConsoleRoutine& routine, MemoryTerminal& terminal,
                         ScriptedClock& clock);

// Row y (1-25) of `screen` as its code page 437 bytes, trailing spaces cut.
std::string screen_row(const ScreenModel& screen, int y);
