// The timing figures of a two-week run of 65536 passes, fed clock by clock: the gaps
// across fourteen midnights, the stretches the chart draws, the hours of the run, and
// charts that stay a few hundred shapes however long the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "viewer/pass_timing.h"
#include "viewer/report_charts.h"

namespace {

constexpr uint32_t full_range = 65536;

ClockSample at(int64_t cs) {
  const int64_t t = cs % 8640000;
  return {static_cast<uint16_t>(t / 360000), static_cast<uint16_t>(t / 6000 % 60),
          static_cast<uint16_t>(t / 100 % 60), static_cast<uint16_t>(t % 100)};
}

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++n;
  return n;
}

// Passes 18.38 s apart, every fifth 18.39 s, and pass 40000 late by 1.5 s.
PassTiming two_weeks() {
  PassTiming t;
  int64_t cs = 8 * 360000;  // 08:00:00.00
  for (uint32_t pass = 1; pass <= full_range; ++pass) {
    t.add(at(cs));
    cs += pass + 1 == 40000 ? 1988 : (pass % 5 == 0 ? 1839 : 1838);
  }
  return t;
}

TEST(PassTiming, ATwoWeekRunAcrossMidnights) {
  const PassTiming t = two_weeks();
  ASSERT_EQ(t.passes(), full_range);
  ASSERT_EQ(t.gaps().size(), full_range - 1);
  // -4 ms on time, +6 every fifth gap, 1496 ms once; no midnight shows as a day's gap.
  const GapStats s = t.gap_stats();
  EXPECT_EQ(s.min, -4);
  EXPECT_EQ(s.median, -4);
  EXPECT_EQ(s.p99, 6);
  EXPECT_EQ(s.max, 1496);
  EXPECT_EQ(t.gaps()[40000 - 2], 1496);
  const std::vector<GapBucket> buckets = t.gap_buckets(max_chart_buckets);
  ASSERT_LE(buckets.size(), max_chart_buckets);
  uint32_t covered = 0;
  for (const GapBucket& b : buckets) {
    EXPECT_EQ(b.first_pass, covered + 2);
    covered += b.passes;
    const bool late = b.first_pass <= 40000 && 40000 < b.first_pass + b.passes;
    EXPECT_EQ(b.max, late ? 1496 : 6) << b.first_pass;
    EXPECT_EQ(b.min, -4);
    EXPECT_EQ(b.median, -4);
  }
  EXPECT_EQ(covered, full_range - 1);
  // 65536 passes of about 18.38 s: 334 hours and a part, counted on past every midnight.
  const auto& hours = t.hourly_marks();
  ASSERT_FALSE(hours.empty());
  EXPECT_EQ(hours.front().hour, 0u);
  EXPECT_EQ(hours.back().hour, 334u);
  EXPECT_EQ(hours.size(), 335u);
  uint64_t marks = 0;
  for (const auto& h : hours)
    for (uint64_t n : h.marks) marks += n;
  uint64_t ones = t.hundredths()[1];
  EXPECT_EQ(marks, full_range + ones);  // a reading of 1 draws two marks
}

TEST(PassTiming, ChartsStaySmallForTheLongestRun) {
  const PassTiming t = two_weeks();
  const std::string gaps = gap_chart(t, t.gap_stats());
  const std::string hundredths = hundredths_chart(t);
  const std::string hourly = hourly_chart(t);
  EXPECT_LE(count_of(gaps, "<rect"), max_chart_buckets + 1);
  EXPECT_LE(count_of(hundredths, "<rect"), 101u);
  EXPECT_LE(count_of(hourly, "<rect"), 5 * 335 + 1);
  EXPECT_LT(gaps.size() + hundredths.size() + hourly.size(), 200u * 1024);
  EXPECT_NE(hourly.find("over 335 hours"), std::string::npos);
  EXPECT_NE(gaps.find("maximum 1496"), std::string::npos);
}

}  // namespace
