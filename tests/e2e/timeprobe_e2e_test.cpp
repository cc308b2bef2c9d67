// timeprobe end to end: the real binary in a pseudo terminal emulated by libvterm, in a
// fresh working directory per test. Colours on the emulated screen are ANSI indexes (PC
// 4 red shows as 1, PC 1 blue as 4, PC 8-15 as 8-15). Keys are typed only once the
// program shows the prompt that reads them, so that the terminal driver never echoes
// them itself. One test runs a real pass and so takes the pass's full pause, 18.4 s.
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_mode.h"
#include "tests/support/timeprobe_dialogue.h"
#include "tests/support/warped_clock.h"

namespace {

using namespace std::chrono_literals;

const std::string program = TIMEPROBE_PATH;
constexpr std::string_view closing_line = "                            End of the process!";

class TimeprobeE2e : public testing::Test {
 protected:
  std::function<bool()> row_starts_with(int y, std::string_view text) {
    return [this, y, text] { return pty_->screen().row_text(y).rfind(text, 0) == 0; };
  }

  // Starts the program and answers the four prompts, each once it is shown.
  void enter_dialogue(const std::vector<std::string>& answers) {
    pty_ = std::make_unique<Pty>(program, directory_);
    ASSERT_TRUE(answer_dialogue(*pty_, answers));
  }

