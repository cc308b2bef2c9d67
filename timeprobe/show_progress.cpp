// The progress line after every pass, counted from the pass's own clock reading, as a
// follower of the run counts it, so both show the same line. localtime_r reads the time zone once
// per process, so from the second pass on this allocates nothing; the console shows the line only
// on a terminal with a row to spare, so that an 80x25 screen stays exactly as it always was.
#include "timeprobe/show_progress.h"

#include "console/text_console/console.h"
#include "run_format/model/progress_line.h"
#include "timeprobe/run_state.h"
#include "timeprobe/time_of_day.h"

void show_progress(Console& console, const RunState& run) {
  console.show_status_line(progress_after(run.passes_done, planned_passes(run.parameters),
                                          run.clock, run.time_of_day->seconds())
                               .view());
}
