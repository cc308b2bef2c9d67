#pragma once
// The clocks of a run's passes, read again from "tdatheap.da0" four bytes at a time, for
// the modes that draw or list the passes after the check has found the run consistent
// (so that the clock file alone then tells every pass). Nothing is kept but the current
// pass.
#include <cstdint>
#include <memory>

#include "run_format/model/run_values.h"
#include "run_format/run_files.h"

class PassClocks {
 public:
  explicit PassClocks(const RunDirectory& run);
  // The next pass's clock; false when the file holds no further whole pass.
  bool next(ClockSample& clock);

 private:
  std::unique_ptr<FileReader> reader_;
};
