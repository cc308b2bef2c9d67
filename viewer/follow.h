#pragma once
// timeprobe-view --follow: a run watched while timeprobe makes it. On a terminal the
// screen first shows the run as it stands (as the check rebuilds it, without the
// build-up), then each new pass once it is whole, woken only by what the run writes
// (run_watch.h), and under it on a terminal with a 26th row timeprobe's progress line.
// When the run has ended, a line under the screen says so in its place and waits for a
// key; the summary follows, as after a replay. A folder with no run yet is waited on,
// the dialogue is said to be under way, and on a terminal a run cut short is waited on
// until a resume or a new start takes the folder, then followed from its first pass. q
// or Esc ends at any time, Ctrl-C with 255. Without a terminal, one line per pass goes
// to `out` (the passes there already, then each new one), and once the run has ended
// the summary, as --summary prints it; under TERM=dumb the same lines, with the keys.
// Once the files disagree the follow stops: it shows the passes before the first
// difference (the screen drawn anew if it showed more), says so in the line under the
// screen, and ends with 1 and the line on `err` that the exports print. The run is never
// written and its lock never taken.
#include <cstdio>
#include <string>

#include "console/terminal/terminal_look.h"

// Returns the exit status: as the replay's on a terminal, as --summary's without one;
// 1 for files that disagree, either way. Throws RunError when the run cannot be read at
// the start. `look` is what the terminal can do: one that cannot place its cursor gets
// the lines a pipe gets. With `metrics` (a file name, else empty), the run's metrics are
// written there whole after the first look and after every look that follows, so that a
// collector sees each pass, and the values that hold once the run has ended.
int follow_run(const std::string& directory, const TerminalLook& look, const std::string& metrics,
               std::FILE* out, std::FILE* err);
