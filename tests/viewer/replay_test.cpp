// The replay draws through the console itself. In-process, on a memory terminal, its
// final screen is compared cell by cell with the screen timeprobe showed; in a real
// pseudo terminal, the whole program runs with its keys: a key jumps to the final
// screen, the next shows the summary, the next ends; q ends at once; Ctrl-C ends with 255.
#include "viewer/replay.h"
#include "console/program/program.h"
#include "console/text_console/console.h"
#include "tests/support/pty_harness.h"
#include "tests/viewer/viewer_fixture.h"

namespace {

// Keeps the screen as it is whenever the program reads a key.
class KeySnapshotTerminal : public MemoryTerminal {
 public:
  int read_byte() override {
    if (console != nullptr) at_key.push_back(console->screen());
    return MemoryTerminal::read_byte();
  }
  std::vector<ScreenModel> at_key;
  const Console* console = nullptr;  // the console that reads here
};

using ReplayTest = ViewerRunTest;

TEST_F(ReplayTest, FinalScreenIsTimeprobesLastScreenThenTheSummary) {
  ASSERT_EQ(make_run(-3, 20).status, 0);
  const RunDirectory run(".");
  const CheckResult result = check_run(run, nullptr);
  ASSERT_TRUE(result.consistent());
  KeySnapshotTerminal keys;
  keys.type(" xx");  // jump, leave the final screen, leave the summary
  ScriptedClock pauses;
  Console console({&keys, &pauses, [](std::string_view) {}});
  keys.console = &console;
  const int status = replay_run(console, run, result, 0);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(keys.at_key.size(), 3u);
  expect_same_screen(keys.at_key[1], screens.back());
  const ScreenModel& summary = keys.at_key[2];
  EXPECT_EQ(screen_row(summary, 1), "Run in .");
  bool verdict = false;
  for (int y = 1; y <= screen_rows; ++y)
    verdict = verdict || screen_row(summary, y) == "  Check: ok: 24 passes, 28 records";
  EXPECT_TRUE(verdict);
  EXPECT_EQ(default_replay_speed(24), 3u);
  EXPECT_EQ(default_replay_speed(65536), 6554u);
}

TEST_F(ReplayTest, ReplayInAPseudoTerminal) {
  ASSERT_EQ(make_run(-3, 20).status, 0);
  const ScreenModel last = screens.back();
  {
    Pty pty(VIEWER_PATH, directory_.string());
    ASSERT_TRUE(pty.wait_for([&] { return has_row_text(pty.screen(), "During the exploration"); }))
        << pty.screen_dump();
    pty.type(" ");
    ASSERT_TRUE(pty.wait_for([&] { return shows_screen(pty.screen(), last); }))
        << pty.screen_dump();
    pty.type("x");
    ASSERT_TRUE(pty.wait_for([&] {
      return has_row_text(pty.screen(), "Check: ok: 24 passes, 28 records");
    })) << pty.screen_dump();
    pty.type("x");
    EXPECT_EQ(pty.wait_exit(), 0);
  }
  {
    Pty pty(VIEWER_PATH, directory_.string());
    ASSERT_TRUE(pty.wait_for([&] { return has_row_text(pty.screen(), "During the exploration"); }));
    pty.type("q");
    EXPECT_EQ(pty.wait_exit(), 0);
  }
  {
    Pty pty(VIEWER_PATH, directory_.string());
    ASSERT_TRUE(pty.wait_for([&] { return has_row_text(pty.screen(), "During the exploration"); }));
    pty.type(" ");
    ASSERT_TRUE(pty.wait_for([&] { return shows_screen(pty.screen(), last); }));
    pty.type("\x03");
    EXPECT_EQ(pty.wait_exit(), 255);
  }
}

TEST_F(ReplayTest, WithoutATerminalTheDefaultIsTheSummary) {
  ASSERT_EQ(make_run(1, 2).status, 0);
  const PlainRun plain = run_without_terminal(VIEWER_PATH, directory_.string(), "");
  EXPECT_EQ(plain.status, 0);
  EXPECT_NE(plain.output.find("Check: ok: 2 passes, 2 records"), std::string::npos) << plain.output;
}

}  // namespace
