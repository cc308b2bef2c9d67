#pragma once
// The main routine of timeprobe, entered after console_start. Returns the exit status:
// 0, unless a latched input/output failure is reported at the very end (the status is
// then the failure code's low 8 bits, through check_io_error).
#include "timeprobe/run_state.h"

// The run on the process's own record.
int run_timeprobe();

// The same run on `run`, whose values are reset first; afterwards it holds what the run
// entered and where its counter stopped.
int run_timeprobe(RunState& run);
