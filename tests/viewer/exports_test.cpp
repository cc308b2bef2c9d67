// What the viewer makes of a run for people and other programs: the CSV rows against the
// records timeprobe wrote, the SVG as a real renderer draws it, the summary, and the
// refusals of what is not a readable run (status 2 with a message, never a crash).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "console/screen/pc_palette.h"
#include "console/terminal/break_request.h"
#include "docs/help_texts.h"
#include "tests/support/scratch_directory.h"
#include "tests/viewer/png_pixels.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/csv_export.h"
#include "viewer/options.h"
#include "viewer/run_report.h"
#include "viewer/svg_export.h"

namespace {

std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  for (std::string part; std::getline(in, part, at);) parts.push_back(part);
  return parts;
}

using ExportTest = ViewerRunTest;

// Every CSV row names the class file and cursor position of the next record in that
// file, so the rows and the records agree one for one.
TEST_F(ExportTest, CsvRowsMatchTheRecordsTimeprobeWrote) {
  ASSERT_EQ(make_run(-3, 20).status, 0);
  const ModeRun csv = run_mode({ViewMode::Csv, ".", "-", 0});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::vector<std::string> rows = split(csv.out, '\n');
  ASSERT_EQ(rows.size(), 1u + 28u);
  EXPECT_EQ(rows[0],
            "pass,counter,class,hundredths,time,mark_column,mark_row,cursor_column,cursor_row");
  EXPECT_EQ(rows[1], "1,-3,Green,27,00:00:43.27,78,25,79,25");
  std::map<std::string, std::size_t> taken;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> f = split(rows[i], ',');
    ASSERT_EQ(f.size(), 9u) << rows[i];
    const std::vector<std::string> lines = split(file(f[2] + "Evn.lst"), '\n');
    const std::size_t record = taken[f[2]]++;
    ASSERT_LT(13 * record + 4, lines.size()) << rows[i];
    EXPECT_EQ(lines[13 * record + 4], "Coord Where X: " + f[7] + "...Coord Where Y: " + f[8] + "\r")
        << rows[i];
    EXPECT_EQ(lines[13 * record],
              "...Evnts num: " + f[3] + "...Counter: " + f[1] +
                  "...Difference [+]: " + std::to_string(std::stoi(f[3]) - std::stoi(f[1])) + "\r");
  }
}

Rgb rgb_of(uint8_t pc) { return rgb_from_hex(pc_rgb(pc)); }

// The SVG is drawn by rsvg-convert and read back with libpng.
class RenderedSvg {
 public:
  explicit RenderedSvg(const std::string& svg_path) {
    const std::string png_path = svg_path + ".png";
    const std::string command = "rsvg-convert -o '" + png_path + "' '" + svg_path + "'";
    status_ = std::system(command.c_str());
    if (status_ == 0) pixels_ = PngPixels(png_path);
  }
  bool ok() const { return status_ == 0 && pixels_.ok(); }
  int width() const { return pixels_.width(); }
  int height() const { return pixels_.height(); }
  Rgb at(int x, int y) const { return pixels_.at(x, y); }
  // Pixel (dx, dy) inside cell (cx, cy), 1-based cells.
  Rgb in_cell(int cx, int cy, int dx, int dy) const {
    return at((cx - 1) * svg_cell_width + dx, (cy - 1) * svg_cell_height + dy);
  }
  // How many pixels of the cell differ from `colour`.
  int not_of(int cx, int cy, Rgb colour) const {
    int n = 0;
    for (int dy = 0; dy < svg_cell_height; ++dy)
      for (int dx = 0; dx < svg_cell_width; ++dx) n += !(in_cell(cx, cy, dx, dy) == colour);
    return n;
  }

 private:
  int status_ = -1;
  PngPixels pixels_;
};

