#pragma once
// The last file step of a pass: four lines appended to the progress log.
#include "console/text_console/console.h"
#include "timeprobe/run_state.h"

void append_counter_log(Console& console, RunState& run);
