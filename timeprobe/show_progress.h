#pragma once
// After the pass's files: the line under the screen says how far the run is.
#include "timeprobe/run_state.h"

void show_progress(const RunState& run);
