#pragma once
// The steps run_timeprobe calls, in the order it calls them. Each reads and writes only
// run_state and the console; each file step binds, opens, writes and closes its files
// before it returns.
#include "timeprobe/event_classes.h"

// The opening dialogue.
void show_banner();
void enter_parameters();
void show_legend_and_notice();  // returns once a key is waiting; the key stays queued

// One pass, in this order, then the pause of sample_pause_ms.
void sample_and_probe();
void record_events();
void event_action(EventClass c);
void append_sample_data();
void append_counter_log();
