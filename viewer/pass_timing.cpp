/*
 * Turns time-of-day clock readings into gaps, elapsed time and marks per hour, one pass at a time.
 * PassTiming::add() does the bookkeeping and needs the passes in order, since it takes each gap
 * against the reading before; the statistics and chart stretches are computed later from sorted
 * copies of the list it built. time_passes() feeds it from the clock file, CheckedTiming from the
 * clocks a check tells, rereading the file when those do not fit the result shown.
 */
#include "viewer/pass_timing.h"

#include <algorithm>
#include <cstdio>

#include "run_format/model/event_classes.h"
#include "run_format/pass_clocks.h"

namespace {

constexpr int64_t day_ms = 24LL * 60 * 60 * 1000;
constexpr int64_t hour_ms = 60LL * 60 * 1000;

int64_t milliseconds(const ClockSample& c) {
  // 01:02:03.45 is 3723 s, then 372345 hundredths, then 3723450 ms.
  return (((int64_t{c.hour} * 60 + c.minute) * 60 + c.second) * 100 + c.hundredths) * 10;
}

// The value at nearest rank ceil(p * n) of a sorted list, p in hundredths.
int64_t at_rank(const std::vector<int64_t>& sorted, uint64_t percent) {
  const uint64_t n = sorted.size();
  // Adding 99 rounds up in whole numbers: of 10 values, 50 gives rank 5 and 99 gives rank 10. The
  // list must not be empty.
  const uint64_t rank = std::max<uint64_t>(1, (percent * n + 99) / 100);
  return sorted[rank - 1];
}

// The difference of two times of day in milliseconds, brought into (-12 h, +12 h].
int64_t within_half_a_day(int64_t difference_ms) {
  const int64_t d = difference_ms % day_ms;  // in (-24 h, +24 h)
  // From 23:59:50 to 00:00:10 the difference is -86380000 ms, which becomes 20000.
  return d > day_ms / 2 ? d - day_ms : d <= -day_ms / 2 ? d + day_ms : d;
}

}  // namespace

int64_t reading_gap_ms(const ClockSample& before, const ClockSample& after) {
  return within_half_a_day(milliseconds(after) - milliseconds(before));
}

bool is_irregular_gap(int64_t gap_ms) {
  return gap_ms < shortest_regular_gap_ms || gap_ms > longest_regular_gap_ms;
}

std::string gap_text(int64_t gap_ms) {
  // The sign is printed separately, as a negative gap under a second would otherwise lose it.
  const int64_t cs = (gap_ms < 0 ? -gap_ms : gap_ms) / 10;
  const auto part = [cs](int64_t unit, int64_t range) {
    return static_cast<long long>(cs / unit % range);
  };
  char text[40];
  if (cs >= 360000)
    std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld.%02lld", gap_ms < 0 ? "-" : "",
                  static_cast<long long>(cs / 360000), part(6000, 60), part(100, 60), part(1, 100));
  else
    std::snprintf(text, sizeof text, "%s%02lld:%02lld.%02lld", gap_ms < 0 ? "-" : "",
                  part(6000, 60), part(100, 60), part(1, 100));
  return text;
}

void PassTiming::reserve(uint32_t passes) {
  gaps_.reserve(passes);
  irregular_.reserve(passes);
}

void PassTiming::add(const ClockSample& clock) {
  const int64_t ms = milliseconds(clock);
  ++passes_;
  if (passes_ > 1) {
    const int64_t gap = within_half_a_day(ms - last_ms_);
    if (is_irregular_gap(gap)) {
      elapsed_ms_ += sample_pause_ms;
      irregular_.push_back({passes_, static_cast<int32_t>(gap),
                            static_cast<uint32_t>(elapsed_ms_ / hour_ms)});
    } else {
      elapsed_ms_ += static_cast<uint64_t>(gap);
      gaps_.push_back({passes_, static_cast<int32_t>(gap - sample_pause_ms)});
    }
  }
  // Kept after an irregular gap too, so a clock set once spoils one gap and not the following
  // ones.
  last_ms_ = ms;
  // The elapsed time only grows, so a pass's hour is the last one kept or a later one.
  const uint64_t hour = elapsed_ms_ / hour_ms;
  // The entry is opened even for a pass without marks, so back() exists below.
  if (hourly_.empty() || hourly_.back().hour != hour) hourly_.push_back({hour, {}});
  if (clock.hundredths < hundredths_values) ++hundredths_[clock.hundredths];
  const ReadingMarks marks = reading_marks(clock.hundredths);
  for (std::size_t m = 0; m < marks.count; ++m)
    ++hourly_.back().marks[static_cast<std::size_t>(marks.classes[m])];
}

GapStats PassTiming::gap_stats() const {
  if (gaps_.empty()) return {};
  std::vector<int64_t> sorted;
  sorted.reserve(gaps_.size());
  for (const RegularGap& g : gaps_) sorted.push_back(g.delay_ms);
  std::sort(sorted.begin(), sorted.end());
  return {sorted.front(), at_rank(sorted, 50), at_rank(sorted, 99), sorted.back()};
}

std::vector<GapBucket> PassTiming::gap_buckets(std::size_t count) const {
  std::vector<GapBucket> buckets;
  // A count of 0 would divide by zero below, and no passes would wrap the span.
  if (passes_ < 2 || count == 0) return buckets;
  const uint32_t span = passes_ - 1;
  // Rounded up to keep within `count`: 1000 passes in at most 300 stretches give a width of 4,
  // hence 250 stretches, the last of 3 passes.
  const auto width = static_cast<uint32_t>((span + count - 1) / count);
  std::vector<int64_t> part;
  auto gap = gaps_.begin();
  for (uint32_t first = 2; first <= passes_; first += width) {
    const uint32_t length = std::min(width, passes_ + 1 - first);
    part.clear();
    // The gaps rise by pass, so one iterator serves all stretches in a single walk.
    for (; gap != gaps_.end() && gap->pass < first + length; ++gap) part.push_back(gap->delay_ms);
    if (part.empty()) continue;
    std::sort(part.begin(), part.end());
    buckets.push_back({first, length, part.front(), at_rank(part, 50), part.back()});
  }
  return buckets;
}

PassTiming time_passes(const RunDirectory& run, uint32_t passes) {
  PassTiming timing;
  timing.reserve(passes);
  PassClocks clocks(run);
  ClockSample clock;
  // Ends early when the clocks run out, so the result may hold fewer passes than asked for.
  for (uint32_t i = 0; i < passes && clocks.next(clock); ++i) timing.add(clock);
  return timing;
}

void CheckedTiming::clear(uint32_t planned) {
  timing_ = PassTiming{};
  timing_.reserve(planned);
  told_ = 0;
}

void CheckedTiming::clock(const ClockSample& clock) {
  timing_.add(clock);
  ++told_;
}

PassTiming CheckedTiming::take(const RunDirectory& run, const CheckResult& shown) {
  if (shown.consistent() && !shown.salvaged && told_ == shown.drawn_passes) {
    // The timing is moved out, so a second call for a run with passes reads the file again.
    told_ = 0;
    return std::move(timing_);
  }
  return time_passes(run, shown.drawn_passes);
}
