// What the viewer writes is safe whatever a run holds: a text it quotes from a file, a
// path or an argument never reaches a terminal as a control sequence, the SVG stays
// well-formed for every byte on the screen, and no output ever lands on one of the
// run's own files, however it was opened.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "console/base/printable_text.h"
#include "run_format/model/output_files.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/options.h"
#include "viewer/svg_export.h"
#include "viewer/view_modes.h"

namespace {

const std::string terminal_attack = "\x1b]0;PWNED\a\x1b[2J";
const std::string attack_shown = "\\x1b]0;PWNED\\x07\\x1b[2J";

std::string text_of(std::FILE* f) {
  std::string text;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
  return text;
}

struct ModeRun {
  int status;
  std::string out;
  std::string err;
};

ModeRun run_mode(const ViewOptions& options) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = run_view(options, out, err);
  ModeRun r{status, text_of(out), text_of(err)};
  std::fclose(out);
  std::fclose(err);
  return r;
}

// No C0 control but the line end, no DEL, and only well-formed UTF-8 with no C1 control:
// what printable_text leaves alone (a backslash aside, which it doubles).
bool terminal_safe(std::string text) {
  std::erase(text, '\\');
  std::erase(text, '\n');
  return printable_text(text) == text;
}

TEST(PrintableText, ControlBytesAndBrokenUtf8AreEscapedTheRestKept) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain text 0-9", "plain text 0-9"},
      {terminal_attack, attack_shown},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7f", "del\\x7f"},
      {"back\\slash", "back\\\\slash"},
      {"L\xc3\xa4ufe \xe2\x94\x80 \xf0\x9f\x99\x82", "L\xc3\xa4ufe \xe2\x94\x80 \xf0\x9f\x99\x82"},
      {"c1 \xc2\x9b"
       "2J",
       "c1 \\xc2\\x9b2J"},
      {"lone \x9b"
       "2J",
       "lone \\x9b2J"},
      {"cut \xe2\x94", "cut \\xe2\\x94"},
      {"overlong \xc0\xaf", "overlong \\xc0\\xaf"},
      {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(printable_text(c.in), c.out) << c.out;
}

using OutputSafetyTest = ViewerRunTest;

TEST_F(OutputSafetyTest, QuotedFileTextsAndPathsAreEscaped) {
  ASSERT_EQ(make_run(-3, 20).status, 0);
  save_run();
  // A line appended to a list file, quoted by --check and by the summary.
  write_file("BlackEvn.lst", file("BlackEvn.lst") + terminal_attack + "\r\n");
  for (ViewMode mode : {ViewMode::Check, ViewMode::Summary}) {
    const ModeRun r = run_mode({mode, ".", "", 0});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(terminal_safe(r.out)) << r.out;
    EXPECT_NE(r.out.find(mode == ViewMode::Check ? attack_shown : "\\x1b]0;PWNE"),
              std::string::npos)
        << r.out;
  }
  // And by the line of an export that stops before the difference.
  const ModeRun salvaged = run_mode({ViewMode::Csv, ".", "-", 0});
  EXPECT_EQ(salvaged.status, 1);
  EXPECT_TRUE(terminal_safe(salvaged.err)) << salvaged.err;
  EXPECT_NE(salvaged.err.find(attack_shown), std::string::npos) << salvaged.err;
  // The input log's text, quoted on standard error.
  restore_run();
  write_file("Inputval.lst", "Current Drawings From (0) ?: 1" + terminal_attack + "\r\n");
  const ModeRun log = run_mode({ViewMode::Check, ".", "", 0});
  EXPECT_EQ(log.status, 2);
  EXPECT_TRUE(terminal_safe(log.err)) << log.err;
  EXPECT_NE(log.err.find(attack_shown), std::string::npos) << log.err;
  // A folder named with an escape sequence, in every mode's text.
  restore_run();
  const std::string folder = "run" + terminal_attack;
  std::filesystem::create_directory_symlink(".", folder);
  for (ViewMode mode : {ViewMode::Summary, ViewMode::Check, ViewMode::Csv, ViewMode::Svg}) {
    const ModeRun r = run_mode({mode, folder, "-", 0});
    EXPECT_EQ(r.status, 0) << r.err;
    if (mode == ViewMode::Summary) {
      EXPECT_NE(r.out.find("Run in run" + attack_shown), std::string::npos) << r.out;
    }
    EXPECT_TRUE(terminal_safe(r.out)) << r.out;
  }
  const ModeRun missing = run_mode({ViewMode::Check, folder + "/gone", "", 0});
  EXPECT_EQ(missing.status, 2);
  EXPECT_TRUE(terminal_safe(missing.err)) << missing.err;
  // And an argument quoted in a refusal.
  const std::vector<const char*> arguments = {"--check", folder.c_str(), folder.c_str()};
  const ParsedOptions parsed = parse_view_options(arguments);
  EXPECT_FALSE(parsed.run);
  EXPECT_TRUE(terminal_safe(parsed.err)) << parsed.err;
}