TEST(SvgExport, RendererDrawsBlocksAsShapesAndTextAsText) {
  ScreenModel screen;
  screen.set_text_colour(2);
  screen.move_cursor(10, 3);
  screen.put(0xDB);  // full block, green
  screen.set_text_colour(15);
  screen.put(0xDD);  // left half block, white
  screen.set_text_colour(1);
  screen.put(0xB0);
  screen.put(0xB1);
  screen.put(0xB2);  // the three shades, blue
  screen.set_text_colour(19);
  screen.move_cursor(1, 25);
  screen.put('W');  // text, blinking cyan
  const ScratchDirectory dir("viewer-svg");
  const std::string path = (dir.path() / "screen.svg").string();
  std::ofstream(path) << screen_svg(screen);
  const RenderedSvg image(path);
  ASSERT_TRUE(image.ok()) << "rsvg-convert could not draw " << path;
  EXPECT_EQ(image.width(), 80 * svg_cell_width);
  EXPECT_EQ(image.height(), 25 * svg_cell_height);
  const Rgb black = rgb_of(0);
  EXPECT_EQ(image.not_of(10, 3, rgb_of(2)), 0);
  // Left half white, right half black.
  EXPECT_EQ(image.in_cell(11, 3, 1, 8), rgb_of(15));
  EXPECT_EQ(image.in_cell(11, 3, svg_cell_width - 2, 8), black);
  // Shades cover a quarter, a half and three quarters of the cell.
  const int cell = svg_cell_width * svg_cell_height;
  EXPECT_EQ(image.not_of(12, 3, black), cell / 4);
  EXPECT_EQ(image.not_of(13, 3, black), cell / 2);
  EXPECT_EQ(image.not_of(14, 3, black), 3 * cell / 4);
  EXPECT_EQ(image.in_cell(12, 3, 0, 0), rgb_of(1));
  EXPECT_EQ(image.in_cell(12, 3, 1, 1), black);
  // A letter leaves some pixels lit in its colour, and an empty cell is all background.
  int lit = 0;
  for (int dy = 0; dy < svg_cell_height; ++dy)
    for (int dx = 0; dx < svg_cell_width; ++dx) lit += !(image.in_cell(1, 25, dx, dy) == black);
  EXPECT_GT(lit, 4);
  EXPECT_EQ(image.not_of(40, 12, black), 0);
}

TEST_F(ExportTest, SvgOfARunShowsItsFinalScreen) {
  ASSERT_EQ(make_run(-3, 20).status, 0);
  const ModeRun svg = run_mode({ViewMode::Svg, ".", "final.svg", 0});
  ASSERT_EQ(svg.status, 0) << svg.err;
  const RenderedSvg image((directory_ / "final.svg").string());
  ASSERT_TRUE(image.ok());
  // Every mark cell of timeprobe's last screen is lit in its class colour at the tile's
  // first pixel, the pixel every block glyph covers.
  const ScreenModel& shown = screens.back();
  int marks = 0;
  for (int y = 1; y <= screen_rows; ++y)
    for (int x = 1; x <= screen_columns; ++x) {
      const Cell& c = shown.cell(x, y);
      if (c.ch < 0xB0) continue;
      ++marks;
      EXPECT_EQ(image.in_cell(x, y, 0, 0), rgb_of(attr_foreground(c.attr))) << x << "," << y;
    }
  EXPECT_GT(marks, 10);
}

TEST_F(ExportTest, SummaryOfARunCutShort) {
  ASSERT_EQ(make_run(-3, 20,
                     [](std::size_t i) {
                       if (i == 4) request_break();
                     })
                .status,
            255);
  const ModeRun summary = run_mode({ViewMode::Summary, ".", "", 0});
  EXPECT_EQ(summary.status, 0) << summary.err;
  // Longer than the screen's 80 columns, and whole.
  const std::string end_line =
      "cut short after pass 4 (counter 0), the last complete pass (the break key, or a "
      "failure at the start of the next)\n";
  for (const std::string& piece :
       {std::string("Drawings from -3 to 20, left shift 0, right shift 1"),
        std::string("Passes done: 4 of 24 planned"), end_line,
        std::string("Time of day: first 00:00:43.27, last 00:00:00.01"),
        std::string("Black         2   40.0 %"), std::string("Blue          2   40.0 %"),
        std::string("Check: ok: 4 passes, 5 records")})
    EXPECT_NE(summary.out.find(piece), std::string::npos) << piece << "\n" << summary.out;
  const ModeRun check = run_mode({ViewMode::Check, ".", "", 0});
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out,
            "ok: 4 passes, 5 records\ncut short after pass 4 (counter 0), the last complete pass "
            "(the break key, or a failure at the start of the next)\n");
}

