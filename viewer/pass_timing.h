#pragma once
// What a run's clock readings tell about its timing, gathered pass by pass from the
// clocks alone. The files hold the time of day only, never the date, so this is the one
// place that decides what the time between two readings was, and every view (the
// summary, the report, the exports) takes gaps from here:
// - the gap between two consecutive readings is the difference of their times of day
//   taken modulo 24 hours into (-12 h, +12 h]: a midnight crossing stays a gap of about
//   one pause, a clock set back an hour a gap of about one pause less an hour, and an
//   interruption of more than 12 hours cannot be told apart from a shorter one;
// - a regular pass comes at least the pause after the one before, so a regular gap is
//   never shorter than the pause less one hundredth of rounding; a pass that comes late
//   is the run's timing result, up to 60 s past the pause. A gap outside those bounds is
//   irregular: the clock was set or the run was stopped and resumed, not a timing result.
// The regularity figures cover the regular gaps only, in milliseconds less the pause
// (readings are hundredths, so a gap on time shows as +6 or -4 ms). The hour of a pass is
// the time elapsed since the first pass summed gap by gap, an irregular gap counting as
// one pause, so a clock step never stretches or folds a time axis. Nothing grows with the
// run but the list of gaps (eight bytes a pass), which the exact median and percentile
// need, the irregular gaps, and one entry per hour that holds a pass.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "run_format/model/run_values.h"
#include "run_format/run_check.h"
#include "run_format/run_files.h"

inline constexpr int hundredths_values = 100;
inline constexpr std::size_t class_count = 5;

// The bounds of a regular gap, both included, in milliseconds.
inline constexpr int64_t shortest_regular_gap_ms = sample_pause_ms - 10;
inline constexpr int64_t latest_regular_delay_ms = 60'000;
inline constexpr int64_t longest_regular_gap_ms = sample_pause_ms + latest_regular_delay_ms;

// The gap from reading `before` to reading `after` in milliseconds, in (-12 h, +12 h].
int64_t reading_gap_ms(const ClockSample& before, const ClockSample& after);
bool is_irregular_gap(int64_t gap_ms);
// A signed gap as [-][h:]mm:ss.cc: "-59:41.62", "8:00:12.30", "00:18.38".
std::string gap_text(int64_t gap_ms);

// The smallest, middle, 99th-percentile and largest regular gap less the pause, in
// milliseconds. The median and the percentile are nearest-rank: the gap at rank
// ceil(p * n) in ascending order.
struct GapStats {
  int64_t min = 0;
  int64_t median = 0;
  int64_t p99 = 0;
  int64_t max = 0;
};

// A regular gap: pass `pass` (from 1) against the one before, less the pause.
struct RegularGap {
  uint32_t pass = 0;
  int32_t delay_ms = 0;
};

// An irregular gap: pass `pass` (from 1) against the one before, the whole gap, and the
// hour of the run the pass came in.
struct IrregularGap {
  uint32_t pass = 0;
  int32_t gap_ms = 0;  // within 12 hours either way
  uint32_t hour = 0;
};

// The regular gaps of one stretch of consecutive passes, for a chart of at most a few
// hundred of them.
struct GapBucket {
  uint32_t first_pass = 0;  // the first pass of the stretch whose gap may lie in it
  uint32_t passes = 0;      // the stretch's length in passes
  int64_t min = 0;
  int64_t median = 0;
  int64_t max = 0;
};

class PassTiming {
 public:
  // Room for `passes` passes, so that a long run's lists are never copied as they grow;
  // what a list never fills is never touched.
  void reserve(uint32_t passes);
  void add(const ClockSample& clock);

  uint32_t passes() const { return passes_; }
  // The regular gaps in the order of the passes.
  const std::vector<RegularGap>& gaps() const { return gaps_; }
  const std::vector<IrregularGap>& irregular_gaps() const { return irregular_; }
  GapStats gap_stats() const;
  // The passes 2 to passes() cut into at most `count` stretches of equal length (the last
  // may be shorter); a stretch without a regular gap is left out.
  std::vector<GapBucket> gap_buckets(std::size_t count) const;

  const std::array<uint64_t, hundredths_values>& hundredths() const { return hundredths_; }
  // Marks per class (indexed by EventClass) by hour of the run, from hour 0, in rising
  // hours; hours without a pass are left out.
  using ClassMarks = std::array<uint64_t, class_count>;
  struct HourMarks {
    uint64_t hour;
    ClassMarks marks;
  };
  const std::vector<HourMarks>& hourly_marks() const { return hourly_; }

 private:
  uint32_t passes_ = 0;
  int64_t last_ms_ = 0;  // the last reading's time of day
  uint64_t elapsed_ms_ = 0;
  std::vector<RegularGap> gaps_;
  std::vector<IrregularGap> irregular_;
  std::array<uint64_t, hundredths_values> hundredths_{};
  std::vector<HourMarks> hourly_;
};

// The timing of the first `passes` passes of a run, their clocks read again from the
// clock file.
PassTiming time_passes(const RunDirectory& run, uint32_t passes);

// The timing gathered from the clocks a check tells as it draws the passes (a look at a
// run given it), so that a view need not read the clock file again.
class CheckedTiming : public PassClockSink {
 public:
  void clear(uint32_t planned) override;
  void clock(const ClockSample& clock) override;
  // The timing of the passes `shown` draws (the look's result, or its salvage): the one
  // gathered when the check told exactly those of a run whose files agree, else read again
  // from the clock file. The check's clocks are the ones its byte files agree on, the
  // clock file's own where the files agree.
  PassTiming take(const RunDirectory& run, const CheckResult& shown);

 private:
  PassTiming timing_;
  uint32_t told_ = 0;
};