// Every byte the screen can hold (all but the four the console acts on) in the SVG: the
// document holds no control byte, only whole UTF-8, and no markup character unescaped
// inside a text element.
TEST(SvgExportSafety, EveryScreenByteKeepsTheDocumentWellFormed) {
  ScreenModel screen;
  for (int b = 0; b < 256; ++b)
    if (b != '\r' && b != '\n' && b != '\b' && b != '\a') screen.put(static_cast<uint8_t>(b));
  const std::string svg = screen_svg(screen);
  EXPECT_TRUE(terminal_safe(svg));
  int texts = 0;
  for (std::size_t at = svg.find("<text "); at != std::string::npos;
       at = svg.find("<text ", at + 1)) {
    const std::size_t open_end = svg.find('>', at) + 1;
    const std::size_t close = svg.find("</text>", open_end);
    ASSERT_NE(close, std::string::npos);
    const std::string content = svg.substr(open_end, close - open_end);
    EXPECT_EQ(content.find('<'), std::string::npos) << content;
    for (std::size_t amp = content.find('&'); amp != std::string::npos;
         amp = content.find('&', amp + 1)) {
      const std::string entity = content.substr(amp, content.find(';', amp) - amp + 1);
      EXPECT_TRUE(entity == "&amp;" || entity == "&lt;" || entity == "&gt;") << entity;
    }
    ++texts;
  }
  EXPECT_GT(texts, 200);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

// `timeprobe-view --csv - run >> run/bcounter.lst` and its like: the output is refused on
// the descriptor it has, and the file stays as it was.
TEST_F(OutputSafetyTest, OutputOntoARunFileIsRefusedOnItsDescriptor) {
  ASSERT_EQ(make_run(-3, 20).status, 0);
  for (ViewMode mode : {ViewMode::Check, ViewMode::Summary, ViewMode::Csv, ViewMode::Svg}) {
    for (std::string_view name :
         {std::string_view("bcounter.lst"), std::string_view("tdatheap.da0"),
          std::string_view("Inputval.lst")}) {
      SCOPED_TRACE(std::string(name) + " mode " + std::to_string(static_cast<int>(mode)));
      const std::string before = file(std::string(name));
      std::FILE* out = std::fopen(std::string(name).c_str(), "a");
      ASSERT_NE(out, nullptr);
      std::FILE* err = std::tmpfile();
      const int status = run_view({mode, directory_.string(), "-", 0}, out, err);
      std::fclose(out);
      const std::string message = text_of(err);
      std::fclose(err);
      EXPECT_EQ(status, 2);
      EXPECT_EQ(message, "timeprobe-view: standard output is the run's own " + std::string(name) +
                             "; the viewer never writes a run's files\n");
      EXPECT_EQ(file(std::string(name)), before);
    }
  }
  // Standard error on a run file: refused with nothing written, not even the refusal.
  const std::string before = file("RedEvn.lst");
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::fopen("RedEvn.lst", "a");
  EXPECT_EQ(run_view({ViewMode::Check, ".", "", 0}, out, err), 2);
  std::fclose(err);
  EXPECT_EQ(text_of(out), "");
  std::fclose(out);
  EXPECT_EQ(file("RedEvn.lst"), before);
  // An export's file by another name for a run file (a hard link) is refused uncut.
  ASSERT_EQ(::link("tdatheap.da4", "other-name"), 0);
  const std::string bytes = file("tdatheap.da4");
  const ModeRun linked = run_mode({ViewMode::Csv, ".", "other-name", 0});
  EXPECT_EQ(linked.status, 2);
  EXPECT_NE(linked.err.find("other-name: is the run's own tdatheap.da4"), std::string::npos)
      << linked.err;
  EXPECT_EQ(file("tdatheap.da4"), bytes);
  // An export over an ordinary file still replaces what it held.
  write_file("out.csv", std::string(100000, 'x'));
  EXPECT_EQ(run_mode({ViewMode::Csv, ".", "out.csv", 0}).status, 0);
  EXPECT_EQ(file("out.csv").rfind("pass,counter,", 0), 0u);
  EXPECT_LT(file("out.csv").size(), 100000u);
}

}  // namespace
