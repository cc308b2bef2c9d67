/*
 * Steps forward through the first byte file, turning four bytes into one clock per call.
 */
#include "run_format/pass_clocks.h"

#include <array>

#include "run_format/model/output_files.h"

PassClocks::PassClocks(const RunDirectory& run) : reader_(run.open(first_data_file)) {}

bool PassClocks::next(ClockSample& clock) {
  std::array<uint8_t, 4> b{};
  // A leftover of 1-3 bytes also ends the passes, and `clock` keeps its previous value.
  if (reader_->read(b) != b.size()) return false;
  clock = ClockSample{b[0], b[1], b[2], b[3]};
  return true;
}
