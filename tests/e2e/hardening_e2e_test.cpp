// The console's defences against what a real terminal and the signals do to a program,
// end to end on a pseudo terminal: an escape sequence split by a signal, a hang-up under
// nohup, a flood of SIGINT, and an ending signal while the final restore is held up by a
// terminal that reads nothing. The programs are the test helpers console_demo (see its
// layout in console_e2e_test.cpp) and held_restore_demo.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_mode.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string demo_program = PROGRAMS_DIR "/console_demo";
const std::string held_restore_program = PROGRAMS_DIR "/held_restore_demo";
constexpr int break_status = 255;

class HardeningE2e : public testing::Test {
 protected:
  std::function<bool()> row_is(int y, std::string_view text) {
    return [this, y, text = std::string(text)] { return pty_->screen().row_text(y) == text; };
  }

  void start_demo() {
    pty_.emplace(demo_program, directory_.string());
    ASSERT_TRUE(pty_->wait_for(row_is(3, "Type a line:")));
  }

  const ScratchDirectory scratch_{"hardening_e2e"};
  const std::filesystem::path& directory_ = scratch_.path();
  std::optional<Pty> pty_;
};

// Esc, a SIGWINCH 3 ms later, then "[A" 7 ms later: still one cursor key (ignored), so
// the line is what was typed around it. Taking the wake-up for the Esc's time-out would
// erase the line at the Esc and leave "[A" in it. A busy machine can hold this side back
// past the 30 ms time-out, when the Esc rightly counts alone: such a try proves nothing
// and is made again.
TEST_F(HardeningE2e, AnEscapeSequenceSplitByASignalStaysOneKey) {
  for (int attempt = 1;; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_NO_FATAL_FAILURE(start_demo());
    Pty& pty = *pty_;
    pty.type("ab");
    ASSERT_TRUE(pty.wait_for(row_is(3, "Type a line: ab")));
    const auto esc_sent = Clock::now();
    pty.type("\x1b");
    std::this_thread::sleep_for(3ms);
    pty.send_signal(SIGWINCH);
    std::this_thread::sleep_for(7ms);
    pty.type("[A");
    const bool in_time = Clock::now() - esc_sent < 20ms;
    pty.type("c\r");
    ASSERT_TRUE(pty.wait_for(row_is(5, "Press a key"))) << pty.screen_dump();
    if (in_time || attempt == 20) {
      ASSERT_TRUE(in_time) << "never typed the sequence within 20 ms";
      EXPECT_EQ(pty.screen().row_text(4), "Echo: abc");
    }
    pty.type("k");
    EXPECT_EQ(pty.wait_exit(), 0);
    if (in_time) break;
  }
}

// Under nohup SIGHUP stays ignored, so a hang-up does not end the run: the terminal acts
// as an input that has ended (the key wait finds a key) and the program ends normally.
TEST_F(HardeningE2e, AHangUpUnderNohupLetsTheProgramEndNormally) {
  pty_.emplace(nohup_script(directory_, demo_program), directory_.string());
  Pty& pty = *pty_;
  ASSERT_TRUE(pty.wait_for(row_is(3, "Type a line:"))) << pty.screen_dump();
  pty.type("x\r");
  ASSERT_TRUE(pty.wait_for(row_is(5, "Press a key")));
  pty.hang_up();
  EXPECT_EQ(pty.wait_exit(3s), 0);
  EXPECT_EQ(pty.exit_signal(), std::nullopt);
}

// The same hang-up without nohup still ends the program by SIGHUP, as before.
TEST_F(HardeningE2e, AHangUpWithoutNohupEndsTheProgramBySighup) {
  ASSERT_NO_FATAL_FAILURE(start_demo());
  pty_->hang_up();
  EXPECT_EQ(pty_->wait_exit(3s), 128 + SIGHUP);
  EXPECT_EQ(pty_->exit_signal(), std::optional<int>(SIGHUP));
}

// SIGINT sent as fast as the test can for 0.5 s: the first is the break key, every later
// one is ignored, so the status is 255 every time and never death by signal 2, and the
// program has ended well within the flood.
TEST_F(HardeningE2e, AFloodOfSigintAlwaysEndsWith255) {
  constexpr auto flood = 500ms;
  constexpr int runs = 6;
  for (int run = 0; run < runs; ++run) {
    const bool in_line_read = run % 2 == 0;
    SCOPED_TRACE(testing::Message()
                 << "run " << run << (in_line_read ? ", line read" : ", key wait"));
    ASSERT_NO_FATAL_FAILURE(start_demo());
    Pty& pty = *pty_;
    if (!in_line_read) {
      pty.type("x\r");
      ASSERT_TRUE(pty.wait_for(row_is(5, "Press a key")));
    }
    const auto ended_after = pty.flood_signal(SIGINT, flood);
    EXPECT_EQ(pty.wait_exit(1s), break_status);
    EXPECT_EQ(pty.exit_signal(), std::nullopt);
    ASSERT_TRUE(ended_after.has_value()) << "still running after the flood";
    EXPECT_LT(*ended_after, flood);
  }
}

// The terminal reads nothing, so the final restore waits for room; an ending signal comes
// then (the program's own timer). The program dies of it at once, with the terminal back
// in its mode: the signal's restore puts the mode back and writes its bytes without
// waiting, and the terminal, still full, takes none of them.
TEST_F(HardeningE2e, AnEndingSignalWhileTheRestoreIsHeldUpStillRestoresTheTerminal) {
  pty_.emplace(held_restore_program, directory_.string());
  Pty& pty = *pty_;
  ASSERT_TRUE(pty.wait_for(row_is(1, "Press a key")));
  pty.type("k");
  const auto deadline = Clock::now() + pty_default_timeout;
  while (!std::filesystem::exists(directory_ / "filled") && Clock::now() < deadline)
    std::this_thread::sleep_for(2ms);
  ASSERT_TRUE(std::filesystem::exists(directory_ / "filled"));
  // Reading the terminal would make room: its output is stopped first, so that the test's
  // reads give the restore none.
  pty.stop_output();
  EXPECT_EQ(pty.wait_exit(), 128 + SIGALRM);
  EXPECT_EQ(pty.exit_signal(), std::optional<int>(SIGALRM));
  EXPECT_TRUE(same_terminal_mode(pty.initial_mode(), pty.current_mode()));
  pty.start_output();
  EXPECT_FALSE(pty.still_running(10));
  EXPECT_EQ(pty.output().find("\x1b[?7h"), std::string::npos)
      << "the restore's bytes were dropped, not waited for";
}

}  // namespace
