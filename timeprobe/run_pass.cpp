// The pass is its four steps and then the pause: every file of the pass is complete and
// closed before the wait, which only the break key cuts short (and the break is carried
// out at the next pass's first mark, before that pass writes anything).
#include "timeprobe/run_pass.h"

#include "console/text_console/console.h"
#include "timeprobe/append_counter_log.h"
#include "timeprobe/append_sample_data.h"
#include "timeprobe/record_events.h"
#include "timeprobe/sample_and_probe.h"
#include "timeprobe/show_progress.h"

void run_pass(Console& console, RunState& run) {
  sample_and_probe(console, run);
  record_events(console, run);
  append_sample_data(console, run);
  append_counter_log(console, run);
  ++run.passes_done;
  show_progress(console, run);
  console.pause_ms(sample_pause_ms);
}