TEST_F(ExportTest, CheckPrintsDifferencesAndExportsStopBeforeTheFirst) {
  ASSERT_EQ(make_run(-3, 20).status, 0);
  std::string log = file("bcounter.lst");
  log[log.find("...FFFE")] = ',';  // the hexadecimal counter of pass 2
  write_file("bcounter.lst", log);
  const ModeRun check = run_mode({ViewMode::Check, ".", "", 0});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out,
            "bcounter.lst:6: expected \"Counter progress value in hexa: ...FFFE\", found "
            "\"Counter progress value in hexa: ,..FFFE\"\n1 difference\n");
  for (ViewMode mode : {ViewMode::Csv, ViewMode::Svg, ViewMode::Report}) {
    std::filesystem::remove("out.txt");
    const ModeRun salvaged = run_mode({mode, ".", "out.txt", 0});
    EXPECT_EQ(salvaged.status, 1);
    EXPECT_NE(salvaged.err.find("the run's files disagree (1 difference; the first: "
                                "bcounter.lst:6: "),
              std::string::npos)
        << salvaged.err;
    EXPECT_NE(salvaged.err.find("; shown: the 1 pass before the first difference, in pass 2; "),
              std::string::npos)
        << salvaged.err;
    EXPECT_TRUE(std::filesystem::exists("out.txt"));
  }
  // The report (the last one made) says in words where it stops.
  EXPECT_NE(file("out.txt").find("<span id=\"salvage\">shown: the 1 pass before the first "
                                 "difference, in pass 2</span>: this page stops before the "
                                 "difference"),
            std::string::npos);
  // Plain text keeps its whole lines: the difference the summary quotes is longer than
  // the screen's 80 columns, and none of it is lost.
  const ModeRun summary = run_mode({ViewMode::Summary, ".", "", 0});
  EXPECT_EQ(summary.status, 1);
  const std::string first =
      "    the first: bcounter.lst:6: expected \"Counter progress value in hexa: ...FFFE\", "
      "found \"Counter progress value in hexa: ,..FFFE\"\n";
  ASSERT_GT(first.size(), 81u);
  EXPECT_NE(summary.out.find(first), std::string::npos) << summary.out;
  // An export never writes over one of the run's files.
  write_file("bcounter.lst", file("bcounter.lst").replace(log.find(",..FFFE"), 1, "."));
  const std::string before = file("tdatheap.da4");
  const ModeRun over = run_mode({ViewMode::Svg, ".", "tdatheap.da4", 0});
  EXPECT_EQ(over.status, 2);
  EXPECT_EQ(file("tdatheap.da4"), before);
}

// One damage repeated down a file shows its first 20 differences and counts the rest; the
// limit is each file's own, so a second file's differences are all shown.
TEST_F(ExportTest, CheckShowsAtMostTwentyDifferencesPerFile) {
  ASSERT_EQ(make_run(1, 24).status, 0);
  std::string log = file("bcounter.lst");
  int spoiled = 0;
  const std::string counter = "Counter progress value in hexa: .";
  for (std::size_t at = log.find(counter); at != std::string::npos;
       at = log.find(counter, at + 1)) {
    log[at + counter.size() - 1] = ',';
    ++spoiled;
  }
  ASSERT_EQ(spoiled, 24);
  write_file("bcounter.lst", log);
  std::string bytes = file("tdatheap.da1");
  bytes[0] = static_cast<char>(bytes[0] ^ 0x40);
  write_file("tdatheap.da1", bytes);
  const ModeRun check = run_mode({ViewMode::Check, ".", "", 0});
  EXPECT_EQ(check.status, 1);
  std::istringstream lines(check.out);
  std::map<std::string, int> shown;
  std::vector<std::string> other;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && line.find(": expected ") != std::string::npos)
      ++shown[line.substr(0, colon)];
    else
      other.push_back(line);
  }
  EXPECT_EQ(shown["bcounter.lst"], 20) << check.out;
  EXPECT_EQ(shown["tdatheap.da1"], 1) << check.out;
  EXPECT_EQ(other, (std::vector<std::string>{"bcounter.lst: 4 more differences not shown",
                                             "25 differences"}))
      << check.out;
}

