#pragma once
// A new start empties its folder. Typed where --resume was meant, that would lose a run
// cut short, so on a keyboard the start asks first, before anything is touched.
#include "console/text_console/console.h"
#include "timeprobe/run_state.h"

// True when the start may go on: the folder holds no run cut short, or the user answered
// y (or Y). Any other key, Enter included, or the end of input says no. Reads only; on
// a no, the question's screen says that nothing was changed.
bool may_start_over(Console& console);

// A new run on the started console: where `ask` is set and a keyboard can answer, the
// question first, and run_kept_status (run_statuses.h) when it is not a yes; then the run.
int start_new_run(Console& console, RunState& run, bool ask);
