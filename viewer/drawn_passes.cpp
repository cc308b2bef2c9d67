/*
 * Replays a run's clock readings in order on one screen that carries over from pass to pass.
 */
#include "viewer/drawn_passes.h"

DrawnPasses::DrawnPasses(const RunDirectory& run, const CheckResult& result)
    : result_(result), clocks_(run) {
  draw_exploration_line(screen_);
}

bool DrawnPasses::next(RebuiltPass& pass) {
  ClockSample clock;
  // The count is tested first, so no clock is read beyond it: 3 drawn passes give indexes 0 to 2.
  if (next_index_ >= result_.drawn_passes || !clocks_.next(clock)) return false;
  pass = draw_pass(screen_, result_.parameters, counter_of(result_.parameters, next_index_), clock);
  ++next_index_;
  return true;
}
