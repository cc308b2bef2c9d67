// timeprobe and the signals that reach a long run, end to end in a pseudo terminal: the
// break key in the pause after a pass, a stop and continue or a resize in the pause, a
// hang-up under nohup, and a flood of SIGINT in each state of a run. Timing is checked
// here; that a break in the pause leaves exactly the files a break at the next mark
// would is checked in-process (tests/timeprobe/break_in_pause_test.cpp) with a scripted
// clock. The run that goes on to its end does so on a warped clock, its pause let go.
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "run_format/model/output_files.h"
#include "tests/support/pty_harness.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_mode.h"
#include "tests/support/timeprobe_dialogue.h"
#include "tests/support/warped_clock.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string program = TIMEPROBE_PATH;
constexpr std::string_view exploration_line = "During the exploration...";
// One pass's four lines in the counter log (its fields have fixed widths).
constexpr std::size_t one_pass_log_size = 41 + 41 + 47 + 51;
constexpr int break_status = 255;

const std::string_view counter_log = output_files[counter_log_file];

bool in_console_mode(const termios& mode) { return (mode.c_lflag & (ICANON | ECHO)) == 0; }

class TimeprobeSignals : public testing::Test {
 protected:
  std::function<bool()> row_starts_with(int y, std::string_view text) {
    return [this, y, text] { return pty_->screen().row_text(y).rfind(text, 0) == 0; };
  }

  // Starts `path` (timeprobe itself or a script that runs it) and answers the prompts
  // given, each once it is shown.
  void start(const std::vector<std::string>& answers, const std::string& path = program,
             const EnvironmentChanges& environment = {}) {
    pty_ = std::make_unique<Pty>(path, directory_.string(), PtySize{}, std::vector<std::string>{},
                                 ErrorOutput::terminal, environment);
    ASSERT_TRUE(answer_prompts(*pty_, answers));
  }
  void wait_for_prompt(int row) {
    ASSERT_TRUE(pty_->wait_for([this, row] { return prompt_waits(*pty_, row); }))
        << pty_->screen_dump();
  }
  void wait_for_notice() {
    ASSERT_TRUE(pty_->wait_for(row_starts_with(24, timeprobe_notice_prompt)))
        << pty_->screen_dump();
  }
  // Leaves the notice and waits until the first pass has written its files: its pause
  // has begun.
  void wait_for_first_pause() {
    ASSERT_NO_FATAL_FAILURE(wait_for_notice());
    pty_->type("k");
    const auto deadline = Clock::now() + pty_default_timeout;
    while (file(counter_log).size() < one_pass_log_size && Clock::now() < deadline)
      ASSERT_TRUE(pty_->still_running(2)) << pty_->screen_dump();
    ASSERT_EQ(file(counter_log).size(), one_pass_log_size);
    ASSERT_TRUE(pty_->wait_for(row_starts_with(1, exploration_line)));
  }

