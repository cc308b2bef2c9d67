// The gap rule and its bounds on pairs of readings, and the timing figures of a two-week
// run of 65536 passes, fed clock by clock: the gaps across fourteen midnights, the
// stretches the chart draws, the hours of the run, and charts that stay a few hundred
// shapes however long the run.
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

ClockSample reading(int h, int m, int s, int cs) {
  return {static_cast<uint16_t>(h), static_cast<uint16_t>(m), static_cast<uint16_t>(s),
          static_cast<uint16_t>(cs)};
}

TEST(GapRule, TheTimeOfDayTakenWithinTwelveHoursAndTheRegularBounds) {
  const struct {
    const char* what;
    ClockSample before, after;
    int64_t gap_ms;
    const char* text;
    bool irregular;
  } cases[] = {
      {"on time", reading(10, 0, 0, 0), reading(10, 0, 18, 38), 18380, "00:18.38", false},
      {"across midnight", reading(23, 59, 59, 0), reading(0, 0, 17, 38), 18380, "00:18.38", false},
      {"a clock set back an hour", reading(2, 0, 0, 0), reading(1, 0, 18, 38), -3581620,
       "-59:41.62", true},
      {"a clock set forward an hour", reading(2, 0, 0, 0), reading(3, 0, 18, 38), 3618380,
       "1:00:18.38", true},
      {"a break of 13 hours", reading(8, 0, 0, 0), reading(21, 0, 0, 0), -11 * 3600000LL,
       "-11:00:00.00", true},
      {"twelve hours on the dot", reading(8, 0, 0, 0), reading(20, 0, 0, 0), 12 * 3600000LL,
       "12:00:00.00", true},
      {"twelve hours back on the dot", reading(20, 0, 0, 0), reading(8, 0, 0, 0),
       12 * 3600000LL, "12:00:00.00", true},
      {"equal readings", reading(5, 6, 7, 8), reading(5, 6, 7, 8), 0, "00:00.00", true},
      {"one hundredth short", reading(10, 0, 0, 0), reading(10, 0, 18, 37), 18370, "00:18.37",
       true},
      {"5 s late", reading(10, 0, 0, 0), reading(10, 0, 23, 38), 23380, "00:23.38", false},
      {"60 s late", reading(10, 0, 0, 0), reading(10, 1, 18, 38), 78380, "01:18.38", false},
      {"a hundredth more", reading(10, 0, 0, 0), reading(10, 1, 18, 39), 78390, "01:18.39", true},
      {"61 s late", reading(10, 0, 0, 0), reading(10, 1, 19, 38), 79380, "01:19.38", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t gap = reading_gap_ms(c.before, c.after);
    EXPECT_EQ(gap, c.gap_ms);
    EXPECT_EQ(gap_text(gap), c.text);
    EXPECT_EQ(is_irregular_gap(gap), c.irregular);
    // The same pair inside a run: an irregular gap is kept apart, a regular one counted.
    PassTiming t;
    t.add(c.before);
    t.add(c.after);
    EXPECT_EQ(t.irregular_gaps().size(), c.irregular ? 1u : 0u);
    EXPECT_EQ(t.gaps().size(), c.irregular ? 0u : 1u);
    if (c.irregular) {
      EXPECT_EQ(t.irregular_gaps().front().gap_ms, c.gap_ms);
    } else {
      EXPECT_EQ(t.gaps().front().delay_ms, c.gap_ms - 18384);
    }
  }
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
  EXPECT_TRUE(t.irregular_gaps().empty());
  // -4 ms on time, +6 every fifth gap, 1496 ms once; no midnight shows as a day's gap.
  const GapStats s = t.gap_stats();
  EXPECT_EQ(s.min, -4);
  EXPECT_EQ(s.median, -4);
  EXPECT_EQ(s.p99, 6);
  EXPECT_EQ(s.max, 1496);
  EXPECT_EQ(t.gaps()[40000 - 2].pass, 40000u);
  EXPECT_EQ(t.gaps()[40000 - 2].delay_ms, 1496);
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

// The columns of a chart's dashed lines for irregular gaps, in the order drawn.
std::vector<long> irregular_columns(const std::string& chart) {
  std::vector<long> columns;
  const std::string key = "<line class=\"irregular\" x1=\"";
  for (std::size_t at = chart.find(key); at != std::string::npos; at = chart.find(key, at + 1))
    columns.push_back(std::stol(chart.substr(at + key.size())));
  return columns;
}

// One dashed line per pixel column that holds an irregular gap: with a clock step at
// every pass each column of the plot has one, none twice and none left out; with a few
// far apart, one each.
TEST(PassTiming, AnIrregularGapMarksItsColumnOnce) {
  PassTiming every;
  for (uint32_t p = 0; p < full_range; ++p) every.add(at(int64_t{p} * 361838));
  ASSERT_EQ(every.irregular_gaps().size(), full_range - 1);
  const std::vector<long> columns = irregular_columns(gap_chart(every, every.gap_stats()));
  ASSERT_GT(columns.size(), 100u);
  for (std::size_t i = 1; i < columns.size(); ++i) EXPECT_EQ(columns[i], columns[i - 1] + 1);

  PassTiming few;
  int64_t cs = 0;
  for (uint32_t p = 1; p <= full_range; ++p) {
    few.add(at(cs));
    cs += p % 10000 == 0 ? 360000 : 1838;  // a clock set forward an hour every 10000 passes
  }
  ASSERT_EQ(few.irregular_gaps().size(), 6u);
  EXPECT_EQ(irregular_columns(gap_chart(few, few.gap_stats())).size(), 6u);
  EXPECT_EQ(irregular_columns(hourly_chart(few)).size(), 6u);
}

// The tick labels of a chart, in the order drawn.
std::vector<std::string> tick_labels(const std::string& chart) {
  std::vector<std::string> labels;
  const std::string key = "<text class=\"tick\"";
  for (std::size_t at = chart.find(key); at != std::string::npos; at = chart.find(key, at + 1)) {
    const std::size_t start = chart.find('>', at) + 1;
    labels.push_back(chart.substr(start, chart.find('<', start) - start));
  }
  return labels;
}

// Passes and marks are whole, so are their ticks, however short the run; large values
// are written in k or M, so that a label stays short at any range.
TEST(ChartTicks, WholeNumbersAndShortLabelsAtAnyRange) {
  for (uint32_t passes : {2u, 3u, 4u, 7u, 12u, 65536u}) {
    SCOPED_TRACE(passes);
    PassTiming t;
    for (uint32_t p = 0; p < passes; ++p) t.add(at(8 * 360000 + int64_t{p} * 1838));
    for (const std::string& chart : {gap_chart(t, t.gap_stats()), hourly_chart(t)}) {
      const std::vector<std::string> labels = tick_labels(chart);
      ASSERT_GE(labels.size(), 2u);
      for (const std::string& label : labels) {
        EXPECT_EQ(label.find('.'), std::string::npos) << label;
        EXPECT_LE(label.size(), 4u) << label;
      }
    }
  }
  // 65536 passes: the pass axis counts in thousands.
  PassTiming full;
  for (uint32_t p = 0; p < 65536; ++p) full.add(at(int64_t{p} * 1838));
  const std::vector<std::string> labels = tick_labels(gap_chart(full, full.gap_stats()));
  EXPECT_NE(std::find(labels.begin(), labels.end(), "60k"), labels.end());
}

}  // namespace
