// A terminal that stops taking output (Ctrl-S, Scroll Lock, a terminal program that stops
// reading), made here by stopping a pseudo terminal's output with tcflow(TCOOFF): every
// program goes on as if it were read, ends at once on an ending signal or the break key,
// and once the output goes on again shows the screen as it is now. timeprobe runs on a
// clock a thousand times as fast (tests/programs/warped_timeprobe.cpp), so that its passes
// go on at their times in milliseconds.
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_mode.h"
#include "tests/support/timeprobe_dialogue.h"
#include "tests/viewer/viewer_fixture.h"
#include "run_format/live_run.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string warped_timeprobe = PROGRAMS_DIR "/warped_timeprobe";
// Counters 1 to 30000: far more passes than a test lets run.
const std::vector<std::string> long_run = {"1", "30000", "0", "1"};
constexpr uint32_t passes_while_held = 5;

// The ways to end a program whose terminal takes nothing, and the status each gives.
struct Ending {
  const char* name;
  int signal;
  int status;
};
constexpr Ending endings[] = {
    {"SIGTERM", SIGTERM, 128 + SIGTERM},
    {"SIGHUP", SIGHUP, 128 + SIGHUP},
    {"Ctrl-C", SIGINT, 255},
};

// Sends the ending's signal; succeeds when the child is gone within a second, with the
// ending's status.
testing::AssertionResult ends_within_a_second(Pty& pty, const Ending& ending) {
  const auto sent = Clock::now();
  pty.send_signal(ending.signal);
  while (pty.still_running(5)) {
    if (Clock::now() - sent > 1s)
      return testing::AssertionFailure() << "still running a second after " << ending.name;
  }
  const int status = pty.wait_exit();
  if (status != ending.status)
    return testing::AssertionFailure() << "ended with " << status << ", not " << ending.status;
  return testing::AssertionSuccess();
}

RunLook look_at(const std::string& folder) { return look_at_run(folder, nullptr); }
uint32_t passes_done(const std::string& folder) { return look_at(folder).result.complete_passes; }

// The warped run started in `folder` and past its first pass.
void start_run(Pty& run, const std::string& folder) {
  ASSERT_TRUE(answer_dialogue(run, long_run));
  run.type("k");
  ASSERT_TRUE(run.wait_for_state([&] { return passes_done(folder) >= 1; })) << run.screen_dump();
}

// While `held`'s output is stopped, the run goes on: `passes_while_held` more passes are
// written. `others` are read meanwhile, so that only `held` holds anything up.
testing::AssertionResult passes_go_on(Pty& held, const std::string& folder,
                                      const std::vector<Pty*>& others = {}) {
  const uint32_t from = passes_done(folder);
  return held.wait_for_state([&] {
    for (Pty* other : others) other->still_running();
    return passes_done(folder) >= from + passes_while_held;
  });
}

// Once `pty`'s output goes on, it comes to show the screen the run's files give now (a
// pass may come between a look and the screen, so it is looked at until both agree).
testing::AssertionResult catches_up(Pty& pty, const std::string& folder,
                                    const std::vector<Pty*>& others = {}) {
  return pty.wait_for_state([&] {
    for (Pty* other : others) other->still_running();
    return shows_screen(pty.screen(), look_at(folder).result.screen);
  });
}

// What a program that shows the run does with `held`, its terminal: stopped, the run goes
// on; let go on, the terminal comes to show the run as it stands; stopped again, the
// ending ends the program within a second, with the terminal's mode back.
void hold_up_catch_up_and_end(Pty& held, const std::string& folder, const Ending& ending,
                              const std::vector<Pty*>& others = {}) {
  held.stop_output();
  ASSERT_TRUE(passes_go_on(held, folder, others));
  held.start_output();
  ASSERT_TRUE(catches_up(held, folder, others)) << held.screen_dump();
  held.stop_output();
  ASSERT_TRUE(passes_go_on(held, folder, others));
  EXPECT_TRUE(ends_within_a_second(held, ending));
  held.start_output();
  EXPECT_TRUE(same_terminal_mode(held.initial_mode(), held.current_mode()));
}

TEST(HeldUpTerminal, TimeprobeGoesOnAndEndsAtOnceWhileItsTerminalTakesNothing) {
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    const ScratchDirectory scratch("held_up_timeprobe");
    const std::string folder = scratch.path().string();
    Pty run(warped_timeprobe, folder);
    ASSERT_NO_FATAL_FAILURE(start_run(run, folder));
    ASSERT_NO_FATAL_FAILURE(hold_up_catch_up_and_end(run, folder, ending));
  }
}

