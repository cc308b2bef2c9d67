// The second action of a pass: the class tests on the pass's hundredths and, for each
// that holds, the mark at the cursor and the record in the class's list file. The record
// reads the cursor after the mark, so it names the cell after the mark (the next row's
// first column after column 80). The list file is opened, written and closed within one
// action; H = 1 therefore opens BlueEvn.lst twice in one pass.
#include "timeprobe/record_events.h"

#include "console/text_console/console.h"
#include "run_format/model/event_classes.h"
#include "run_format/model/event_record.h"
#include "run_format/model/output_files.h"
#include "timeprobe/run_file.h"
#include "timeprobe/run_state.h"
#include "timeprobe/stream_sink.h"

namespace {

void event_action(Console& console, RunState& run, EventClass c) {
  const EventClassInfo& info = event_class_info(c);
  console.set_text_colour(info.colour);
  write_char(console.standard_output(), info.mark);
  end_write(console.standard_output());
  append_run_file(console, run, info.list_file);
  StreamSink sink(run.file);
  format_event_record(
      event_record_values(run.clock, run.counter, console.cursor_column(), console.cursor_row()),
      sink);
  close_run_file(console, run, info.list_file);
}

}  // namespace

void record_events(Console& console, RunState& run) {
  const uint16_t h = run.clock.hundredths;
  for (const ClassTest& test : class_tests) {
    if (class_test_holds(test, h)) event_action(console, run, test.event_class);
  }
}
