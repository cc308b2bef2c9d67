// The report sink collects into a string of the console's own, so a ProgramRun never
// points into a platform that outlives it.
#include "tests/support/program_run.h"

#include "console/screen/screen_model.h"
#include "console/text_console/console.h"

MemoryConsole::MemoryConsole(MemoryTerminal& terminal, ScriptedClock& clock)
    : terminal_(terminal),
      clock_(clock),
      console_(ConsolePlatform{&terminal, &clock,
                               [this](std::string_view text) { report_.append(text); }}) {}

ProgramRun MemoryConsole::run(const ConsoleRoutine& routine) {
  report_.clear();
  terminal_.attach_clock(&clock_);
  const int status = run_console_program(console_, routine);
  terminal_.attach_clock(nullptr);
  return ProgramRun{status, report_};
}

ProgramRun run_in_memory(const ConsoleRoutine& routine, MemoryTerminal& terminal,
                         ScriptedClock& clock) {
  MemoryConsole memory(terminal, clock);
  return memory.run(routine);
}

std::string screen_row(const ScreenModel& screen, int y) {
  std::string row;
  for (int x = 1; x <= screen_columns; ++x) row += static_cast<char>(screen.cell(x, y).ch);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}
