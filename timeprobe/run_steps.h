#pragma once
// The steps run_timeprobe calls, in the order it calls them. Each reads and writes only
// the run's record it is given and the console; each file step binds, opens, writes and
// closes its files before it returns.
#include "timeprobe/run_state.h"

// Before the dialogue: every output file of the table, created empty and closed again.
void create_output_files(RunState& run);

// The opening dialogue.
void show_banner();
void enter_parameters(RunState& run);
void show_legend_and_notice();  // returns once a key is waiting; the key stays queued

// One pass, in this order (run_pass does them and then the pause).
void sample_and_probe(RunState& run);
void record_events(RunState& run);
void append_sample_data(RunState& run);
void append_counter_log(RunState& run);
// After the pass's files: the line under the screen says how far the run is.
void show_progress(const RunState& run);
