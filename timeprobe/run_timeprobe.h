#pragma once
// The main routine of timeprobe, entered once `console` is started. Returns the exit status:
// 0, unless a latched input/output failure is reported at the very end (the status is
// then the failure code's low 8 bits, through check_io_error).
#include "console/text_console/console.h"
#include "timeprobe/resume_point.h"
#include "timeprobe/run_state.h"

// The run on `run`, whose values are reset first; afterwards it holds what the run
// entered and where its counter stopped. The record outlives the program's end sequence
// (main keeps it), so a file stream still open when the break key ends the run is closed
// there, as every other open stream is.
int run_timeprobe(Console& console, RunState& run);

// A run cut short, going on from `point` (found by find_resume_point, the files already
// cut back to it): the screen its last complete pass left, with no dialogue, then the
// remaining passes from the next counter value, the first at once, and the run's end as
// always.
int resume_timeprobe(Console& console, RunState& run, const ResumePoint& point);
