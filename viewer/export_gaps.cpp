/*
 * Turns the pass timing's figures into whole gaps by adding the pause back; irregular gaps are
 * copied unchanged.
 */
#include "viewer/export_gaps.h"

int64_t whole_gap_ms(const ClockSample& before, const ClockSample& after) {
  return reading_gap_ms(before, after);
}

ExportGaps export_gaps(const PassTiming& timing) {
  ExportGaps gaps;
  gaps.count = timing.gaps().size();
  for (const IrregularGap& g : timing.irregular_gaps())
    gaps.irregular.push_back({g.pass, g.gap_ms});
  // The irregular gaps are in by now, so a run with no regular gap still lists them.
  if (gaps.count == 0) return gaps;
  const GapStats s = timing.gap_stats();
  gaps.whole = {s.min + sample_pause_ms, s.median + sample_pause_ms, s.p99 + sample_pause_ms,
                s.max + sample_pause_ms};
  return gaps;
}
