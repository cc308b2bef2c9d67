#pragma once
// The opening dialogue's four numbers, stored in run.parameters and logged one by one.
#include "timeprobe/run_state.h"

void enter_parameters(RunState& run);
