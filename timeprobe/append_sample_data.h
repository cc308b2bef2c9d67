#pragma once
// The third step of a pass: the eight byte files.
#include "timeprobe/run_state.h"

void append_sample_data(RunState& run);
