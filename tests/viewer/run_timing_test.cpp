// Runs made in-process on clocks that misbehave as real ones do, looked at through the
// summary, the report and the exports: a clock set back an hour in the middle of a run,
// a run cut and resumed hours later, and a run with one damaged byte, whose views show
// the passes before the difference.
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "console/terminal/break_request.h"
#include "run_format/live_run.h"
#include "run_format/model/event_classes.h"
#include "tests/viewer/chromium_page.h"
#include "tests/viewer/viewer_fixture.h"
#include "timeprobe/resume_point.h"
#include "viewer/html_report.h"
#include "viewer/pass_timing.h"
#include "viewer/replay.h"
#include "viewer/report_charts.h"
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

  // 30 passes from 09:00:00.00, cut by the break key after pass 10 and resumed 8 h 5 min
  // later: the resumed passes read the clock from then on.
  void make_resumed_run() {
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
  }

  // 40 passes from 02:53:00.00; after pass 20 the clock goes back an hour, as at the end
  // of daylight saving time.
  void make_clock_step_run() {
    ASSERT_EQ(make_timed_run(readings(2 * hour_cs + 53 * 6000, 40, 19, -hour_cs), 1, 40).status, 0);
  }

  // The views a user looks at a run's timing with, each as timeprobe-view prints it.
  struct Views {
    ModeRun summary;
    ModeRun report;
    std::string page;
  };
  Views views() {
    Views v{run_mode({ViewMode::Summary, ".", "", 0}),
            run_mode({ViewMode::Report, ".", "report.html", 0}),
            {}};
    v.page = whole_text("report.html");
    return v;
  }

  // The figures no view may show for a run of minutes: a day's gap, a day-long axis.
  static void expect_no_day(const std::string& text) {
    for (const char* figure : {"8279", "23:59:", "23 hours", "24 hours", "-23:", "23:0"})
      EXPECT_EQ(text.find(figure), std::string::npos) << figure;
  }
};

