#pragma once
// The second step of a pass: the class marks and their records in the list files.
#include "timeprobe/run_state.h"

void record_events(RunState& run);
