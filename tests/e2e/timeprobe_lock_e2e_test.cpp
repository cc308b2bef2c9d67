// One run per folder, --resume and the progress line, with the real binary: a live run in
// a pseudo terminal of 80x26, a second start in its folder without a terminal. The
// progress line on row 26 is what the tests wait for: it comes once the pass's files are
// whole, before its pause. The run that goes on to its end does so on a warped clock,
// which the test lets past the pause once the second starts are done.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/timeprobe_dialogue.h"
#include "tests/support/warped_clock.h"

namespace {

const std::string program = TIMEPROBE_PATH;
constexpr PtySize tall{80, 26};

class TimeprobeLockE2e : public testing::Test {
 protected:
  std::function<bool()> row_starts_with(int y, std::string_view text) {
    return [this, y, text] { return pty_->screen().row_text(y).rfind(text, 0) == 0; };
  }

  // Starts a run of first..last on 80x26 and leaves the notice with Enter.
  void start_run(const std::string& first, const std::string& last,
                 const EnvironmentChanges& environment = {}) {
    pty_ = std::make_unique<Pty>(program, directory_, tall, std::vector<std::string>{},
                                 ErrorOutput::terminal, environment);
    ASSERT_TRUE(answer_dialogue(*pty_, {first, last, "0", "0"}));
    pty_->type("\r");
  }

  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(directory_)) {
      std::ifstream in(entry.path(), std::ios::binary);
      all[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in),
                                               std::istreambuf_iterator<char>()};
    }
    return all;
  }

  const ScratchDirectory scratch_{"timeprobe_lock_e2e"};
  const std::filesystem::path& directory_ = scratch_.path();
  std::unique_ptr<Pty> pty_;
};

TEST_F(TimeprobeLockE2e, ASecondStartInALiveRunsFolderIsRefusedAndTheRunGoesOn) {
  WarpedClock clock;
  start_run("1", "1", clock.environment());
  ASSERT_TRUE(pty_->wait_for(row_starts_with(26, "pass 1 of 1  all passes done  end ")))
      << pty_->screen_dump();
  const auto before = files();
  ASSERT_EQ(before.size(), 15u);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--resume"}}) {
    const PlainRun second = run_without_terminal(program, directory_, "1\n1\n0\n0\n", {arguments});
    EXPECT_EQ(second.status, 75);
    EXPECT_EQ(second.error, "timeprobe: another run is going on in this folder\n");
    EXPECT_EQ(second.output, "");
    EXPECT_EQ(files(), before);
  }
  // The first run ends as any run: its closing screen after the pause, two reads, status 0,
  // its files those of one whole pass, and the progress line gone.
  clock.let_pause_go();
  ASSERT_TRUE(
      pty_->wait_for(row_starts_with(1, "                            End of the process!")))
      << pty_->screen_dump();
  pty_->type("\r");
  EXPECT_EQ(pty_->wait_exit(), 0) << pty_->screen_dump();
  EXPECT_EQ(pty_->screen().row_text(26), "");
  const auto after = files();
  EXPECT_EQ(after.at("tdatheap.da0").size(), 4u);
  EXPECT_EQ(after.at("bcounter.lst"), before.at("bcounter.lst"));
  EXPECT_EQ(after.at("Inputval.lst"), before.at("Inputval.lst"));
}

// A run ended by SIGTERM in its first pause goes on with --resume: the screen its pass
// left, no dialogue, the second pass at once, the line counting on; SIGTERM ends it too,
// and its line goes with the terminal's restore on that path.
TEST_F(TimeprobeLockE2e, ARunEndedBySigtermGoesOnWithResume) {
  start_run("5", "7");
  ASSERT_TRUE(pty_->wait_for(row_starts_with(26, "pass 1 of 3  next pass ")))
      << pty_->screen_dump();
  std::vector<char32_t> cut_screen;
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) cut_screen.push_back(pty_->screen().cell(x, y).ch);
  pty_->send_signal(SIGTERM);
  EXPECT_EQ(pty_->wait_exit(), 128 + SIGTERM);
  EXPECT_EQ(pty_->screen().row_text(26), "");
  const auto cut = files();
  ASSERT_EQ(cut.at("tdatheap.da0").size(), 4u);

  pty_ = std::make_unique<Pty>(program, directory_, tall, std::vector<std::string>{"--resume"});
  ASSERT_TRUE(pty_->wait_for(row_starts_with(26, "pass 2 of 3  next pass ")))
      << pty_->screen_dump();
  // The screen the first pass left, but for the marks of the second (two at most), and
  // no dialogue: the marks land where the real clock puts them, on any row.
  int changed = 0;
  for (int y = 1; y <= 25; ++y) {
    for (int x = 1; x <= 80; ++x)
      if (pty_->screen().cell(x, y).ch !=
          cut_screen[static_cast<std::size_t>((y - 1) * 80 + x - 1)])
        ++changed;
    EXPECT_EQ(pty_->screen().row_text(y).find("?:"), std::string::npos) << y;
  }
  EXPECT_LE(changed, 2) << pty_->screen_dump();
  const auto resumed = files();
  EXPECT_EQ(resumed.at("tdatheap.da0").size(), 8u);
  EXPECT_EQ(resumed.at("Inputval.lst"), cut.at("Inputval.lst"));
  EXPECT_EQ(resumed.at("bcounter.lst").rfind(cut.at("bcounter.lst"), 0), 0u);
  pty_->send_signal(SIGTERM);
  EXPECT_EQ(pty_->wait_exit(), 128 + SIGTERM);
  EXPECT_EQ(pty_->screen().row_text(26), "");
}

TEST_F(TimeprobeLockE2e, ResumeRefusesAFolderWithNoRunInOneLine) {
  const PlainRun r = run_without_terminal(program, directory_, "", {{"--resume"}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.error.rfind("timeprobe: cannot resume: no run to resume here: ", 0), 0u) << r.error;
  EXPECT_EQ(r.error.find('\n'), r.error.size() - 1);
  EXPECT_TRUE(std::filesystem::is_empty(directory_));
}

}  // namespace