TEST_F(ExportTest, WhatIsNotAReadableRunGetsStatusTwoAndAMessage) {
  ASSERT_EQ(make_run(1, 3).status, 0);
  struct Case {
    const char* what;
    std::function<void()> spoil;
    const char* message;
  };
  const Case cases[] = {
      {"no input log", [] { std::filesystem::remove("Inputval.lst"); }, "Inputval.lst: missing"},
      {"a file missing", [] { std::filesystem::remove("tdatheap.da2"); }, "tdatheap.da2: missing"},
      {"a folder in a file's place",
       [] {
         std::filesystem::remove("RedEvn.lst");
         std::filesystem::create_directory("RedEvn.lst");
       },
       "RedEvn.lst: not a regular file"},
      {"a device in a file's place",
       [] {
         std::filesystem::remove("WhiteEvn.lst");
         std::filesystem::create_symlink("/dev/zero", "WhiteEvn.lst");
       },
       "WhiteEvn.lst: not a regular file"},
      {"a text file of gigabytes",
       [] { std::filesystem::resize_file("RedEvn.lst", uint64_t{3} << 30); },
       "RedEvn.lst: 3221225472 bytes, more than a run of 3 passes writes"},
      {"an input log of something else",
       [] { write_file("Inputval.lst", "Current Drawings From (0) ?: 1\r\nhello\r\n"); },
       "Inputval.lst:2: expected"},
  };
  save_run();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore_run();
    c.spoil();
    for (ViewMode mode : {ViewMode::Check, ViewMode::Summary, ViewMode::Csv}) {
      const ModeRun r = run_mode({mode, directory_.string(), "-", 0});
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "");
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
  }
  const ModeRun not_a_directory = run_mode({ViewMode::Check, "Inputval.lst", "", 0});
  EXPECT_EQ(not_a_directory.status, 2);
  EXPECT_NE(not_a_directory.err.find("not a directory"), std::string::npos);
  std::filesystem::create_directory("empty");
  const ModeRun empty = run_mode({ViewMode::Check, "empty", "", 0});
  EXPECT_EQ(empty.status, 2);
  EXPECT_EQ(empty.err,
            "timeprobe-view: empty/Inputval.lst: missing: not a complete run directory\n");
}

TEST(ViewOptionsTest, ModesFilesSpeedAndRefusals) {
  auto parse = [](std::initializer_list<const char*> args) {
    const std::vector<const char*> v(args);
    return parse_view_options(v);
  };
  const ParsedOptions csv = parse({"--csv", "out.csv", "runs/7"});
  ASSERT_TRUE(csv.run);
  EXPECT_EQ(csv.options.mode, ViewMode::Csv);
  EXPECT_EQ(csv.options.output, "out.csv");
  EXPECT_EQ(csv.options.directory, "runs/7");
  const ParsedOptions speed = parse({"--speed=50"});
  EXPECT_EQ(speed.options.speed, 50u);
  EXPECT_EQ(speed.options.mode, ViewMode::Replay);
  EXPECT_EQ(speed.options.directory, ".");
  const ParsedOptions version = parse({"-V"});
  EXPECT_FALSE(version.run);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("timeprobe-view ", 0), 0u);
  EXPECT_NE(parse({"--help"}).out.find("Usage: timeprobe-view [OPTIONS] [DIR]"), std::string::npos);
  EXPECT_NE(parse({"--help"}).out.find(VIEWER_EXIT_STATUS_HELP), std::string::npos);
  for (auto bad : std::vector<std::vector<const char*>>{{"--check", "--summary"},
                                                        {"--csv"},
                                                        {"--report"},
                                                        {"--svg", "a.svg", "--report", "b.html"},
                                                        {"--speed", "0"},
                                                        {"--speed", "fast"},
                                                        {"--frobnicate"},
                                                        {"a", "b"},
                                                        {"--check=yes"}}) {
    const ParsedOptions refused = parse_view_options(bad);
    EXPECT_FALSE(refused.run) << bad[0];
    EXPECT_EQ(refused.status, 2) << bad[0];
    EXPECT_NE(refused.err.find("Try 'timeprobe-view --help'"), std::string::npos) << refused.err;
  }
}

// The summary screen cuts a long line on a character's first byte: a folder name of
// two-byte characters that crosses column 80 loses the whole character, never half of
// it. As plain text the line stays whole.
TEST(SummaryLines, AScreenLineIsCutOnAWholeCharacter) {
  const CheckResult r;
  const std::string folder = std::string(72, 'a') + "\u00e9\u00e9\u00e9";  // "Run in " + 72 is 79
  EXPECT_EQ(summary_lines(r, PassTiming{}, folder, 80).front(), "Run in " + std::string(72, 'a'));
  EXPECT_EQ(summary_lines(r, PassTiming{}, folder).front(), "Run in " + folder);
}

}  // namespace
