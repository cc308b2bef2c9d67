// The viewer beside the real timeprobe, which holds its folder's lock for its whole life:
// a one-pass run in a pseudo terminal of 80x26 and, while it goes on, the check without a
// terminal (also from a pid namespace of its own), a second timeprobe in the same
// folder, and followers in pseudo terminals of their own. The run is on a warped clock:
// its one pause lasts until the followers have been looked at, and then ends at once.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/terminal/tty_terminal.h"
#include "tests/support/pty_harness.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/timeprobe_dialogue.h"
#include "tests/support/warped_clock.h"

namespace {

const std::string timeprobe = TIMEPROBE_PATH;
const std::string viewer = VIEWER_PATH;
const std::vector<std::string> follow_option{"--follow"};
constexpr PtySize tall{80, 26};
constexpr std::string_view done_line = "pass 1 of 1  all passes done  end ";
constexpr std::string_view end_notice =
    "timeprobe has ended after 1 of 1 pass. Any key: the summary; q: end.";

bool row_starts_with(Pty& pty, int y, std::string_view text) {
  return pty.screen().row_text(y).starts_with(text);
}

std::vector<std::string> screen_rows(Pty& pty) {
  std::vector<std::string> rows;
  for (int y = 1; y <= 25; ++y) rows.push_back(pty.screen().row_text(y));
  return rows;
}

// Answers the dialogue for the one pass of counter 0 and waits at the notice.
void enter_one_pass(Pty& pty) { ASSERT_TRUE(answer_dialogue(pty, {"0", "0", "0", "0"})); }

TEST(FollowTimeprobeE2e, CheckRefusalAndFollowersBesideALiveRun) {
  const ScratchDirectory scratch("follow_timeprobe_e2e");
  const std::string folder = scratch.path().string();
  WarpedClock clock;
  Pty run(timeprobe, folder, tall, {}, ErrorOutput::terminal, clock.environment());
  enter_one_pass(run);

  const PlainRun check = run_without_terminal(viewer, folder, "", {.arguments = {"--check"}});
  EXPECT_EQ(check.status, 0) << check.error;
  EXPECT_EQ(check.output, "ok: 0 passes, 0 records\nin progress: 0 of 1 pass done\n");
  // From a pid namespace of its own, whose /proc/locks hides the holder, the run is as
  // live: the kernel's answer on the folder's descriptor does not depend on the namespace.
  const PlainRun contained = run_without_terminal(
      "/usr/bin/unshare", folder, "", {.arguments = {"-p", "-f", "--mount-proc", viewer, "--check"}});
  EXPECT_EQ(contained.status, 0) << contained.error;
  EXPECT_EQ(contained.output, check.output);
  const PlainRun second = run_without_terminal(timeprobe, folder, "0\n0\n0\n0\n");
  EXPECT_EQ(second.status, 75);
  EXPECT_EQ(second.error, "timeprobe: another run is going on in this folder\n");

  // Started before the pass, so that the pass is what wakes it.
  Pty follower(viewer, folder, tall, follow_option);
  ASSERT_TRUE(follower.wait_for(
      [&] { return follower.output().find(tty_enter_sequence) != std::string::npos; }));
  run.type("\r");
  ASSERT_TRUE(run.wait_for([&] { return row_starts_with(run, 26, done_line); }))
      << run.screen_dump();
  const std::vector<std::string> pass_screen = screen_rows(run);
  const std::string run_line = run.screen().row_text(26);
  ASSERT_TRUE(follower.wait_for([&] {
    return screen_rows(follower) == pass_screen && row_starts_with(follower, 26, done_line);
  })) << follower.screen_dump();
  // Both count from the pass's clock reading: the follower's line is timeprobe's.
  EXPECT_EQ(follower.screen().row_text(26), run_line);

  {
    // Ended while the run goes on: the line goes with it.
    Pty quitting(viewer, folder, tall, follow_option);
    ASSERT_TRUE(quitting.wait_for([&] {
      return screen_rows(quitting) == pass_screen && row_starts_with(quitting, 26, done_line);
    })) << quitting.screen_dump();
    quitting.type("q");
    EXPECT_EQ(quitting.wait_exit(), 0);
    EXPECT_EQ(quitting.screen().row_text(26), "");
    // On 80x25 the screen is all there is.
    Pty small(viewer, folder, {}, follow_option);
    ASSERT_TRUE(small.wait_for([&] { return screen_rows(small) == pass_screen; }))
        << small.screen_dump();
    small.type("q");
    EXPECT_EQ(small.wait_exit(), 0);
    EXPECT_EQ(small.output().find("pass 1 of"), std::string::npos);
  }

  clock.let_pause_go();
  ASSERT_TRUE(run.wait_for(
      [&] { return row_starts_with(run, 1, "                            End of the process!"); }))
      << run.screen_dump();
  run.type("\r");
  EXPECT_EQ(run.wait_exit(), 0) << run.screen_dump();
  ASSERT_TRUE(follower.wait_for([&] {
    return screen_rows(follower) == pass_screen && follower.screen().row_text(26) == end_notice;
  })) << follower.screen_dump();
  follower.type("q");
  EXPECT_EQ(follower.wait_exit(), 0);
}

}  // namespace
