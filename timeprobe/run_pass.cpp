// The pass is the clock probe, its writes in the order pass_writes gives them, the
// progress line, and then the pause: every file of the pass is complete and closed before
// the wait, which only the break key cuts short (and the break is carried out at the next
// pass's first mark, before that pass writes anything).
#include "timeprobe/run_pass.h"

#include "console/text_console/console.h"
#include "run_format/model/output_files.h"
#include "timeprobe/append_counter_log.h"
#include "timeprobe/append_sample_data.h"
#include "timeprobe/record_events.h"
#include "timeprobe/sample_and_probe.h"
#include "timeprobe/show_progress.h"

namespace {

// The step that writes every file of one kind.
void write_files(PassWrite write, Console& console, RunState& run) {
  switch (write) {
    case PassWrite::records: record_events(console, run); return;
    case PassWrite::bytes: append_sample_data(console, run); return;
    case PassWrite::log_block: append_counter_log(console, run); return;
  }
}

}  // namespace

void run_pass(Console& console, RunState& run) {
  sample_and_probe(console, run);
  for (const PassWrite write : pass_writes) write_files(write, console, run);
  ++run.passes_done;
  show_progress(console, run);
  console.pause_ms(sample_pause_ms);
}