  std::string file(const std::string& name) const {
    std::ifstream in(directory_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  const ScratchDirectory scratch_{"timeprobe_e2e"};
  const std::filesystem::path& directory_ = scratch_.path();
  std::unique_ptr<Pty> pty_;
};

TEST_F(TimeprobeE2e, DialogueWithNoPassEndsWithStatusZero) {
  enter_dialogue({"5", "3", "127", "8"});
  const VtermScreen& screen = pty_->screen();
  struct Row {
    int y;
    std::string text;
    int fg;
  };
  const Row rows[] = {
      {1, std::string(35, ' ') + "timeprobe", 15},
      {2, "           (Heap of research and data space-time intervention finder)", 7},
      {4, "Drawings from (0) ?: 5", 7},
      {5, "Drawing to (65535) ?: 3", 7},
      {6, "Left Shift Factor Number (127) [-] ?: 127", 7},
      {7, "Right Shift Factor Number (127) [+] ?: 8", 7},
      {9, "Help for shapes:", 7},
      {11, "Black or zero events: \u2591", 8},
      {12, "White or lighting events: \u258C", 15},
      {13, "Red or positive events: \u2593", 1},
      {14, "Green or neutrality or natural events: \u2588", 2},
      {15, "Blue or negative events: \u2592", 4},
      {17, "           ATTENTION! Your disk drive, and other different numerical", 15},
      {22, "                     special knowledge and informations.", 15},
      {24, std::string(timeprobe_notice_prompt), 7},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(screen.row_text(row.y), row.text) << "row " << row.y;
    // The last character of the row carries the row's colour (the mark, for the legend).
    int x = 80;
    while (x > 1 && screen.cell(x, row.y).ch == U' ') --x;
    EXPECT_EQ(screen.cell(x, row.y).fg, row.fg) << "row " << row.y;
  }
  EXPECT_EQ(screen.row_text(25), "");
  // No pass and no closing screen: the Enter that leaves the notice is the one closing read.
  pty_->type("\r");
  EXPECT_EQ(pty_->wait_exit(), 0) << pty_->screen_dump();
  EXPECT_EQ(file("Inputval.lst"),
            "Current Drawings From (0) ?: 5\r\n"
            "Current Drawings To (65535) ?: 3\r\n"
            "Current Left Shift Factor Number (127) [-] ?: 127\r\n"
            "Current Right Shift Factor Number (127) [+] ?: 8\r\n");
  EXPECT_EQ(pty_->screen().row_text(1), "During the exploration...");
  EXPECT_TRUE(same_terminal_mode(pty_->initial_mode(), pty_->current_mode()));
}

// The numbers given as options on a terminal: the prompts show them, the legend still
// waits for its key and the closing read for its Enter. A range of no pass says so on row
// 26 and on standard error: at once where that is a pipe, and only once the terminal is
// restored where it is the terminal itself, under the screen's text.
TEST_F(TimeprobeE2e, ARangeOfNoPassGivenAsOptionsIsSaidOnRow26AndStandardError) {
  const std::vector<std::string> arguments = {"--from", "5", "--to", "3", "--left", "0",
                                              "--right", "0"};
  const std::string note =
      "timeprobe: no pass planned: the last drawing comes before the first (3 is before 5)";
  for (const ErrorOutput error : {ErrorOutput::apart, ErrorOutput::terminal}) {
    SCOPED_TRACE(error == ErrorOutput::apart ? "apart" : "on the terminal");
    pty_ = std::make_unique<Pty>(program, directory_.string(), PtySize{80, 26}, arguments, error);
    ASSERT_TRUE(pty_->wait_for(row_starts_with(24, timeprobe_notice_prompt)))
        << pty_->screen_dump();
    EXPECT_EQ(pty_->screen().row_text(4), "Drawings from (0) ?: 5");
    EXPECT_EQ(pty_->screen().row_text(7), "Right Shift Factor Number (127) [+] ?: 0");
    pty_->type("k");
    // The key that left the legend is the first of the closing read's line, whose echo
    // comes after the row 26 line.
    ASSERT_TRUE(pty_->wait_for([this] {
      return pty_->screen().row_text(26) ==
                 "no pass planned: the last drawing comes before the first" &&
             pty_->screen().row_text(1) == "During the exploration...k";
    })) << pty_->screen_dump();
    if (error == ErrorOutput::apart) {
      ASSERT_TRUE(pty_->wait_for([&] { return pty_->error_output() == note + "\n"; }))
          << pty_->error_output();
    }
    pty_->type("\r");
    EXPECT_EQ(pty_->wait_exit(), 0) << pty_->screen_dump();
    EXPECT_EQ(pty_->screen().row_text(26), "");
    EXPECT_EQ(pty_->screen().row_text(2), error == ErrorOutput::terminal ? note.substr(0, 80) : "");
    EXPECT_TRUE(same_terminal_mode(pty_->initial_mode(), pty_->current_mode()));
  }
}

// A plain start in a folder whose run was cut short (here by SIGTERM in its first pause)
// asks on the terminal before it touches anything: n keeps the run and ends with 66, y
// empties it and starts the dialogue.
TEST_F(TimeprobeE2e, AStartOverARunCutShortAsksOnTheTerminal) {
  enter_dialogue({"1", "2", "0", "0"});
  pty_->type("k");
  constexpr std::size_t one_pass_log = 41 + 41 + 47 + 51;
  ASSERT_TRUE(pty_->wait_for_state([this] {
    return file("bcounter.lst").size() == one_pass_log;
  })) << pty_->screen_dump();
  pty_->send_signal(SIGTERM);
  EXPECT_EQ(pty_->wait_exit(), 128 + SIGTERM);
  std::vector<std::string> before;
  for (const char* name : {"Inputval.lst", "bcounter.lst", "tdatheap.da0"})
    before.push_back(file(name));

  const auto asked = [this] {
    return pty_->screen().row_text(1) ==
               "This folder holds a run cut short: 1 of its 2 passes done." &&
           pty_->screen().row_text(3) == "Empty them and start a new run? (y/N)";
  };
  pty_ = std::make_unique<Pty>(program, directory_);
  ASSERT_TRUE(pty_->wait_for(asked)) << pty_->screen_dump();
  pty_->type("n");
  EXPECT_EQ(pty_->wait_exit(), 66) << pty_->screen_dump();
  EXPECT_EQ(pty_->screen().row_text(4), "Nothing was changed.");
  EXPECT_TRUE(same_terminal_mode(pty_->initial_mode(), pty_->current_mode()));
  std::size_t i = 0;
  for (const char* name : {"Inputval.lst", "bcounter.lst", "tdatheap.da0"})
    EXPECT_EQ(file(name), before[i++]) << name;

  pty_ = std::make_unique<Pty>(program, directory_);
  ASSERT_TRUE(pty_->wait_for(asked)) << pty_->screen_dump();
  pty_->type("y");
  ASSERT_TRUE(pty_->wait_for([this] {
    return pty_->screen().row_text(4) == "Drawings from (0) ?:" &&
           pty_->screen().row_text(1) == std::string(35, ' ') + "timeprobe";
  })) << pty_->screen_dump();
  EXPECT_EQ(file("bcounter.lst"), "");
  pty_->type("\x03");
  EXPECT_EQ(pty_->wait_exit(), 255);
}

// --start-or-resume without a terminal, as the service runs it, on a run cut short by
// SIGTERM after its first of two passes: other numbers are refused and change nothing;
// the run's own numbers go on with it from the second pass, with no dialogue, to its end.
// The second pass's pause goes by on a warped clock.
TEST_F(TimeprobeE2e, StartOrResumeGoesOnWithTheRunCutShort) {
  const std::vector<std::string> numbers = {"--from", "1", "--to", "2", "--left", "0", "--right",
                                            "0"};
  std::vector<std::string> arguments = numbers;
  arguments.insert(arguments.begin(), "--new");
  pty_ = std::make_unique<Pty>(program, directory_, PtySize{}, arguments);
  ASSERT_TRUE(pty_->wait_for(row_starts_with(24, timeprobe_notice_prompt))) << pty_->screen_dump();
  pty_->type("k");
  constexpr std::size_t one_pass_log = 41 + 41 + 47 + 51;
  ASSERT_TRUE(pty_->wait_for_state([this] { return file("bcounter.lst").size() == one_pass_log; }))
      << pty_->screen_dump();
  pty_->send_signal(SIGTERM);
  EXPECT_EQ(pty_->wait_exit(), 128 + SIGTERM);
  const std::string log = file("Inputval.lst");
  const std::string first_pass = file("tdatheap.da0");

  std::vector<std::string> other = {"--start-or-resume", "--from", "1", "--to", "3",
                                    "--left", "0", "--right", "0"};
  const PlainRun refused = run_without_terminal(program, directory_.string(), "",
                                                {.arguments = other});
  EXPECT_EQ(refused.status, 67) << refused.error;
  EXPECT_EQ(file("bcounter.lst").size(), one_pass_log);

  arguments = numbers;
  arguments.insert(arguments.begin(), "--start-or-resume");
  WarpedClock clock;
  clock.let_pause_go();  // the second pass's pause, when it comes
  const PlainRun resumed = run_without_terminal(
      program, directory_.string(), "", {.arguments = arguments, .environment = clock.environment()});
  EXPECT_EQ(resumed.status, 0) << resumed.error;
  EXPECT_EQ(resumed.error, "");
  EXPECT_EQ(resumed.output.find("Drawings"), std::string::npos) << resumed.output;
  EXPECT_NE(resumed.output.find("End of the process!"), std::string::npos) << resumed.output;
  EXPECT_EQ(file("bcounter.lst").size(), 2 * one_pass_log);
  EXPECT_EQ(file("tdatheap.da0").substr(0, 4), first_pass);
  EXPECT_EQ(file("tdatheap.da0").size(), 8u);
  EXPECT_EQ(file("Inputval.lst"), log);
}

TEST_F(TimeprobeE2e, BreakWhileTheNoticeWaitsEndsWith255) {
  enter_dialogue({"1", "2", "0", "0"});
  pty_->type("\x03");
  EXPECT_EQ(pty_->wait_exit(), 255) << pty_->screen_dump();
  EXPECT_NE(pty_->output().find("^C"), std::string::npos);
  EXPECT_TRUE(same_terminal_mode(pty_->initial_mode(), pty_->current_mode()));
  EXPECT_EQ(file("bcounter.lst"), "");
}

struct ClassLook {
  const char* list;
  char32_t glyph;
  int fg;
};

constexpr ClassLook class_looks[] = {{"BlackEvn.lst", U'\u2591', 8},
                                     {"BlueEvn.lst", U'\u2592', 4},
                                     {"RedEvn.lst", U'\u2593', 1},
                                     {"GreenEvn.lst", U'\u2588', 2},
                                     {"WhiteEvn.lst", U'\u258C', 15}};

// The pass's list record, once it is whole: the class it went to and its text. Nothing
// while no list file holds a complete record yet.
struct PassRecord {
  const ClassLook* look = nullptr;
  std::string text;
  int x = 0;
  int y = 0;
};

TEST_F(TimeprobeE2e, OneRealPass) {
  enter_dialogue({"0", "0", "0", "0"});
  pty_->type("\r");
  // The record is whole once its thirteenth line ("Current time values: ...") has its
  // line end; only then are its coordinates final. Hundredths 1 writes two records, and
  // the cursor stands after the second: the last record is the one to read.
  PassRecord record;
  const auto record_complete = [&] {
    for (const ClassLook& candidate : class_looks) {
      const std::string text = file(candidate.list);
      const std::size_t last = text.rfind("Current time values: ");
      if (last == std::string::npos || text.find("\r\n", last) == std::string::npos) continue;
      const std::size_t line5 = text.rfind("Coord Where X: ");
      if (line5 == std::string::npos || line5 > last) continue;
      record.look = &candidate;
      record.text = text;
      return std::sscanf(text.c_str() + line5, "Coord Where X: %d...Coord Where Y: %d", &record.x,
                         &record.y) == 2;
    }
    return false;
  };
  // The screen shows the pass once the mark is in the cell before the cursor the record
  // names and the cursor stands there: the mark and the cursor move may reach the
  // terminal in separate frames, so both are waited for.
  const auto screen_shows_record = [&] {
    if (!record_complete()) return false;
    if (pty_->screen().row_text(1).rfind("During the exploration...", 0) != 0) return false;
    const int mark_x = record.x == 1 ? 80 : record.x - 1;
    const int mark_y = record.x == 1 ? record.y - 1 : record.y;
    const VtCell cell = pty_->screen().cell(mark_x, mark_y);
    return cell.ch == record.look->glyph && pty_->screen().cursor_column() == record.x &&
           pty_->screen().cursor_row() == record.y;
  };
  ASSERT_TRUE(pty_->wait_for_state(screen_shows_record)) << pty_->screen_dump() << record.text;
  int list_files_with_records = 0;
  for (const ClassLook& candidate : class_looks)
    if (!file(candidate.list).empty()) ++list_files_with_records;
  EXPECT_EQ(list_files_with_records, 1) << "a pass writes to one list file";
  const int mark_x = record.x == 1 ? 80 : record.x - 1;
  const int mark_y = record.x == 1 ? record.y - 1 : record.y;
  EXPECT_EQ(pty_->screen().cell(mark_x, mark_y).fg, record.look->fg);

  // Both closing rows are written in one frame, but a read can split it: wait for both.
  const std::string press_enter =
      "       Press \"ENTER\" key to exit and view your research informations...";
  ASSERT_TRUE(pty_->wait_for(
      [&] {
        return row_starts_with(1, closing_line)() && pty_->screen().row_text(2) == press_enter;
      },
      25s))
      << pty_->screen_dump();
  for (const char* four : {"tdatheap.da0", "tdatheap.da1", "tdatheap.da4", "tdatheap.da5",
                           "tdatheap.da6", "tdatmxdh.dat"})
    EXPECT_EQ(std::filesystem::file_size(directory_ / four), 4u) << four;
  EXPECT_LE(std::filesystem::file_size(directory_ / "tdatheap.da3"), 4u);
  const std::string log = file("bcounter.lst");
  EXPECT_EQ(log.rfind("Counter progress value in decimal: ...0\r\n"
                      "Counter progress value in hexa: ...   0\r\n",
                      0),
            0u)
      << log;
  EXPECT_EQ(log.size(), 41u + 41u + 47u + 51u);
  // The Enter that left the notice satisfied the first closing read; this one ends the run.
  pty_->type("\r");
  EXPECT_EQ(pty_->wait_exit(), 0) << pty_->screen_dump();
  EXPECT_TRUE(same_terminal_mode(pty_->initial_mode(), pty_->current_mode()));
}

}  // namespace
