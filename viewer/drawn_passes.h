#pragma once
// The passes of a run the check found consistent, drawn once more one by one on a model
// screen from the clock file alone (where a mark lands depends on every pass before it),
// for the exports that list them. Nothing is kept but the screen and the current pass.
#include <cstdint>

#include "console/screen/screen_model.h"
#include "run_format/pass_clocks.h"
#include "run_format/pass_rebuild.h"
#include "run_format/run_check.h"
#include "run_format/run_files.h"

class DrawnPasses {
 public:
  DrawnPasses(const RunDirectory& run, const CheckResult& result);
  // The next pass, as the run drew it; false after the last one the final screen shows.
  bool next(RebuiltPass& pass);
  // The 0-based index of the pass next() gave last.
  uint32_t index() const { return next_index_ - 1; }

 private:
  const CheckResult& result_;
  ScreenModel screen_;
  PassClocks clocks_;
  uint32_t next_index_ = 0;
};
