// The progress line after every pass, counted from the pass's own clock reading, as a
// follower of the run counts it, so both show the same line. localtime_r reads the time zone once
// per process, so from the second pass on this allocates nothing; the console shows the line only
// on a terminal with a row to spare, so that an 80x25 screen stays exactly as it always was. A
// range that plans no pass says so once, in the same place, since the screen then waits with
// nothing else to show that the run is over.
#include "timeprobe/show_progress.h"

#include <string>

#include "console/text_console/console.h"
#include "run_format/model/progress_line.h"
#include "timeprobe/run_notes.h"
#include "timeprobe/run_state.h"
#include "timeprobe/time_of_day.h"

void show_progress(Console& console, const RunState& run) {
  console.show_status_line(progress_after(run.passes_done, planned_passes(run.parameters),
                                          run.clock, run.time_of_day->seconds())
                               .view());
}

void show_no_pass_planned(Console& console, RunState& run) {
  console.show_status_line(no_pass_planned_text);
  const RunParameters& p = run.parameters;
  note_on_standard_error(run.notes, "timeprobe: " + std::string(no_pass_planned_text) + " (" +
                                        std::to_string(p.last_drawing) + " is before " +
                                        std::to_string(p.first_drawing) + ")");
}
