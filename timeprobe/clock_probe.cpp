// The first action of a pass: one reading of the time of day, then two cursor moves.
// move_cursor itself ignores a target off the screen, so an ignored first move leaves
// the cursor where the previous pass's mark left it, and the second move is attempted
// either way.
#include "timeprobe/clock_probe.h"

#include "console/console.h"
#include "timeprobe/run_steps.h"
#include "timeprobe/time_of_day.h"

void sample_and_probe() {
  run_state.clock = read_time_of_day();
  const ProbeTargets targets = probe_targets(run_state.clock, run_state.parameters);
  move_cursor(targets.first.x, targets.first.y);
  move_cursor(targets.second.x, targets.second.y);
}
