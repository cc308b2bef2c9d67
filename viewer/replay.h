#pragma once
// The replay on the terminal: the run's drawing built up pass by pass on the console's
// 80x25 screen on the schedule of replay_schedule.h, then the final screen until a key,
// then one screen of summary until a key. Any key during the build-up jumps to the final screen; q
// or Esc ends at once; the break key ends the program as everywhere (status 255).
#include <cstdint>
#include <string>

#include "console/terminal/terminal_look.h"
#include "console/text_console/console.h"
#include "run_format/run_check.h"
#include "run_format/run_files.h"
#include "viewer/replay_schedule.h"

// Runs the replay through run_console_program on the real terminal's alternate screen, a
// terminal of `look`, and returns the exit status. `speed` 0 means the default.
int replay_run(const RunDirectory& run, const CheckResult& result, uint32_t speed,
               const TerminalLook& look);
// The same on a console the caller built and keeps, to read its screen.
int replay_run(Console& console, const RunDirectory& run, const CheckResult& result,
               uint32_t speed);
