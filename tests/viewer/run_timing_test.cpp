// Runs made in-process on clocks that misbehave as real ones do, looked at through the
// summary, the report and the exports: a clock set back an hour in the middle of a run,
// a run cut and resumed hours later, and a run with one damaged byte, whose views show
// the passes before the difference.
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "console/terminal/break_request.h"
#include "tests/viewer/viewer_fixture.h"
#include "timeprobe/resume_point.h"
#include "viewer/live_run.h"
#include "viewer/pass_timing.h"
#include "viewer/replay.h"
#include "viewer/svg_export.h"

namespace {

constexpr int64_t day_cs = 8640000;
constexpr int64_t hour_cs = 360000;

ClockSample at(int64_t cs) {
  const int64_t t = (cs % day_cs + day_cs) % day_cs;
  return {static_cast<uint16_t>(t / hour_cs), static_cast<uint16_t>(t / 6000 % 60),
          static_cast<uint16_t>(t / 100 % 60), static_cast<uint16_t>(t % 100)};
}

// `count` readings from `start`, 18.39 and 18.38 s apart in turn (so that the gaps less
// the pause are +6 and -4 ms), and `step` added to the gap after reading `stepped`.
std::vector<ClockSample> readings(int64_t start, std::size_t count, std::size_t stepped,
                                  int64_t step) {
  std::vector<ClockSample> out;
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(at(start));
    start += (i % 2 == 0 ? 1839 : 1838) + (i == stepped ? step : 0);
  }
  return out;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text inside the element with id `id`, up to the next tag.
std::string text_of(const std::string& page, const std::string& id) {
  const std::string key = "id=\"" + id + "\">";
  const std::size_t at = page.find(key);
  if (at == std::string::npos) return "(no element " + id + ")";
  const std::size_t start = at + key.size();
  return page.substr(start, page.find('<', start) - start);
}

class RunTimingTest : public ViewerRunTest {
 protected:
  ProgramRun make_timed_run(const std::vector<ClockSample>& clocks, int first, int last,
                            const std::function<void(std::size_t)>& hook = {}) {
    time_of_day.readings = clocks;
    clock.on_pause = [this, hook](std::size_t index) {
      screens.push_back(console_screen());
      if (hook) hook(index);
    };
    return run(dialogue_keys(first, last, 0, 1));
  }

  // The views a user looks at a run's timing with, each as timeprobe-view prints it.
  struct Views {
    ModeRun summary;
    ModeRun report;
    std::string page;
  };
  Views views() {
    Views v{run_mode({ViewMode::Summary, ".", "", 0}),
            run_mode({ViewMode::Report, ".", "report.html", 0}), {}};
    v.page = read_all("report.html");
    return v;
  }

