#pragma once
// The second step of a pass: the class marks and their records in the list files.
#include "console/text_console/console.h"
#include "timeprobe/run_state.h"

void record_events(Console& console, RunState& run);
