#pragma once
// The gaps between passes as the JSON and the metrics give them: each gap whole (not its
// difference from the pause), signed, in milliseconds. What a gap is and which gaps are
// regular is the pass timing's to decide (pass_timing.h); this is the one place the
// exports ask it.
#include <cstdint>
#include <vector>

#include "run_format/model/run_values.h"
#include "viewer/pass_timing.h"

// The gap from reading `before` to reading `after`.
int64_t whole_gap_ms(const ClockSample& before, const ClockSample& after);

struct IrregularGapEntry {
  uint32_t pass = 0;  // from 1: the pass against the one before
  int64_t gap_ms = 0;
};

struct ExportGaps {
  uint64_t count = 0;  // the regular gaps
  GapStats whole;      // their smallest, median, 99th percentile and largest, whole
  std::vector<IrregularGapEntry> irregular;
};

ExportGaps export_gaps(const PassTiming& timing);

// Calls f(gap_ms) with every regular gap, whole, in the order of the passes.
template <class F>
void for_each_regular_gap(const PassTiming& timing, F&& f) {
  for (const RegularGap& gap : timing.gaps()) f(int64_t{gap.delay_ms} + sample_pause_ms);
}
