// The progress line after every pass, made from the wall clock at the moment the pass's
// files are written. localtime_r reads the time zone once per process, so from the
// second pass on this allocates nothing; the console shows the line only on a terminal
// with a row to spare, so that an 80x25 screen stays exactly as it always was.
#include "timeprobe/show_progress.h"

#include "console/text_console/console.h"
#include "timeprobe/model/progress_line.h"
#include "timeprobe/run_state.h"
#include "timeprobe/time_of_day.h"

void show_progress(const RunState& run) {
  const ProgressTimes times = progress_times(read_seconds(), run.passes_done, run.planned);
  std::tm next{};
  std::tm end{};
  localtime_r(&times.next_pass, &next);
  localtime_r(&times.end, &end);
  show_status_line(progress_line(run.passes_done, run.planned, next, end).view());
}
