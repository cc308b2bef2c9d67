#pragma once
// The opening dialogue's four numbers, stored in run.parameters and logged one by one.
#include "console/text_console/console.h"
#include "timeprobe/run_state.h"

void enter_parameters(Console& console, RunState& run);
