#pragma once
// After the pass's files: the line under the screen says how far the run is.
#include <string_view>

#include "console/text_console/console.h"
#include "timeprobe/run_state.h"

void show_progress(Console& console, const RunState& run);

// Before the passes, when the four numbers plan none: the line under the screen says so,
// and one line on standard error (held while standard error is the screen's terminal).
void show_no_pass_planned(Console& console, RunState& run);

// The text of that line under the screen.
inline constexpr std::string_view no_pass_planned_text =
    "no pass planned: the last drawing comes before the first";
