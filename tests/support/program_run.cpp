// The report sink collects into a string of the run, so a ProgramRun never points into a
// platform that outlives it. The last run's console is kept only for its screen: the
// next run drops it before it builds its own, so no run starts from another's state.
#include "tests/support/program_run.h"

#include <memory>
#include <optional>

#include "console/screen/screen_model.h"
#include "console/text_console/console.h"

namespace {
std::optional<ConsoleRun> last_console;
}  // namespace

ProgramRun run_in_memory(const ConsoleRoutine& routine, MemoryTerminal& terminal,
                         ScriptedClock& clock) {
  auto report = std::make_shared<std::string>();
  last_console.reset();
  last_console.emplace(ConsolePlatform{&terminal, &clock,
                                       [report](std::string_view text) { report->append(text); }});
  terminal.attach_clock(&clock);
  const int status = run_console_program(*last_console, routine);
  terminal.attach_clock(nullptr);
  return ProgramRun{status, *report};
}

std::string screen_row(const ScreenModel& screen, int y) {
  std::string row;
  for (int x = 1; x <= screen_columns; ++x) row += static_cast<char>(screen.cell(x, y).ch);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

std::string screen_row(int y) { return screen_row(console_screen(), y); }

uint8_t screen_attr(int x, int y) { return console_screen().cell(x, y).attr; }
