#pragma once
// The first step of a pass: the time of day into run.clock, then the cursor moves.
#include "console/text_console/console.h"
#include "timeprobe/run_state.h"

void sample_and_probe(Console& console, RunState& run);