  std::string file(std::string_view name) const {
    std::ifstream in(directory_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Every file a run makes, by name.
  std::map<std::string, std::string> all_files() const {
    std::map<std::string, std::string> files;
    files.emplace(input_log_file, file(input_log_file));
    for (std::string_view name : output_files) files.emplace(name, file(name));
    return files;
  }

  // Waits (briefly, bounded) until `done` holds; how long it took, or nothing.
  std::optional<Clock::duration> time_until(const std::function<bool()>& done,
                                            Clock::duration limit = 1s) {
    const auto start = Clock::now();
    while (Clock::now() - start < limit) {
      if (done()) return Clock::now() - start;
      if (!pty_->still_running(1)) return std::nullopt;
    }
    return std::nullopt;
  }

  // "^C" in two cells that follow each other in reading order, across a row's end too.
  bool screen_shows_break() {
    for (int i = 0; i + 1 < 80 * 25; ++i) {
      const VtCell first = pty_->screen().cell(i % 80 + 1, i / 80 + 1);
      const VtCell next = pty_->screen().cell((i + 1) % 80 + 1, (i + 1) / 80 + 1);
      if (first.ch == U'^' && next.ch == U'C') return true;
    }
    return false;
  }

  const ScratchDirectory scratch_{"timeprobe_signals"};
  const std::filesystem::path& directory_ = scratch_.path();
  std::unique_ptr<Pty> pty_;
};

// Ctrl-C in the pause after the first of two passes: the program ends at once with 255,
// "^C" at the next mark's place, and no file has changed since the pass before.
TEST_F(TimeprobeSignals, CtrlCInThePauseEndsTheRunAtOnce) {
  ASSERT_NO_FATAL_FAILURE(start({"0", "1", "0", "0"}));
  ASSERT_NO_FATAL_FAILURE(wait_for_first_pause());
  std::this_thread::sleep_for(20ms);
  const auto files_in_pause = all_files();
  const auto pressed = Clock::now();
  pty_->type("\x03");
  EXPECT_EQ(pty_->wait_exit(2s), break_status) << pty_->screen_dump();
  EXPECT_LT(Clock::now() - pressed, 100ms);
  EXPECT_EQ(pty_->exit_signal(), std::nullopt);
  // At the cursor the mark left, so the "C" may wrap to the next row's first column.
  EXPECT_TRUE(screen_shows_break()) << pty_->screen_dump();
  EXPECT_EQ(all_files(), files_in_pause);
  EXPECT_EQ(file(counter_log).size(), one_pass_log_size);
  EXPECT_TRUE(same_terminal_mode(pty_->initial_mode(), pty_->current_mode()));
}

// A signal that ends the run in the dialogue, after two numbers were accepted and the
// third prompt is up: the log holds exactly those two lines, the terminal is restored
// and the status is the signal's.
TEST_F(TimeprobeSignals, AnEndingSignalInTheDialogueLeavesTheNumbersEnteredSoFar) {
  const std::string two_lines =
      "Current Drawings From (0) ?: 5\r\nCurrent Drawings To (65535) ?: -1\r\n";
  for (const int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    ASSERT_NO_FATAL_FAILURE(start({"5", "65535"}));
    ASSERT_NO_FATAL_FAILURE(wait_for_prompt(6));
    pty_->send_signal(signal_number);
    EXPECT_EQ(pty_->wait_exit(), 128 + signal_number) << pty_->screen_dump();
    EXPECT_EQ(pty_->exit_signal(), signal_number);
    EXPECT_EQ(file(input_log_file), two_lines);
    EXPECT_TRUE(same_terminal_mode(pty_->initial_mode(), pty_->current_mode()));
  }
}

// A stop in the pause gives the shell its line mode; the continue sets the console's
// mode again and repaints within milliseconds, not at the end of the pause. Either kind
// of stop: SIGTSTP (the program restores the terminal itself) or SIGSTOP (the shell
// sets its mode while the program is stopped).
TEST_F(TimeprobeSignals, ContinueInThePauseSetsTheModeAgainAtOnce) {
  for (const int stop : {SIGTSTP, SIGSTOP}) {
    SCOPED_TRACE(strsignal(stop));
    ASSERT_NO_FATAL_FAILURE(start({"0", "0", "0", "0"}));
    ASSERT_NO_FATAL_FAILURE(wait_for_first_pause());
    ASSERT_TRUE(in_console_mode(pty_->current_mode()));
    pty_->send_signal(stop);
    ASSERT_TRUE(pty_->wait_stopped(2s));
    if (stop == SIGSTOP) pty_->set_mode(pty_->initial_mode());
    EXPECT_TRUE(same_terminal_mode(pty_->initial_mode(), pty_->current_mode()));
    const std::size_t output_before = pty_->output().size();
    pty_->send_signal(SIGCONT);
    const auto mode_back = time_until([this] { return in_console_mode(pty_->current_mode()); });
    ASSERT_TRUE(mode_back.has_value()) << "still in line mode a second after the continue";
    EXPECT_LT(*mode_back, 100ms);
    EXPECT_TRUE(pty_->wait_for([&] { return pty_->output().size() > output_before; }, 500ms))
        << "repainted";
    pty_->type("\x03");
    EXPECT_EQ(pty_->wait_exit(2s), break_status);
  }
}

// A resize in the pause repaints for the new size at once: below 80x25 with the notice,
// back at 80x25 the whole screen again.
TEST_F(TimeprobeSignals, ResizeInThePauseRepaintsAtOnce) {
  ASSERT_NO_FATAL_FAILURE(start({"0", "0", "0", "0"}));
  ASSERT_NO_FATAL_FAILURE(wait_for_first_pause());
  pty_->resize({60, 20});
  const auto small = time_until([this] {
    return pty_->screen().row_text(20) == "terminal 60x20: needs 80x25" &&
           pty_->screen().row_text(1).rfind(exploration_line, 0) == 0;
  });
  ASSERT_TRUE(small.has_value()) << pty_->screen_dump();
  EXPECT_LT(*small, 100ms);
  pty_->resize({80, 25});
  // Repainted means the whole frame: the exploration line back on row 1 and the size
  // notice gone from every row (the repaint may reach the screen in more than one read).
  const auto large = time_until([this] {
    if (pty_->screen().row_text(1).rfind(exploration_line, 0) != 0) return false;
    for (int y = 1; y <= 25; ++y)
      if (pty_->screen().row_text(y).find("needs 80x25") != std::string::npos) return false;
    return true;
  });
  ASSERT_TRUE(large.has_value()) << pty_->screen_dump();
  EXPECT_LT(*large, 100ms);
  pty_->type("\x03");
  EXPECT_EQ(pty_->wait_exit(2s), break_status);
}

// Under nohup a hang-up at the notice does not end the run: the wait ends as at the end
// of input, the pass runs and writes its files, its pause runs out, the closing reads
// find no more data and the program ends normally. The pause is let go before it begins:
// the warped clock ends it at once whenever it comes.
TEST_F(TimeprobeSignals, AHangUpUnderNohupLetsTheRunGoOnToItsNormalEnd) {
  WarpedClock clock;
  ASSERT_NO_FATAL_FAILURE(
      start({"0", "0", "0", "0"}, nohup_script(directory_, program), clock.environment()));
  ASSERT_NO_FATAL_FAILURE(wait_for_notice());
  clock.let_pause_go();
  pty_->hang_up();
  EXPECT_EQ(pty_->wait_exit(), 0);
  EXPECT_EQ(pty_->exit_signal(), std::nullopt);
  EXPECT_EQ(file(counter_log).rfind("Counter progress value in decimal: ...0\r\n", 0), 0u);
  std::size_t record_lines = 0;
  for (std::size_t list = first_list_file; list < first_list_file + list_file_count; ++list) {
    const std::string text = file(output_files[list]);
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2))
      ++record_lines;
  }
  EXPECT_TRUE(record_lines == 13 || record_lines == 26) << record_lines;
  EXPECT_EQ(std::filesystem::file_size(directory_ / output_files[first_data_file]), 4u);
}

