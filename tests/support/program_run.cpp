// The report sink collects into a local string, so a ProgramRun never points into a
// platform that outlives it; the default platform is back before run_in_memory returns.
#include "tests/support/program_run.h"

#include "console/program/program.h"
#include "console/screen/screen_model.h"
#include "console/text_console/console.h"

ProgramRun run_in_memory(int (*routine)(), MemoryTerminal& terminal, ScriptedClock& clock) {
  std::string report;
  ConsolePlatform platform;
  platform.terminal = &terminal;
  platform.clock = &clock;
  platform.report = [&report](std::string_view text) { report.append(text); };
  set_console_platform(std::move(platform));
  terminal.attach_clock(&clock);
  const int status = run_console_program(routine);
  terminal.attach_clock(nullptr);
  set_console_platform(ConsolePlatform{});
  return ProgramRun{status, report};
}

std::string screen_row(const ScreenModel& screen, int y) {
  std::string row;
  for (int x = 1; x <= screen_columns; ++x) row += static_cast<char>(screen.cell(x, y).ch);
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

std::string screen_row(int y) { return screen_row(console_screen(), y); }

uint8_t screen_attr(int x, int y) { return console_screen().cell(x, y).attr; }