// The follower draws every pass on a terminal that takes none of it, and once that goes
// on it shows the run as it stands.
TEST(HeldUpTerminal, TheFollowerKeepsUpAndEndsAtOnceWhileItsTerminalTakesNothing) {
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    const ScratchDirectory scratch("held_up_follow");
    const std::string folder = scratch.path().string();
    Pty run(warped_timeprobe, folder);
    ASSERT_NO_FATAL_FAILURE(start_run(run, folder));
    Pty follower(VIEWER_PATH, folder, {}, {"--follow"});
    ASSERT_TRUE(catches_up(follower, folder, {&run})) << follower.screen_dump();
    ASSERT_NO_FATAL_FAILURE(hold_up_catch_up_and_end(follower, folder, ending, {&run}));
    run.send_signal(SIGTERM);
    EXPECT_EQ(run.wait_exit(), 128 + SIGTERM);
  }
}

// Row 1 holds the mask's 1 to 3 digits, and nothing else is on the screen.
bool shows_a_mask(VtermScreen& screen) {
  const std::string digits = screen.row_text(1);
  if (digits.empty() || digits.size() > 3) return false;
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  for (int y = 2; y <= screen.rows(); ++y)
    if (!screen.row_text(y).empty()) return false;
  return true;
}

// A resize while the output is stopped makes irqmask repaint into a terminal that takes
// nothing: it waits on for its key all the same, and shows the repaint once the output
// goes on; an ending signal or the break key ends it at once.
TEST(HeldUpTerminal, IrqmaskWaitsOnAndEndsAtOnceWhileItsTerminalTakesNothing) {
  const ScratchDirectory scratch("held_up_irqmask");
  constexpr PtySize wider{81, 25};
  {
    Pty pty(IRQMASK_PATH, scratch.path().string());
    ASSERT_TRUE(pty.wait_for([&] { return shows_a_mask(pty.screen()); })) << pty.screen_dump();
    pty.stop_output();
    pty.resize(wider);
    pty.start_output();
    ASSERT_TRUE(pty.wait_for([&] { return shows_a_mask(pty.screen()); })) << pty.screen_dump();
    pty.type("k");
    EXPECT_EQ(pty.wait_exit(), 0);
  }
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    Pty pty(IRQMASK_PATH, scratch.path().string());
    ASSERT_TRUE(pty.wait_for([&] { return shows_a_mask(pty.screen()); })) << pty.screen_dump();
    pty.stop_output();
    pty.resize(wider);
    EXPECT_TRUE(ends_within_a_second(pty, ending));
    pty.start_output();
    EXPECT_TRUE(same_terminal_mode(pty.initial_mode(), pty.current_mode()));
  }
}

class HeldUpReplay : public ViewerRunTest {};

// A key jumps the replay to its final screen while the terminal takes nothing: that screen
// comes once the output goes on, and an ending signal or the break key ends it at once.
TEST_F(HeldUpReplay, TheReplayEndsAtOnceAndShowsItsScreenOnceTheTerminalGoesOn) {
  ASSERT_EQ(make_run(-3, 20).status, 0);
  const ScreenModel last = screens.back();
  const auto started = [&](Pty& pty) {
    return pty.wait_for([&] { return has_row_text(pty.screen(), "During the exploration"); });
  };
  {
    Pty pty(VIEWER_PATH, directory_.string());
    ASSERT_TRUE(started(pty)) << pty.screen_dump();
    pty.stop_output();
    pty.type(" ");
    pty.start_output();
    ASSERT_TRUE(pty.wait_for([&] { return shows_screen(pty.screen(), last); }))
        << pty.screen_dump();
    pty.type("q");
    EXPECT_EQ(pty.wait_exit(), 0);
  }
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    Pty pty(VIEWER_PATH, directory_.string());
    ASSERT_TRUE(started(pty)) << pty.screen_dump();
    pty.stop_output();
    pty.type(" ");
    EXPECT_TRUE(ends_within_a_second(pty, ending));
    pty.start_output();
    EXPECT_TRUE(same_terminal_mode(pty.initial_mode(), pty.current_mode()));
  }
}

}  // namespace
