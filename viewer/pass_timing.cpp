#include "viewer/pass_timing.h"

#include <algorithm>

#include "run_format/model/event_classes.h"

namespace {

constexpr int64_t day_cs = 24LL * 60 * 60 * 100;
constexpr int64_t hour_cs = 60LL * 60 * 100;

int64_t centiseconds(const ClockSample& c) {
  return ((int64_t{c.hour} * 60 + c.minute) * 60 + c.second) * 100 + c.hundredths;
}

int64_t gap_cs(const ClockSample& before, const ClockSample& after) {
  return ((centiseconds(after) - centiseconds(before)) % day_cs + day_cs) % day_cs;
}

// The value at nearest rank ceil(p * n) of a sorted list, p in hundredths.
int64_t at_rank(const std::vector<int64_t>& sorted, uint64_t percent) {
  const uint64_t n = sorted.size();
  const uint64_t rank = std::max<uint64_t>(1, (percent * n + 99) / 100);
  return sorted[rank - 1];
}

}  // namespace

int64_t pass_gap_ms(const ClockSample& before, const ClockSample& after) {
  return gap_cs(before, after) * 10 - sample_pause_ms;
}

void PassTiming::add(const ClockSample& clock) {
  if (passes_ > 0) {
    gaps_.push_back(pass_gap_ms(last_, clock));
    elapsed_cs_ += static_cast<uint64_t>(gap_cs(last_, clock));
  }
  last_ = clock;
  ++passes_;
  if (clock.hundredths < hundredths_values) ++hundredths_[clock.hundredths];
  // The elapsed time only grows, so a pass's hour is the last one kept or a later one.
  const uint64_t hour = elapsed_cs_ / hour_cs;
  if (hourly_.empty() || hourly_.back().hour != hour) hourly_.push_back({hour, {}});
  for (const ClassTest& test : class_tests)
    if (class_test_holds(test, clock.hundredths))
      ++hourly_.back().marks[static_cast<std::size_t>(test.event_class)];
}

GapStats PassTiming::gap_stats() const {
  if (gaps_.empty()) return {};
  std::vector<int64_t> sorted = gaps_;
  std::sort(sorted.begin(), sorted.end());
  return {sorted.front(), at_rank(sorted, 50), at_rank(sorted, 99), sorted.back()};
}

std::vector<GapBucket> PassTiming::gap_buckets(std::size_t count) const {
  std::vector<GapBucket> buckets;
  if (gaps_.empty() || count == 0) return buckets;
  const std::size_t width = (gaps_.size() + count - 1) / count;
  std::vector<int64_t> part;
  for (std::size_t start = 0; start < gaps_.size(); start += width) {
    const std::size_t end = std::min(gaps_.size(), start + width);
    part.assign(gaps_.begin() + static_cast<std::ptrdiff_t>(start),
                gaps_.begin() + static_cast<std::ptrdiff_t>(end));
    std::sort(part.begin(), part.end());
    buckets.push_back({static_cast<uint32_t>(start + 2), static_cast<uint32_t>(part.size()),
                       part.front(), at_rank(part, 50), part.back()});
  }
  return buckets;
}
