#pragma once
// Before the dialogue: every output file of the table, created empty and closed again.
#include "console/text_console/console.h"
#include "timeprobe/run_state.h"

void create_output_files(Console& console, RunState& run);