  // The figures no view may show for a run of minutes: a day's gap, a day-long axis.
  static void expect_no_day(const std::string& text) {
    for (const char* figure : {"8279", "23:59:", "23 hours", "24 hours", "-23:", "23:0"})
      EXPECT_EQ(text.find(figure), std::string::npos) << figure;
  }
};

TEST_F(RunTimingTest, AClockSetBackAnHourIsOneIrregularGapAndNoDay) {
  // 40 passes from 02:53:00.00; after pass 20 the clock goes back an hour, as at the
  // end of daylight saving time.
  ASSERT_EQ(make_timed_run(readings(2 * hour_cs + 53 * 6000, 40, 19, -hour_cs), 1, 40).status, 0);
  const PassTiming t = time_passes(RunDirectory("."), 40);
  ASSERT_EQ(t.irregular_gaps().size(), 1u);
  EXPECT_EQ(t.irregular_gaps()[0].pass, 21u);
  EXPECT_EQ(t.irregular_gaps()[0].gap_ms, 18380 - 3600000);
  ASSERT_EQ(t.gaps().size(), 38u);
  for (const RegularGap& g : t.gaps())
    EXPECT_TRUE(g.delay_ms == -4 || g.delay_ms == 6) << g.pass << ": " << g.delay_ms;
  // The hours go on counting through the step: the run is some twelve minutes long.
  ASSERT_EQ(t.hourly_marks().size(), 1u);

  const Views v = views();
  ASSERT_EQ(v.summary.status, 0) << v.summary.err;
  ASSERT_EQ(v.report.status, 0) << v.report.err;
  EXPECT_NE(v.summary.out.find("\n  Irregular gaps: 1\n    pass 21: -59:41.62\n"),
            std::string::npos)
      << v.summary.out;
  EXPECT_EQ(text_of(v.page, "gap-count"), "38");
  EXPECT_EQ(text_of(v.page, "gap-left-out"), "1");
  EXPECT_EQ(text_of(v.page, "irregular-count"), "1");
  EXPECT_EQ(text_of(v.page, "irregular-21"), "-59:41.62");
  EXPECT_EQ(text_of(v.page, "gap-min"), "-4 ms");
  EXPECT_EQ(text_of(v.page, "gap-max"), "6 ms");
  EXPECT_NE(v.page.find("over 1 hour;"), std::string::npos);
  EXPECT_NE(v.page.find("<line class=\"irregular\""), std::string::npos);
  expect_no_day(v.summary.out);
  expect_no_day(v.page.substr(v.page.find("<h2>The regularity")));
}

TEST_F(RunTimingTest, ARunResumedEightHoursLaterKeepsItsTimingApartFromTheBreak) {
  // Cut by the break key after pass 10 of 30, resumed 8 h 5 min later: the resumed
  // passes read the clock from then on.
  const std::vector<ClockSample> clocks = readings(9 * hour_cs, 30, 9, 8 * hour_cs + 5 * 6000);
  ASSERT_EQ(make_timed_run(clocks, 1, 30,
                           [](std::size_t pause) {
                             if (pause == 10) request_break();
                           })
                .status,
            255);
  ResumeSearch search = prepare_resume(".");
  ASSERT_TRUE(search.point) << search.refusal;
  ASSERT_EQ(search.point->complete, 10u);
  const ResumePoint point = *search.point;
  time_of_day.next = 10;
  MemoryTerminal resumed;
  ScriptedClock resumed_clock;
  resumed.type("\r\r");
  const ConsoleRoutine resume = [&](Console& console) {
    console.start();
    return resume_timeprobe(console, tested_run, point);
  };
  ASSERT_EQ(run_in_memory(resume, resumed, resumed_clock).status, 0);

  const Views v = views();
  ASSERT_EQ(v.summary.status, 0) << v.summary.err;
  ASSERT_EQ(v.report.status, 0) << v.report.err;
  EXPECT_NE(v.summary.out.find("\n  Irregular gaps: 1\n    pass 11: 8:05:18.38\n"),
            std::string::npos)
      << v.summary.out;
  EXPECT_NE(v.summary.out.find("Passes done: 30 of 30 planned"), std::string::npos);
  EXPECT_EQ(text_of(v.page, "gap-count"), "28");
  EXPECT_EQ(text_of(v.page, "irregular-11"), "8:05:18.38");
  EXPECT_EQ(text_of(v.page, "gap-max"), "6 ms");
  // Thirty passes of 18.4 s: the classes over time stay within the first hour, whose
  // axis counts whole hours with no figure of the break's size.
  EXPECT_NE(v.page.find("over 1 hour;"), std::string::npos);
  const std::string hourly = v.page.substr(v.page.find("<svg", v.page.find("The classes over")));
  EXPECT_EQ(hourly.find("30000"), std::string::npos);
  EXPECT_EQ(hourly.find(">8<"), std::string::npos);
}

// One byte damaged in pass 30 of 40, file by file: every export shows passes 1-29 as the
// undamaged run has them, says so in one line on standard error and ends with 1.
TEST_F(RunTimingTest, ADamagedRunIsShownUpToItsFirstDifference) {
  ASSERT_EQ(make_timed_run(readings(10 * hour_cs, 40, 40, 0), 1, 40).status, 0);
  const ModeRun whole_csv = run_mode({ViewMode::Csv, ".", "-", 0});
  ASSERT_EQ(whole_csv.status, 0);
  std::string rows_before_30;
  std::istringstream lines(whole_csv.out);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("pass") || std::stoi(line) < 30) rows_before_30 += line + "\n";
  save_run();
  // Where pass 30 wrote in each damaged file: its clock in the clock file and in its
  // inverse, a byte file with more bytes a pass, its record, its log block.
  std::string records_of_30;
  for (const char* name : {"BlackEvn.lst", "BlueEvn.lst", "RedEvn.lst", "GreenEvn.lst",
                           "WhiteEvn.lst"})
    if (file(name).find("...Counter: 30...") != std::string::npos) records_of_30 = name;
  ASSERT_FALSE(records_of_30.empty());
  struct Case {
    std::string file;
    std::function<std::size_t()> offset;
  };
  const Case cases[] = {
      {"tdatheap.da0", [] { return std::size_t{4 * 29 + 3}; }},
      {"tdatheap.da6", [] { return std::size_t{4 * 29 + 1}; }},
      {"tdatmxdh.dat",
       [this] { return file("tdatmxdh.dat").size() / 40 * 29 + 1; }},
      {records_of_30, [&] { return file(records_of_30).find("...Counter: 30..."); }},
      {"bcounter.lst",
       [this] { return file("bcounter.lst").find("Counter progress value in decimal: ...30\r"); }},
  };
  const ScreenModel& after_29 = screens[29];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    restore_run();
    std::string bytes = file(c.file);
    const std::size_t at = c.offset();
    ASSERT_LT(at, bytes.size());
    bytes[at] = static_cast<char>(bytes[at] ^ 0x21);
    write_file(c.file, bytes);
    const ModeRun check = run_mode({ViewMode::Check, ".", "", 0});
    ASSERT_EQ(check.status, 1);
    const std::string first = check.out.substr(0, check.out.find('\n'));
    ASSERT_TRUE(first.starts_with(c.file + ":")) << check.out;
    const std::string line = "timeprobe-view: .: the run's files disagree (";
    const std::string shown =
        "; the first: " + first +
        "); shown: the 29 passes before the first difference, in pass 30; 'timeprobe-view "
        "--check .' lists them\n";

