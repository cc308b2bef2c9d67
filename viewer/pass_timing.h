#pragma once
// What a run's clock readings tell about its timing, gathered pass by pass from the
// clocks alone: the gap between consecutive readings less the planned pause, the spread
// of the hundredths, and the marks of each class per hour of the run. Coordinates:
// a gap is in milliseconds (readings are hundredths, so a gap is a multiple of 10 ms less
// 18384 ms); a reading that is earlier in the day than the one before it crossed
// midnight, so every gap is taken modulo one day. The hour of a pass is the time of day
// elapsed since the first pass, summed gap by gap, so it goes on counting past midnight.
// Nothing grows with the run but the list of gaps (eight bytes a pass), which the exact
// median and percentile need, and one entry per hour that holds a pass.
#include <array>
#include <cstdint>
#include <vector>

#include "run_format/model/run_values.h"

inline constexpr int hundredths_values = 100;
inline constexpr std::size_t class_count = 5;

// The smallest, middle, 99th-percentile and largest gap, in milliseconds. The median and
// the percentile are nearest-rank: the gap at rank ceil(p * n) in ascending order.
struct GapStats {
  int64_t min = 0;
  int64_t median = 0;
  int64_t p99 = 0;
  int64_t max = 0;
};

// One stretch of consecutive gaps, for a chart of at most a few hundred of them.
struct GapBucket {
  uint32_t first_pass = 0;  // the 1-based pass whose gap to the one before opens the stretch
  uint32_t passes = 0;
  int64_t min = 0;
  int64_t median = 0;
  int64_t max = 0;
};

class PassTiming {
 public:
  void add(const ClockSample& clock);

  uint32_t passes() const { return passes_; }
  // The gaps in the order of the passes: gaps()[i] is pass i + 2 against pass i + 1.
  const std::vector<int64_t>& gaps() const { return gaps_; }
  GapStats gap_stats() const;
  // The gaps cut into at most `count` stretches of equal length (the last may be shorter).
  std::vector<GapBucket> gap_buckets(std::size_t count) const;

  const std::array<uint64_t, hundredths_values>& hundredths() const { return hundredths_; }
  // Marks per class (indexed by EventClass) by hour of the run, from hour 0, in rising
  // hours; hours without a pass are left out, so a clock that jumps far keeps this small.
  using ClassMarks = std::array<uint64_t, class_count>;
  struct HourMarks {
    uint64_t hour;
    ClassMarks marks;
  };
  const std::vector<HourMarks>& hourly_marks() const { return hourly_; }

 private:
  uint32_t passes_ = 0;
  ClockSample last_{};
  uint64_t elapsed_cs_ = 0;
  std::vector<int64_t> gaps_;
  std::array<uint64_t, hundredths_values> hundredths_{};
  std::vector<HourMarks> hourly_;
};

// The gap in milliseconds from reading `before` to reading `after`, less the pause.
int64_t pass_gap_ms(const ClockSample& before, const ClockSample& after);
