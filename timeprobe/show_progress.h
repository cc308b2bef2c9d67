#pragma once
// After the pass's files: the line under the screen says how far the run is.
#include "console/text_console/console.h"
#include "timeprobe/run_state.h"

void show_progress(Console& console, const RunState& run);
