#pragma once
// One sampling pass for the counter value in run.counter: the clock probe, the event
// records, the byte files and the progress log, then the pause of sample_pause_ms. The
// driver runs it once per counter value; tests and the pass benchmark run the very same
// routine. It allocates nothing and leaves no file open.
#include "console/text_console/console.h"
#include "timeprobe/run_state.h"

void run_pass(Console& console, RunState& run);