TEST_F(RunTimingTest, AClockSetBackAnHourIsOneIrregularGapAndNoDay) {
  ASSERT_NO_FATAL_FAILURE(make_clock_step_run());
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

// The timing a look's check gathers as it draws the passes is the one read again from the
// clock file: for a whole run, a run cut short by the break key and a damaged one, whose
// views show its salvage.
void expect_same_timing(const PassTiming& a, const PassTiming& b) {
  ASSERT_EQ(a.passes(), b.passes());
  ASSERT_EQ(a.gaps().size(), b.gaps().size());
  for (std::size_t i = 0; i < a.gaps().size(); ++i) {
    EXPECT_EQ(a.gaps()[i].pass, b.gaps()[i].pass);
    EXPECT_EQ(a.gaps()[i].delay_ms, b.gaps()[i].delay_ms);
  }
  ASSERT_EQ(a.irregular_gaps().size(), b.irregular_gaps().size());
  for (std::size_t i = 0; i < a.irregular_gaps().size(); ++i) {
    EXPECT_EQ(a.irregular_gaps()[i].pass, b.irregular_gaps()[i].pass);
    EXPECT_EQ(a.irregular_gaps()[i].gap_ms, b.irregular_gaps()[i].gap_ms);
    EXPECT_EQ(a.irregular_gaps()[i].hour, b.irregular_gaps()[i].hour);
  }
  EXPECT_EQ(a.hundredths(), b.hundredths());
  ASSERT_EQ(a.hourly_marks().size(), b.hourly_marks().size());
  for (std::size_t i = 0; i < a.hourly_marks().size(); ++i)
    EXPECT_EQ(a.hourly_marks()[i].marks, b.hourly_marks()[i].marks);
}

void expect_gathered_timing(uint32_t shown_passes) {
  CheckedTiming checked;
  const RunLook look = look_at_run(".", nullptr, &checked);
  ASSERT_TRUE(look.run);
  const CheckResult shown = shown_result(look);
  EXPECT_EQ(shown.drawn_passes, shown_passes);
  expect_same_timing(checked.take(*look.run, shown), time_passes(*look.run, shown.drawn_passes));
}

TEST_F(RunTimingTest, TheTimingTheCheckGathersOfAWholeRunIsTheClockFiles) {
  ASSERT_NO_FATAL_FAILURE(make_clock_step_run());
  expect_gathered_timing(40);
  // Gathered, not read again: the clock file emptied after the look changes nothing.
  const PassTiming read = time_passes(RunDirectory("."), 40);
  CheckedTiming checked;
  const RunLook look = look_at_run(".", nullptr, &checked);
  ASSERT_TRUE(look.run);
  std::ofstream("tdatheap.da0", std::ios::trunc | std::ios::binary).close();
  expect_same_timing(checked.take(*look.run, shown_result(look)), read);
}

TEST_F(RunTimingTest, TheTimingTheCheckGathersOfACutRunIsTheClockFiles) {
  ASSERT_EQ(make_timed_run(readings(10 * hour_cs, 40, 20, -hour_cs), 1, 40,
                           [](std::size_t pause) {
                             if (pause == 25) request_break();
                           })
                .status,
            255);
  expect_gathered_timing(25);
}

TEST_F(RunTimingTest, TheTimingOfADamagedRunIsOfItsSalvage) {
  ASSERT_EQ(make_timed_run(readings(10 * hour_cs, 40, 20, -hour_cs), 1, 40).status, 0);
  std::string clocks = whole_text("tdatheap.da0");
  clocks[4 * 29 + 3] = static_cast<char>(clocks[4 * 29 + 3] ^ 1);
  std::ofstream("tdatheap.da0", std::ios::binary) << clocks;
  expect_gathered_timing(29);
}

TEST_F(RunTimingTest, ARunResumedEightHoursLaterKeepsItsTimingApartFromTheBreak) {
  ASSERT_NO_FATAL_FAILURE(make_resumed_run());

  const Views v = views();
  ASSERT_EQ(v.summary.status, 0) << v.summary.err;
  ASSERT_EQ(v.report.status, 0) << v.report.err;
  EXPECT_NE(v.summary.out.find("\n  Irregular gaps: 1\n    pass 11: 8:05:18.38\n"),
            std::string::npos)
      << v.summary.out;
  EXPECT_NE(v.summary.out.find("Passes done: 30 of 30 planned"), std::string::npos);
  EXPECT_EQ(text_of(v.page, "gap-count"), "28");
  EXPECT_EQ(text_of(v.page, "irregular-11"), "8:05:18.38");
  EXPECT_EQ(text_of(v.page, "gap-min"), "-4 ms");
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
  for (const char* name :
       {"BlackEvn.lst", "BlueEvn.lst", "RedEvn.lst", "GreenEvn.lst", "WhiteEvn.lst"})
    if (file(name).find("...Counter: 30...") != std::string::npos) records_of_30 = name;
  ASSERT_FALSE(records_of_30.empty());
  struct Case {
    std::string file;
    std::function<std::size_t()> offset;
  };
  const Case cases[] = {
      {"tdatheap.da0", [] { return std::size_t{4 * 29 + 3}; }},
      {"tdatheap.da6", [] { return std::size_t{4 * 29 + 1}; }},
      {"tdatmxdh.dat", [] { return file("tdatmxdh.dat").size() / 40 * 29 + 1; }},
      {records_of_30, [&] { return file(records_of_30).find("...Counter: 30..."); }},
      {"bcounter.lst",
       [] { return file("bcounter.lst").find("Counter progress value in decimal: ...30\r"); }},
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

// The report as chromium lays it out and draws it, on the runs above and on the timing of
// a full-range run. The layout is read by a script of the test's own, in a page that
// holds the report twice, in frames 1000 and 420 px wide: every chart's text boxes, the
// plots' and swatches' places, and whatever sticks out of the page's width (a table's
// cells inside its scrolling box aside). The colours are read from screenshots.
constexpr int page_width = 1000;
constexpr int narrow_width = 420;
constexpr int page_height = 5000;

constexpr std::string_view layout_script = R"(
window.onload = () => {
  const lines = [];
  const box = (b) => [b.x, b.y, b.width, b.height].map((v) => v.toFixed(1)).join(' ');
  for (const frame of document.querySelectorAll('iframe')) {
    const d = frame.contentDocument, w = frame.contentWindow, name = frame.id;
    lines.push(`width ${name} ${w.innerWidth} ${d.documentElement.scrollWidth}`);
    for (const e of d.body.querySelectorAll('*')) {
      const inside = e.parentElement.closest('.scroll, svg');
      if (inside) continue;
      const b = e.getBoundingClientRect();
      if (b.right > w.innerWidth + 0.5 || b.left < -0.5)
        lines.push(`overflow ${name} ${e.tagName}${e.id ? '#' + e.id : ''} ${box(b)}`);
    }
    for (const svg of d.querySelectorAll('figure.chart svg')) {
      const chart = svg.querySelector('title').id.replace('-title', '');
      lines.push(`plot ${name} ${chart} ${box(svg.querySelector('rect.plot').getBoundingClientRect())}`);
      const texts = [...svg.querySelectorAll('text')];
      lines.push(`labels ${name} ${chart} ${texts.length}`);
      for (let i = 0; i < texts.length; ++i)
        for (let j = i + 1; j < texts.length; ++j) {
          const a = texts[i].getBoundingClientRect(), b = texts[j].getBoundingClientRect();
          if (a.right > b.left + 0.5 && b.right > a.left + 0.5 &&
              a.bottom > b.top + 0.5 && b.bottom > a.top + 0.5)
            lines.push(`overlap ${name} ${chart} "${texts[i].textContent}" "${texts[j].textContent}"`);
        }
    }
    for (const s of d.querySelectorAll('.swatch'))
      lines.push(`swatch ${name} ${box(s.getBoundingClientRect())}`);
  }
  document.documentElement.setAttribute('data-layout', lines.join('|'));
};
)";

struct Box {
  double x = 0, y = 0, w = 0, h = 0;
};

// The report's layout, line by line as the script wrote it.
struct Layout {
  std::vector<std::string> lines;
  std::vector<std::string> starting(const std::string& head) const {
    std::vector<std::string> out;
    for (const std::string& line : lines)
      if (line.starts_with(head)) out.push_back(line.substr(head.size()));
    return out;
  }
  static Box box_of(const std::string& text) {
    Box b;
    std::istringstream in(text);
    in >> b.x >> b.y >> b.w >> b.h;
    return b;
  }
};

std::string unescaped(std::string text) {
  for (const auto& [entity, plain] : {std::pair<std::string, std::string>{"&quot;", "\""},
                                      {"&lt;", "<"},
                                      {"&gt;", ">"},
                                      {"&amp;", "&"}})
    for (std::size_t at; (at = text.find(entity)) != std::string::npos;)
      text.replace(at, entity.size(), plain);
  return text;
}

class ReportBrowserTest : public RunTimingTest {
 protected:
  void SetUp() override {
    RunTimingTest::SetUp();
    if (!has_program("chromium") || !has_program("pdftotext"))
      GTEST_SKIP() << "chromium or pdftotext is not installed (tools/install-deps.sh installs "
                      "both): the page was not drawn by a browser";
    chromium.emplace(directory_);
  }

  Layout layout(const std::filesystem::path& page) {
    const std::filesystem::path frames = directory_ / "frames.html";
    std::ofstream(frames) << "<!DOCTYPE html>\n<html><head><style>body { margin: 0 } iframe { "
                             "border: 0; display: block }</style></head><body>\n"
                          << "<iframe id=\"wide\" src=\"" << page.filename().string()
                          << "\" style=\"width: " << page_width << "px; height: " << page_height
                          << "px\"></iframe>\n<iframe id=\"narrow\" src=\""
                          << page.filename().string() << "\" style=\"width: " << narrow_width
                          << "px; height: " << page_height << "px\"></iframe>\n<script>"
                          << layout_script << "</script></body></html>\n";
    const std::string dom = chromium->dom(frames, page_width, 800);
    Layout l;
    const std::string key = "data-layout=\"";
    const std::size_t at = dom.find(key);
    if (at == std::string::npos) return l;
    std::istringstream in(
        unescaped(dom.substr(at + key.size(), dom.find('"', at + key.size()) - at - key.size())));
    for (std::string line; std::getline(in, line, '|');) l.lines.push_back(line);
    return l;
  }

  // What the page must be for every reader, on the page in `page`.
  void expect_readable(const std::filesystem::path& page, const PassTiming& timing) {
    const Layout l = layout(page);
    ASSERT_FALSE(l.lines.empty()) << chromium->failure;
    // Nothing runs off the page, wide or narrow, and no label overlaps another.
    for (const char* frame : {"wide", "narrow"}) {
      SCOPED_TRACE(frame);
      const std::vector<std::string> width = l.starting(std::string("width ") + frame + " ");
      ASSERT_EQ(width.size(), 1u);
      int inner = 0;
      int scroll = 0;
      std::istringstream(width[0]) >> inner >> scroll;
      EXPECT_EQ(inner, std::string(frame) == "wide" ? page_width : narrow_width);
      EXPECT_LE(scroll, inner);
      for (const std::string& line : l.starting(std::string("overflow ") + frame + " "))
        ADD_FAILURE() << "runs off the page: " << line;
      for (const std::string& line : l.starting(std::string("overlap ") + frame + " "))
        ADD_FAILURE() << "labels overlap: " << line;
      EXPECT_EQ(l.starting(std::string("labels ") + frame + " ").size(), 3u);
    }
    std::map<std::string, Box> plots;
    for (const std::string& line : l.starting("plot wide ")) {
      const std::size_t space = line.find(' ');
      plots[line.substr(0, space)] = Layout::box_of(line.substr(space + 1));
    }
    ASSERT_EQ(plots.size(), 3u);
    const std::vector<std::string> swatches = l.starting("swatch wide ");
    ASSERT_EQ(swatches.size(), class_count);
    for (const Scheme& s : schemes) {
      SCOPED_TRACE(s.name);
      const PngPixels image = chromium->screenshot(page, s, page_width, page_height);
      ASSERT_TRUE(image.ok()) << chromium->failure;
      const Rgb bg = rgb_from_hex(s.page);
      const Rgb plot = rgb_from_hex(s.plot);
      const Rgb grid = rgb_from_hex(s.grid);
      ASSERT_EQ(image.at(2, 2), bg);
      // Each histogram bar: its class's colour, and its top and left edge (the colour or
      // its outline) at least 3:1 against the plot, and the plot against the page.
      const Box& h = plots.at("hundredths");
      const int bottom = static_cast<int>(h.y + h.h) - 1;
      for (int v = 0; v < hundredths_values; ++v) {
        if (timing.hundredths()[static_cast<std::size_t>(v)] == 0) continue;
        SCOPED_TRACE("hundredths " + std::to_string(v));
        const Rgb fill = rgb_from_hex(pc_rgb(event_class_info(class_of_hundredths(v)).colour));
        const int x = static_cast<int>(h.x) + v * bar_step + bar_width / 2;
        ASSERT_EQ(image.at(x, bottom), fill);
        int y = bottom;
        while (y > h.y && image.at(x, y) == fill) --y;
        int left = x;
        while (left > h.x && image.at(left, bottom - 1) == fill) --left;
        const bool fill_shows = contrast(fill, plot) >= 3 && contrast(fill, bg) >= 3;
        EXPECT_TRUE(fill_shows || contrast(image.at(x, y), plot) >= 3) << "top edge";
        EXPECT_TRUE(fill_shows || contrast(image.at(left, bottom - 1), plot) >= 3) << "left edge";
      }
      // The top of each stack in the classes over time, at the middle of its first bar.
      const Box& o = plots.at("hourly");
      const int column = static_cast<int>(o.x) + 2;
      int top = static_cast<int>(o.y);
      while (top < o.y + o.h && (image.at(column, top) == plot || image.at(column, top) == grid))
        ++top;
      ASSERT_LT(top, o.y + o.h) << "no stack in the classes over time";
      EXPECT_GE(contrast(image.at(column, top), plot), 3) << "the stack's top";
      // The legend's swatches: the colour or the border at least 3:1 against the page.
      for (const std::string& line : swatches) {
        const Box b = Layout::box_of(line);
        const Rgb fill = image.at(static_cast<int>(b.x + b.w / 2), static_cast<int>(b.y + b.h / 2));
        const Rgb edge = image.at(static_cast<int>(b.x), static_cast<int>(b.y + b.h / 2));
        EXPECT_TRUE(contrast(fill, bg) >= 3 || contrast(edge, bg) >= 3) << "swatch " << line;
      }
    }
    // In print, each chart's heading, the chart and its caption on one page.
    const std::vector<std::string> pages = chromium->printed_pages(page);
    ASSERT_GT(pages.size(), 1u) << chromium->failure;
    const struct {
      const char* heading;
      const char* inside;
      const char* caption;
    } charts[] = {
        {"The regularity of the passes", "gap less", "Each pass reads the clock once"},
        {"The hundredths", "hundredths of the clock reading", "pick its class"},
        {"The classes over time", "hours since the first pass", "Marks of each class per"},
    };
    const auto page_of = [&](const std::string& text, bool whole_line) {
      for (std::size_t p = 0; p < pages.size(); ++p) {
        std::istringstream in(pages[p]);
        for (std::string line; std::getline(in, line);) {
          const std::size_t first = line.find_first_not_of(' ');
          const std::string trimmed =
              first == std::string::npos
                  ? ""
                  : line.substr(first, line.find_last_not_of(' ') - first + 1);
          if (whole_line ? trimmed == text : trimmed.find(text) != std::string::npos)
            return static_cast<int>(p);
        }
      }
      return -1;
    };
    for (const auto& c : charts) {
      SCOPED_TRACE(c.heading);
      const int heading = page_of(c.heading, true);
      ASSERT_GE(heading, 0);
      EXPECT_EQ(page_of(c.inside, false), heading);
      EXPECT_EQ(page_of(c.caption, false), heading);
    }
  }

  std::optional<Chromium> chromium;
};

TEST_F(ReportBrowserTest, TheReportOfAClockStepIsReadable) {
  ASSERT_NO_FATAL_FAILURE(make_clock_step_run());
  ASSERT_EQ(run_mode({ViewMode::Report, ".", "report.html", 0}).status, 0);
  expect_readable(directory_ / "report.html", time_passes(RunDirectory("."), 40));
}

TEST_F(ReportBrowserTest, TheReportOfAResumeAfterALongBreakIsReadable) {
  ASSERT_NO_FATAL_FAILURE(make_resumed_run());
  ASSERT_EQ(run_mode({ViewMode::Report, ".", "report.html", 0}).status, 0);
  expect_readable(directory_ / "report.html", time_passes(RunDirectory("."), 30));
}

// The timing of all 65536 passes, two weeks of them, with a clock set back and a
// break of nine hours, on the page of a run of that range.
TEST_F(ReportBrowserTest, TheReportOfTheFullRangeIsReadable) {
  PassTiming timing;
  int64_t cs = 8 * hour_cs;
  for (uint32_t pass = 1; pass <= 65536; ++pass) {
    timing.add(at(cs));
    cs += (pass % 2 ? 1838 : 1839) + (pass == 30000 ? -hour_cs : 0) +
          (pass == 50000 ? 9 * hour_cs : 0) + (pass % 997 == 0 ? 2500 : 0);
  }
  ASSERT_EQ(timing.irregular_gaps().size(), 2u);
  ASSERT_GT(timing.hourly_marks().back().hour, 300u);
  CheckResult result;
  result.parameters = {-32768, 32767, 0, 1};
  result.planned = result.complete_passes = result.drawn_passes = 65536;
  std::ofstream(directory_ / "full.html") << html_report(result, timing, "full-range");
  expect_readable(directory_ / "full.html", timing);
}

}  // namespace
