// The HTML report of runs the real timeprobe made with a scripted clock: its tables
// against numbers worked out here from the raw bytes of the clock file, the page against
// an XML parser, and the page as a real browser draws it in both colour schemes.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console/terminal/break_request.h"
#include "run_format/model/event_classes.h"
#include "tests/support/scratch_directory.h"
#include "tests/viewer/chromium_page.h"
#include "tests/viewer/png_pixels.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/html_text.h"
#include "viewer/options.h"
#include "viewer/report_charts.h"
#include "viewer/svg_export.h"
#include "viewer/view_modes.h"

namespace {

// Readings 18.38 or 18.39 s apart, with two passes late (by 2.51 s and by 0.37 s) and
// the day turning over between the fourth and the fifth pass.
std::vector<ClockSample> timed_readings(std::size_t count) {
  std::vector<ClockSample> readings;
  int64_t cs = ((23 * 60 + 59) * 60 + 0) * 100LL;
  for (std::size_t i = 0; i < count; ++i) {
    const int64_t t = cs % 8640000;
    readings.push_back({static_cast<uint16_t>(t / 360000), static_cast<uint16_t>(t / 6000 % 60),
                        static_cast<uint16_t>(t / 100 % 60), static_cast<uint16_t>(t % 100)});
    cs += i == 6 ? 2089 : i == 13 ? 1875 : i % 2 ? 1839 : 1838;
  }
  return readings;
}

std::string read_all(const std::filesystem::path& path) { return whole_text(path); }

// What the page should say, worked out from the clock file's bytes alone: four bytes per
// pass, hour, minute, second, hundredths.
struct Expected {
  std::vector<int64_t> gaps_ms;
  std::array<uint64_t, 100> hundredths{};
  int64_t at_rank(uint64_t percent) const {
    std::vector<int64_t> s = gaps_ms;
    std::sort(s.begin(), s.end());
    const uint64_t rank = std::max<uint64_t>(1, (percent * s.size() + 99) / 100);
    return s[rank - 1];
  }
};

Expected from_clock_file(const std::string& bytes, std::size_t passes) {
  Expected e;
  int64_t before = -1;
  for (std::size_t p = 0; p < passes; ++p) {
    const auto b = [&](std::size_t i) { return static_cast<uint8_t>(bytes[4 * p + i]); };
    const int64_t cs = b(0) * 360000LL + b(1) * 6000LL + b(2) * 100LL + b(3);
    if (before >= 0) e.gaps_ms.push_back(((cs - before + 8640000) % 8640000) * 10 - 18384);
    before = cs;
    ++e.hundredths[b(3)];
  }
  return e;
}

bool parses_as_xml(const std::filesystem::path& page) {
  const std::string command = "xmllint --noout '" + page.string() + "' 2>&1";
  return std::system(command.c_str()) == 0;
}

class HtmlReportTest : public ViewerRunTest {
 protected:
  // timeprobe over -3..20 with the timed readings; `hook` runs inside pause k.
  ProgramRun make_timed_run(const std::function<void(std::size_t)>& hook = {}) {
    time_of_day.readings = timed_readings(24);
    clock.on_pause = [this, hook](std::size_t index) {
      screens.push_back(console_screen());
      if (hook) hook(index);
    };
    return run(dialogue_keys(-3, 20, 0, 1));
  }