    const ModeRun csv = run_mode({ViewMode::Csv, ".", "-", 0});
    EXPECT_EQ(csv.status, 1);
    EXPECT_EQ(csv.out, rows_before_30);
    const ModeRun svg = run_mode({ViewMode::Svg, ".", "-", 0});
    EXPECT_EQ(svg.status, 1);
    EXPECT_EQ(svg.out, screen_svg(after_29));
    const ModeRun report = run_mode({ViewMode::Report, ".", "-", 0});
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(text_of(report.out, "gap-count"), "28");
    EXPECT_EQ(text_of(report.out, "salvage"),
              "shown: the 29 passes before the first difference, in pass 30");
    for (const ModeRun* export_run : {&csv, &svg, &report}) {
      EXPECT_TRUE(export_run->err.starts_with(line)) << export_run->err;
      EXPECT_TRUE(export_run->err.ends_with(shown)) << export_run->err;
      EXPECT_EQ(std::count(export_run->err.begin(), export_run->err.end(), '\n'), 1);
    }
    const ModeRun summary = run_mode({ViewMode::Summary, ".", "", 0});
    EXPECT_EQ(summary.status, 1);
    EXPECT_NE(summary.out.find("\n    shown: the 29 passes before the first difference"),
              std::string::npos)
        << summary.out;
    EXPECT_NE(summary.out.find("\n  Irregular gaps: 0\n"), std::string::npos);

    // The replay draws the same 29 passes and shows the same summary.
    const RunDirectory run(".");
    const CheckResult result = shown_result({false, 0, RunDirectory("."), check_run(run, nullptr)});
    ASSERT_TRUE(result.salvaged);
    KeySnapshotTerminal keys;
    keys.type(" xx");  // jump, leave the final screen, leave the summary
    ScriptedClock pauses;
    Console console({&keys, &pauses, [](std::string_view) {}});
    keys.console = &console;
    EXPECT_EQ(replay_run(console, run, result, 0), 0);
    ASSERT_EQ(keys.at_key.size(), 3u);
    expect_same_screen(keys.at_key[1], after_29);
    bool said = false;
    for (int y = 1; y <= screen_rows; ++y)
      said = said || screen_row(keys.at_key[2], y).starts_with("    shown: the 29 passes");
    EXPECT_TRUE(said);
  }
}

}  // namespace
