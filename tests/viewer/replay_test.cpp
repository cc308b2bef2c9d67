// The replay draws through the console itself. In-process, on a memory terminal, its
// final screen is compared cell by cell with the screen timeprobe showed; in a real
// pseudo terminal, the whole program runs with its keys: a key jumps to the final
// screen, the next shows the summary, the next ends; q ends at once; Ctrl-C ends with 255.
#include "viewer/replay.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/program/program.h"
#include "console/text_console/console.h"
#include "tests/support/fresh_line_checks.h"
#include "tests/support/pty_harness.h"
#include "tests/support/terminal_mode.h"
#include "tests/support/vterm_screen.h"
#include "tests/viewer/viewer_fixture.h"

namespace {

using ReplayTest = ViewerRunTest;

bool same_cells(const ScreenModel& a, const ScreenModel& b) {
  for (int y = 1; y <= screen_rows; ++y)
    for (int x = 1; x <= screen_columns; ++x)
      if (!(a.cell(x, y) == b.cell(x, y))) return false;
  return true;
}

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
}

TEST(ReplaySchedule, PassesAreDueOnTheirOwnSecondOrFitTenSeconds) {
  using std::chrono::microseconds;
  struct Case {
    ReplayPace pace;
    uint32_t index;
    microseconds due;
  };
  const Case cases[] = {
      {pace_of_speed(1), 0, microseconds(0)},
      {pace_of_speed(1), 1, microseconds(1'000'000)},
      {pace_of_speed(1), 2, microseconds(2'000'000)},
      {pace_of_speed(4), 3, microseconds(750'000)},
      {pace_of_speed(3), 1, microseconds(333'333)},
      {default_replay_pace(1), 0, microseconds(0)},
      {default_replay_pace(3), 2, microseconds(2'000'000)},  // short runs: a pass a second
      {default_replay_pace(11), 10, microseconds(10'000'000)},
      {default_replay_pace(12), 11, microseconds(10'000'000)},  // longer ones: ten seconds
      {default_replay_pace(12), 1, microseconds(909'090)},
      {default_replay_pace(24), 23, microseconds(10'000'000)},
      {default_replay_pace(24), 12, microseconds(5'217'391)},
      {default_replay_pace(65536), 1, microseconds(152)},
      {default_replay_pace(65536), 65535, microseconds(10'000'000)},
      {default_replay_pace(UINT32_MAX), UINT32_MAX - 1, microseconds(10'000'000)},
      {pace_of_speed(UINT32_MAX), UINT32_MAX - 1, microseconds(999'999)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pass_due(c.pace, c.index), c.due)
        << c.pace.passes << " in " << c.pace.seconds << " s, index " << c.index;
}

// At one pass a second each pass is its own frame: shown at its second, alone, before the
// next is due. The screen is kept at every pause and at the first key read, with the
// scripted time then.
TEST_F(ReplayTest, AtSpeedOneEachPassIsShownAtItsOwnSecond) {
  ASSERT_EQ(make_run(1, 3).status, 0);
  const RunDirectory run(".");
  const CheckResult result = check_run(run, nullptr);
  ASSERT_TRUE(result.consistent());
  ASSERT_EQ(result.drawn_passes, 3u);
  ASSERT_GE(screens.size(), 4u);
  KeySnapshotTerminal keys;
  ScriptedClock replay_clock;
  keys.attach_clock(&replay_clock);
  keys.clock = &replay_clock;
  for (int i = 0; i < 1000; ++i) keys.pause_input();  // no key for as long as the build-up
  keys.type("xx");                                    // leave the final screen, the summary
  Console console({&keys, &replay_clock, [](std::string_view) {}});
  keys.console = &console;
  std::vector<std::pair<ScriptedClock::time_point, ScreenModel>> shown;
  replay_clock.on_pause = [&](std::size_t) {
    shown.emplace_back(replay_clock.now(), console.screen());
  };
  const auto began = replay_clock.now();
  EXPECT_EQ(replay_run(console, run, result, 1), 0);
  ASSERT_FALSE(keys.at_key.empty());  // the last pass waits for its key with no pause
  shown.emplace_back(keys.key_times.front(), keys.at_key.front());
  for (std::size_t pass = 1; pass <= 3; ++pass) {
    auto same = [&](const auto& frame) { return same_cells(frame.second, screens[pass]); };
    const auto first = std::find_if(shown.begin(), shown.end(), same);
    ASSERT_NE(first, shown.end()) << "pass " << pass << " was never shown alone";
    const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(
        first->first - began - std::chrono::seconds(pass - 1));
    EXPECT_GE(late.count(), 0) << "pass " << pass;
    EXPECT_LE(late.count(), 15) << "pass " << pass;
  }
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
  // Files that disagree from pass 5 on: the replay ends on the screen after pass 4, its
  // summary says so, and q still ends with 1 and the line on standard error; Ctrl-C 255.
  std::string clocks = file("tdatheap.da0");
  clocks[4 * 4 + 2] = static_cast<char>(clocks[4 * 4 + 2] ^ 0x5a);
  write_file("tdatheap.da0", clocks);
  for (const char* end : {"x", "q", "\x03"}) {
    SCOPED_TRACE(end[0]);
    Pty pty(VIEWER_PATH, directory_.string(), {}, {}, ErrorOutput::apart);
    ASSERT_TRUE(pty.wait_for([&] { return has_row_text(pty.screen(), "During the exploration"); }));
    pty.type(" ");
    ASSERT_TRUE(pty.wait_for([&] { return shows_screen(pty.screen(), screens[4]); }))
        << pty.screen_dump();
    pty.type("x");
    ASSERT_TRUE(pty.wait_for([&] {
      return has_row_text(pty.screen(), "    shown: the 4 passes before the first difference");
    })) << pty.screen_dump();
    pty.type(end);
    EXPECT_EQ(pty.wait_exit(), end[0] == '\x03' ? 255 : 1);
    EXPECT_NE(pty.error_output().find("the run's files disagree (1 difference; the first: "
                                      "tdatheap.da0:byte offset 18 (from 0): "),
              std::string::npos)
        << pty.error_output();
  }
}

// Like a pager, the replay draws on the alternate screen and every end gives the user's
// screen back as it was, the cursor where the shell left it, colours reset last.
TEST_F(ReplayTest, EveryEndGivesTheUsersScreenBack) {
  ASSERT_EQ(make_run(-3, 20).status, 0);
  const ScreenModel last = screens.back();
  enum class Stage { first_screen, final_screen, summary };
  const struct {
    const char* name;
    Stage stage;
    const char* keys;  // typed there, or
    int signal;        // sent there (0: none)
    int status;
  } ends[] = {
      {"q on the first screen", Stage::first_screen, "q", 0, 0},
      {"Esc on the final screen", Stage::final_screen, "\x1b", 0, 0},
      {"a key on the summary", Stage::summary, "x", 0, 0},
      {"break key", Stage::final_screen, "\x03", 0, 255},
      {"SIGTERM", Stage::first_screen, "", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", Stage::final_screen, "", SIGHUP, 128 + SIGHUP},
      {"SIGQUIT", Stage::summary, "", SIGQUIT, 128 + SIGQUIT},
  };
  constexpr std::string_view users_screen = "$ ls\r\nsaved-run\r\n$ timeprobe-view\r\n";
  constexpr std::string_view enter = "\x1b[?1049h";
  constexpr std::string_view leave = "\x1b[?1049l";
  for (const auto& end : ends) {
    SCOPED_TRACE(end.name);
    Pty pty(VIEWER_PATH, directory_.string());
    pty.screen().feed(users_screen);  // before any output of the child is read
    ASSERT_TRUE(pty.wait_for([&] { return has_row_text(pty.screen(), "During the exploration"); }))
        << pty.screen_dump();
    if (end.stage != Stage::first_screen) {
      pty.type(" ");
      ASSERT_TRUE(pty.wait_for([&] { return shows_screen(pty.screen(), last); }));
    }
    if (end.stage == Stage::summary) {
      pty.type("x");
      ASSERT_TRUE(pty.wait_for([&] { return has_row_text(pty.screen(), "Press a key to end."); }));
    }
    pty.type(end.keys);
    if (end.signal != 0) pty.send_signal(end.signal);
    EXPECT_EQ(pty.wait_exit(), end.status) << pty.screen_dump();
    const std::string& out = pty.output();
    EXPECT_EQ(out.rfind(enter, 0), 0u) << "the alternate screen comes before any drawing";
    EXPECT_GT(out.rfind(leave), out.rfind(enter));
    EXPECT_EQ(pty.screen().row_text(1), "$ ls");
    EXPECT_EQ(pty.screen().row_text(2), "saved-run");
    EXPECT_EQ(pty.screen().row_text(3), "$ timeprobe-view");
    EXPECT_TRUE(ends_on_fresh_line(pty, 4));
    EXPECT_TRUE(same_terminal_mode(pty.initial_mode(), pty.current_mode()));
  }
}

TEST_F(ReplayTest, WithoutATerminalTheDefaultIsTheSummary) {
  ASSERT_EQ(make_run(1, 2).status, 0);
  const PlainRun plain = run_without_terminal(VIEWER_PATH, directory_.string(), "");
  EXPECT_EQ(plain.status, 0);
  EXPECT_NE(plain.output.find("Check: ok: 2 passes, 2 records"), std::string::npos) << plain.output;
}

}  // namespace