  // The page as `timeprobe-view --report NAME .` writes it.
  std::string report(const std::string& name = "report.html") {
    const std::vector<const char*> arguments = {"--report", name.c_str(), "."};
    const ParsedOptions parsed = parse_view_options(arguments);
    EXPECT_TRUE(parsed.run) << parsed.err;
    const ModeRun r = run_mode(parsed.options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    return read_all(directory_ / name);
  }
};

TEST_F(HtmlReportTest, TablesHoldTheNumbersOfTheClockFile) {
  ASSERT_EQ(make_timed_run().status, 0);
  const std::string page = report();
  ASSERT_TRUE(parses_as_xml(directory_ / "report.html"));
  const Expected e = from_clock_file(file("tdatheap.da0"), 24);
  ASSERT_EQ(e.gaps_ms.size(), 23u);
  // The script's own figures: on time is +6 or -4 ms, the late passes 2506 and 366 ms.
  EXPECT_EQ(e.at_rank(0), -4);
  EXPECT_EQ(*std::max_element(e.gaps_ms.begin(), e.gaps_ms.end()), 2506);
  EXPECT_EQ(text_of(page, "gap-count"), "23");
  EXPECT_EQ(text_of(page, "gap-min"), std::to_string(e.at_rank(0)) + " ms");
  EXPECT_EQ(text_of(page, "gap-median"), std::to_string(e.at_rank(50)) + " ms");
  EXPECT_EQ(text_of(page, "gap-p99"), std::to_string(e.at_rank(99)) + " ms");
  EXPECT_EQ(text_of(page, "gap-max"), "2506 ms");
  // Appended, not "h" + number: GCC 12 at -O3 takes that for an overlapping copy.
  for (int v = 0; v < 100; ++v)
    EXPECT_EQ(text_of(page, std::string("h").append(std::to_string(v))),
              std::to_string(e.hundredths[static_cast<std::size_t>(v)]))
        << v;
  // Class shares by the class tests, counted here straight from the table of tests.
  const char* names[] = {"Black", "Blue", "Red", "Green", "White"};
  const char* even[] = {"2.0", "11.0", "13.0", "25.0", "49.0"};
  for (std::size_t c = 0; c < 5; ++c) {
    uint64_t passes = 0;
    for (int v = 0; v < 100; ++v) {
      const ClassTest* first = nullptr;
      for (const ClassTest& t : class_tests)
        if (first == nullptr && class_test_holds(t, static_cast<uint16_t>(v))) first = &t;
      if (static_cast<std::size_t>(first->event_class) == c)
        passes += e.hundredths[static_cast<std::size_t>(v)];
    }
    char share[16];
    std::snprintf(share, sizeof share, "%.1f", 100.0 * static_cast<double>(passes) / 24.0);
    EXPECT_EQ(text_of(page, std::string("passes-") + names[c]), std::to_string(passes)) << c;
    EXPECT_EQ(text_of(page, std::string("share-") + names[c]), share) << c;
    EXPECT_EQ(text_of(page, std::string("even-") + names[c]), even[c]) << c;
  }
  EXPECT_EQ(text_of(page, "passes-done"), "24");
  EXPECT_EQ(text_of(page, "passes-planned"), "24");
  EXPECT_EQ(text_of(page, "first-time"), "23:59:00.00");
  EXPECT_EQ(text_of(page, "run-end"), "complete");
  EXPECT_EQ(text_of(page, "verdict").rfind("ok: 24 passes", 0), 0u);
  // Nothing is loaded from elsewhere, and the final screen is inline.
  for (const char* outside : {"<script", "<link", "src=", "href=", "@import", "url(http"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  EXPECT_NE(page.find("prefers-color-scheme: dark"), std::string::npos);
  EXPECT_EQ(page.find("<?xml"), std::string::npos);
  EXPECT_NE(page.find(screen_svg_element(screens.back(), "").substr(300, 2000)), std::string::npos);
  for (const char* chart : {"gaps", "hundredths", "hourly"}) {
    EXPECT_NE(page.find(std::string("aria-labelledby=\"") + chart + "-title " + chart + "-desc\""),
              std::string::npos)
        << chart;
    EXPECT_NE(page.find(std::string("<desc id=\"") + chart + "-desc\">"), std::string::npos);
  }
}

TEST_F(HtmlReportTest, ARunCutShortIsToldAsTheSummaryTellsIt) {
  ASSERT_EQ(make_timed_run([](std::size_t i) {
              if (i == 9) request_break();
            }).status,
            255);
  const std::string page = report("-cut.html");
  const ModeRun summary = run_mode({ViewMode::Summary, ".", "", 0});
  ASSERT_EQ(summary.status, 0);
  EXPECT_NE(summary.out.find("Passes done: " + text_of(page, "passes-done") + " of " +
                             text_of(page, "passes-planned") + " planned"),
            std::string::npos)
      << summary.out;
  EXPECT_NE(summary.out.find("  " + text_of(page, "run-end") + "\n"), std::string::npos)
      << summary.out;
  EXPECT_NE(text_of(page, "run-end").find("cut short after pass 9"), std::string::npos);
  EXPECT_NE(summary.out.find("first " + text_of(page, "first-time") + ", last " +
                             text_of(page, "last-time")),
            std::string::npos);
  EXPECT_EQ(text_of(page, "passes-done"), "9");
  const Expected e = from_clock_file(file("tdatheap.da0"), 9);
  EXPECT_EQ(text_of(page, "gap-count"), "8");
  EXPECT_EQ(text_of(page, "gap-max"), std::to_string(e.at_rank(100)) + " ms");
  EXPECT_EQ(text_of(page, "gap-max"), "2506 ms");  // the late seventh pass is in
  EXPECT_TRUE(parses_as_xml(directory_ / "-cut.html"));
}

TEST_F(HtmlReportTest, ADirectoryNameCannotBreakThePage) {
  ASSERT_EQ(make_timed_run().status, 0);
  const std::string odd = "odd <b>&\"name\"\x01\xff\xc3\xa9";
  std::filesystem::create_directory_symlink(directory_, directory_ / odd);
  const ModeRun r = run_mode({ViewMode::Report, odd, "-", 0});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ofstream(directory_ / "odd.html") << r.out;
  EXPECT_TRUE(parses_as_xml(directory_ / "odd.html"));
  EXPECT_NE(r.out.find("odd &lt;b&gt;&amp;&quot;name&quot;\xEF\xBF\xBD\xEF\xBF\xBD\xc3\xa9"),
            std::string::npos);
  EXPECT_EQ(r.out.find("<b>"), std::string::npos);
}

// A run of no pass or of one has no gap: the page says so and still parses.
TEST_F(HtmlReportTest, RunsWithoutGapsStillMakeAPage) {
  const struct {
    int first, last;
    const char* passes;
  } cases[] = {{5, 1, "0"}, {7, 7, "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.passes);
    for (const auto& entry : std::filesystem::directory_iterator(directory_))
      std::filesystem::remove_all(entry.path());
    time_of_day.readings = timed_readings(1);
    ASSERT_EQ(run(dialogue_keys(c.first, c.last, 0, 1)).status, 0);
    const std::string page = report();
    EXPECT_TRUE(parses_as_xml(directory_ / "report.html"));
    EXPECT_EQ(text_of(page, "passes-done"), c.passes);
    EXPECT_EQ(text_of(page, "gap-count"), "0");
    EXPECT_EQ(page.find("nan"), std::string::npos);
    EXPECT_EQ(page.find("inf"), std::string::npos);
  }
}

TEST(HtmlText, EscapesMarkupAndReplacesWhatIsNotText) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a&b<c>d\"e'", "a&amp;b&lt;c&gt;d&quot;e'"},
      {"tab\there\x7f", "tab\xEF\xBF\xBDhere\xEF\xBF\xBD"},
      {"\xe2\x82\xac \xf0\x9f\x98\x80", "\xe2\x82\xac \xf0\x9f\x98\x80"},  // kept whole
      {"\xc0\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD"},                            // overlong
      {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},            // a surrogate
      {"\xe2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                            // cut off
      {"\xef\xbf\xbe", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},            // not a character
  };
  for (const auto& c : cases) EXPECT_EQ(html_escaped(c.in), c.out) << c.in;
}

// The page as chromium draws it, headless, in each colour scheme. The final screen is
// found where every cell that shows a block or nothing has the colour timeprobe's own
// last screen gives it, and the histogram where its 100 bars stand in their classes'
// colours over the plot's own.
constexpr int window_width = 1000;
constexpr int window_height = 3200;

// The top left corner where `matches` holds, scanning the image row by row.
template <typename Match>
std::optional<std::pair<int, int>> find_in(const PngPixels& image, int w, int h, Match matches) {
  for (int y = 0; y + h <= image.height(); ++y)
    for (int x = 0; x + w <= image.width(); ++x)
      if (matches(x, y)) return std::pair{x, y};
  return std::nullopt;
}

// Whether the histogram's bars, read along row y from x, show as they should: a bar's
// middle in its class's colour, and, unless `plot` is empty, the plot's colour where the
// value was never read (the grid lines cross the plot there).
bool bar_row(const PngPixels& image, int x, int y, const std::array<uint64_t, 100>& counts,
             std::optional<Rgb> plot) {
  for (int v = 0; v < 100; ++v) {
    const bool read = counts[static_cast<std::size_t>(v)] != 0;
    if (!read && !plot) continue;
    const Rgb want =
        read ? rgb_from_hex(pc_rgb(event_class_info(class_of_hundredths(v)).colour)) : *plot;
    if (!(image.at(x + v * bar_step + bar_width / 2, y) == want)) return false;
  }
  return true;
}

class BrowserTest : public HtmlReportTest {
 protected:
  void SetUp() override {
    HtmlReportTest::SetUp();
    chromium.emplace(directory_);
  }
  PngPixels screenshot(const std::filesystem::path& page, const Scheme& s) {
    return chromium->screenshot(page, s, window_width, window_height);
  }
  std::optional<Chromium> chromium;
};

TEST_F(BrowserTest, ChromiumDrawsTheScreenAndTheBarsInBothSchemes) {
  if (!has_program("chromium"))
    GTEST_SKIP() << "chromium is not installed (tools/install-deps.sh installs it): the page "
                    "was not drawn by a browser";
  ASSERT_EQ(make_timed_run().status, 0);
  report();
  const Expected e = from_clock_file(file("tdatheap.da0"), 24);
  const ScreenModel& shown = screens.back();
  // The cells to look for: blocks at their top left pixel (every block glyph covers it),
  // blank cells in their background; marks first, as they tell places apart.
  std::vector<std::tuple<int, int, Rgb>> cells;
  int marks = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int y = 1; y <= screen_rows; ++y)
      for (int x = 1; x <= screen_columns; ++x) {
        const Cell& c = shown.cell(x, y);
        const bool block = c.ch >= 0xB0 && c.ch <= 0xDF;
        const bool blank = c.ch == ' ' || c.ch == 0;
        if ((pass == 0 && block) || (pass == 1 && blank))
          cells.emplace_back(
              (x - 1) * svg_cell_width, (y - 1) * svg_cell_height,
              rgb_from_hex(pc_rgb(block ? attr_foreground(c.attr) : attr_background(c.attr))));
        marks += pass == 0 && block;
      }
  ASSERT_GT(marks, 10);
  for (const Scheme& s : schemes) {
    SCOPED_TRACE(s.name);
    const PngPixels image = screenshot(directory_ / "report.html", s);
    ASSERT_TRUE(image.ok()) << chromium->failure;
    ASSERT_EQ(image.width(), window_width);
    EXPECT_EQ(image.at(2, 2), rgb_from_hex(s.page));
    const auto screen = find_in(image, 640, 400, [&](int ox, int oy) {
      for (const auto& [dx, dy, colour] : cells)
        if (!(image.at(ox + dx, oy + dy) == colour)) return false;
      return true;
    });
    EXPECT_TRUE(screen.has_value()) << "the final screen is not in the screenshot";
    // The histogram: each bar's middle one pixel above the plot's bottom edge.
    const Rgb plot = rgb_from_hex(s.plot);
    const auto bars = find_in(image, plot_width, plot_height, [&](int ox, int oy) {
      return bar_row(image, ox, oy + plot_height - 1, e.hundredths, plot);
    });
    ASSERT_TRUE(bars.has_value()) << "the histogram's bars are not in the screenshot";
    // The first row found is the top of the shortest bar; the bars stand on the lowest.
    int bottom = bars->second + plot_height - 1;
    while (bottom + 1 < image.height() &&
           bar_row(image, bars->first, bottom + 1, e.hundredths, std::nullopt))
      ++bottom;
    const auto most = std::max_element(e.hundredths.begin(), e.hundredths.end());
    const int v = static_cast<int>(most - e.hundredths.begin());
    const int x = bars->first + v * bar_step + bar_width / 2;
    const Rgb colour = rgb_from_hex(pc_rgb(event_class_info(class_of_hundredths(v)).colour));
    EXPECT_EQ(image.at(x, bottom - plot_height + 3), colour) << "the tallest bar is too short";
    EXPECT_EQ(image.at(x, bottom - plot_height - 3), rgb_from_hex(s.page))
        << "the tallest bar is too tall";
  }
}

}  // namespace
