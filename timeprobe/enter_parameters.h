#pragma once
// The opening dialogue's four numbers, stored in run.parameters and logged one by one.
#include <array>
#include <cstdint>

#include "console/text_console/console.h"
#include "run_format/model/run_values.h"
#include "timeprobe/run_state.h"

// The numbers of run.answers when the command line gave them, else read at the prompts.
void enter_parameters(Console& console, RunState& run);

// The four numbers as entered, in the order of the prompts, as the dialogue stores them.
RunParameters stored_parameters(const std::array<int32_t, 4>& entered);