// SIGINT as fast as the test can send it for 0.5 s, in each state of a run: the first is
// the break key, the rest are ignored; the run ends within the flood, always with 255.
TEST_F(TimeprobeSignals, AFloodOfSigintEndsEveryStateWith255) {
  struct State {
    const char* name;
    std::vector<std::string> answers;
    std::function<void()> reach;
  };
  const State states[] = {
      {"dialogue", {"7"}, [this] { ASSERT_NO_FATAL_FAILURE(wait_for_prompt(5)); }},
      {"notice wait", {"0", "0", "0", "0"}, [this] { ASSERT_NO_FATAL_FAILURE(wait_for_notice()); }},
      {"pause", {"0", "0", "0", "0"}, [this] { ASSERT_NO_FATAL_FAILURE(wait_for_first_pause()); }},
      {"closing read",
       {"5", "3", "0", "0"},
       [this] {
         ASSERT_NO_FATAL_FAILURE(wait_for_notice());
         pty_->type("k");
         ASSERT_TRUE(pty_->wait_for(row_starts_with(1, exploration_line)));
       }},
  };
  constexpr auto flood = 500ms;
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    ASSERT_NO_FATAL_FAILURE(start(state.answers));
    ASSERT_NO_FATAL_FAILURE(state.reach());
    const auto ended_after = pty_->flood_signal(SIGINT, flood);
    EXPECT_EQ(pty_->wait_exit(1s), break_status) << pty_->screen_dump();
    EXPECT_EQ(pty_->exit_signal(), std::nullopt);
    ASSERT_TRUE(ended_after.has_value()) << "still running after the flood";
    EXPECT_LT(*ended_after, flood);
    EXPECT_TRUE(same_terminal_mode(pty_->initial_mode(), pty_->current_mode()));
  }
}

}  // namespace
