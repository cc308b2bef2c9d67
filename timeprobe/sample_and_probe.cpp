// The first action of a pass: one reading of the time of day, then two cursor moves.
// move_cursor itself ignores a target off the screen, so an ignored first move leaves
// the cursor where the previous pass's mark left it, and the second move is attempted
// either way.
#include "timeprobe/sample_and_probe.h"

#include "console/text_console/console.h"
#include "run_format/model/probe_targets.h"
#include "timeprobe/run_state.h"
#include "timeprobe/time_of_day.h"

void sample_and_probe(Console& console, RunState& run) {
  run.clock = run.time_of_day->read();
  const ProbeTargets targets = probe_targets(run.clock, run.parameters);
  console.move_cursor(targets.first.x, targets.first.y);
  console.move_cursor(targets.second.x, targets.second.y);
}
