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
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_mode.h"

namespace {

using namespace std::chrono_literals;

const std::string program = TIMEPROBE_PATH;
constexpr std::string_view waiting_prompt = "Press any key continue to research...";
constexpr std::string_view closing_line = "                            End of the process!";

class TimeprobeE2e : public testing::Test {
 protected:
  std::function<bool()> row_starts_with(int y, std::string_view text) {
    return [this, y, text] { return pty_->screen().row_text(y).rfind(text, 0) == 0; };
  }

  // Starts the program and answers the four prompts, each once it is shown.
  void enter_dialogue(const std::vector<std::string>& answers) {
    pty_ = std::make_unique<Pty>(program, directory_);
    for (std::size_t i = 0; i < answers.size(); ++i) {
      const int row = 4 + static_cast<int>(i);
      ASSERT_TRUE(pty_->wait_for([this, row] {
        const std::string text = pty_->screen().row_text(row);
        return text.size() >= 2 && text.compare(text.size() - 2, 2, "?:") == 0 &&
               pty_->screen().cursor_row() == row;
      })) << pty_->screen_dump();
      pty_->type(answers[i] + "\r");
    }
    ASSERT_TRUE(pty_->wait_for(row_starts_with(24, waiting_prompt))) << pty_->screen_dump();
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
      {24, std::string(waiting_prompt), 7},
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

bool is_mark(char32_t ch) {
  for (const ClassLook& look : class_looks)
    if (look.glyph == ch) return true;
  return false;
}

TEST_F(TimeprobeE2e, OneRealPass) {
  enter_dialogue({"0", "0", "0", "0"});
  pty_->type("\r");
  // The legend shows every glyph too: a mark counts once the exploration line is up.
  ASSERT_TRUE(pty_->wait_for([this] {
    if (pty_->screen().row_text(1).rfind("During the exploration...", 0) != 0) return false;
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x)
        if (is_mark(pty_->screen().cell(x, y).ch)) return true;
    return false;
  })) << pty_->screen_dump();
  // The record is written right after the mark is shown; the pause gives it ample time.
  std::this_thread::sleep_for(500ms);
  const ClassLook* look = nullptr;
  std::string record;
  for (const ClassLook& candidate : class_looks) {
    const std::string text = file(candidate.list);
    if (text.empty()) continue;
    EXPECT_EQ(look, nullptr) << "a second list file has records: " << candidate.list;
    look = &candidate;
    record = text;
  }
  ASSERT_NE(look, nullptr);
  int x = 0;
  int y = 0;
  const std::size_t line5 = record.find("Coord Where X: ");
  ASSERT_NE(line5, std::string::npos);
  ASSERT_EQ(std::sscanf(record.c_str() + line5, "Coord Where X: %d...Coord Where Y: %d", &x, &y),
            2);
  // The record names the cell after the (last) mark; the mark is just before it.
  const int mark_x = x == 1 ? 80 : x - 1;
  const int mark_y = x == 1 ? y - 1 : y;
  const VtCell cell = pty_->screen().cell(mark_x, mark_y);
  EXPECT_EQ(cell.ch, look->glyph) << pty_->screen_dump();
  EXPECT_EQ(cell.fg, look->fg);
  EXPECT_EQ(pty_->screen().cursor_column(), x);
  EXPECT_EQ(pty_->screen().cursor_row(), y);

  ASSERT_TRUE(pty_->wait_for(row_starts_with(1, closing_line), 25s)) << pty_->screen_dump();
  EXPECT_EQ(pty_->screen().row_text(2),
            "       Press \"ENTER\" key to exit and view your research informations...");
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
