// The last file action of a pass: four lines appended to the progress log.
#include "timeprobe/append_counter_log.h"

#include "run_format/model/counter_log_text.h"
#include "run_format/model/output_files.h"
#include "timeprobe/run_file.h"
#include "timeprobe/run_state.h"
#include "timeprobe/stream_sink.h"

void append_counter_log(Console& console, RunState& run) {
  append_run_file(console, run, counter_log_file);
  StreamSink sink(run.file);
  format_counter_log(run.counter, run.clock, sink);
  close_run_file(console, run, counter_log_file);
}
