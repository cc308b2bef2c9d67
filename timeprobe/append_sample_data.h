#pragma once
// The third step of a pass: the eight byte files.
#include "console/text_console/console.h"
#include "timeprobe/run_state.h"

void append_sample_data(Console& console, RunState& run);
