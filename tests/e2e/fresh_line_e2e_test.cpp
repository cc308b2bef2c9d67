// Every way a program ends leaves the shell a line of its own: the cursor at column 1 of
// the row under everything drawn, nothing drawn under it, colours reset last. The
// programs' screens stay as their result. One table of ends, each in a real pseudo
// terminal, each checked once the program has exited and all its output is read.
#include <signal.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_format/model/output_files.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/fresh_line_checks.h"
#include "tests/support/pty_harness.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_mode.h"
#include "tests/support/timeprobe_dialogue.h"
#include "tests/support/vterm_screen.h"

namespace {

namespace fs = std::filesystem;

const std::string timeprobe = TIMEPROBE_PATH;
const std::string irqmask = IRQMASK_PATH;
constexpr int break_status = 255;
constexpr std::string_view report_start = "Runtime error 101 at ";
// The report's line, the system's reason and the line on the file cut back.
constexpr int report_rows = 3;

// Where a case brings its program before it ends it.
enum class Stage {
  third_prompt,  // timeprobe, two numbers entered, the third asked for on row 6
  notice,        // timeprobe, the whole dialogue answered, the notice waits on row 24
  files_taken,   // timeprobe, every run file's name a folder: it reports at once
  size_limited,  // timeprobe, answered, under a file-size limit its first pass crosses
  mask_shown,    // irqmask, the mask on row 1, waiting for a key
};

struct End {
  const char* name;
  Stage stage;
  const char* keys;  // typed there, or
  int signal;        // sent there (0: none)
  int status;
  int row;  // where the cursor ends: the row under the drawing; 0: under the report
};

constexpr End ends[] = {
    {"timeprobe, normal end", Stage::notice, "\r", 0, 0, 2},
    {"timeprobe, break key", Stage::third_prompt, "\x03", 0, break_status, 7},
    {"timeprobe, SIGTERM", Stage::third_prompt, "", SIGTERM, 128 + SIGTERM, 7},
    {"timeprobe, SIGHUP", Stage::third_prompt, "", SIGHUP, 128 + SIGHUP, 7},
    {"timeprobe, SIGQUIT", Stage::third_prompt, "", SIGQUIT, 128 + SIGQUIT, 7},
    {"timeprobe, run-time error report at the start", Stage::files_taken, "", 0, 19, 2},
    {"timeprobe, run-time error report after a mark", Stage::size_limited, "k", 0, 101, 0},
    {"irqmask, a key", Stage::mask_shown, "k", 0, 0, 2},
    {"irqmask, break key", Stage::mask_shown, "\x03", 0, break_status, 3},
    {"irqmask, SIGTERM", Stage::mask_shown, "", SIGTERM, 128 + SIGTERM, 2},
};

class FreshLineE2e : public testing::Test {
 protected:
  // Starts the case's program and brings it to the case's stage.
  testing::AssertionResult reach(Stage stage) {
    if (stage == Stage::files_taken)
      for (std::string_view name : output_files) fs::create_directories(directory_ / name);
    {
      // The child takes the limit with it; this process has it only while it starts one.
      std::optional<FileSizeLimit> limit;
      if (stage == Stage::size_limited) limit.emplace(200);  // the input log fits, no record
      pty_ = std::make_unique<Pty>(stage == Stage::mask_shown ? irqmask : timeprobe,
                                   directory_.string());
    }
    Pty& pty = *pty_;
    switch (stage) {
      case Stage::third_prompt:
        if (auto typed = answer_prompts(pty, {"5", "65535"}); !typed) return typed;
        return pty.wait_for([&pty] { return prompt_waits(pty, 6); });
      case Stage::notice: return answer_dialogue(pty, {"5", "3", "127", "8"});
      case Stage::size_limited: return answer_dialogue(pty, {"1", "20", "0", "0"});
      case Stage::files_taken: return testing::AssertionSuccess();
      case Stage::mask_shown:
        return pty.wait_for(
            [&pty] { return !pty.screen().row_text(1).empty() && pty.screen().cursor_row() == 2; });
    }
    return testing::AssertionFailure() << "no such stage";
  }

  // The row under the report, which must start at column 1 of a row of its own, under
  // the row that holds the drawing's last mark.
  int under_the_report() {
    const VtermScreen& screen = pty_->screen();
    for (int y = 2; y <= screen.rows(); ++y) {
      if (screen.row_text(y).rfind(report_start, 0) != 0) continue;
      EXPECT_NE(screen.row_text(y - 1), "") << pty_->screen_dump();
      return y + report_rows;
    }
    ADD_FAILURE() << "no report at the start of a row\n" << pty_->screen_dump();
    return 0;
  }

  const ScratchDirectory scratch_{"fresh_line_e2e"};
  const fs::path& directory_ = scratch_.path();
  std::unique_ptr<Pty> pty_;
};

TEST_F(FreshLineE2e, EveryEndLeavesTheCursorOnAFreshLineUnderTheDrawing) {
  for (const End& end : ends) {
    SCOPED_TRACE(end.name);
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    ASSERT_TRUE(reach(end.stage)) << pty_->screen_dump();
    pty_->type(end.keys);
    if (end.signal != 0) pty_->send_signal(end.signal);
    EXPECT_EQ(pty_->wait_exit(), end.status) << pty_->screen_dump();
    EXPECT_TRUE(ends_on_fresh_line(*pty_, end.row != 0 ? end.row : under_the_report()));
    EXPECT_TRUE(same_terminal_mode(pty_->initial_mode(), pty_->current_mode()));
    // The screen is the run's result: it stays, no alternate screen takes it away.
    EXPECT_EQ(pty_->output().find("\x1b[?1049"), std::string::npos);
  }
}

// Without a terminal the transcript on standard output ends with a line end however the
// run ends; a signal in the pause after a pass finds it stopped just after the marks.
TEST(FreshLineWithoutTerminal, EveryEndEndsTheTranscriptsLastLine) {
  constexpr const char* no_pass = "5\n3\n0\n0\n";  // 5 to 3: the closing reads end it
  constexpr const char* one_pass = "1\n1\n0\n0\n";
  const struct {
    const char* name;
    const char* input;
    bool files_taken;
    int signal;  // sent once the pass's line is out, in the pause after it
    int status;
  } plain_ends[] = {
      {"normal end", no_pass, false, 0, 0},
      {"run-time error report", no_pass, true, 0, 19},
      {"SIGTERM in the pause", one_pass, false, SIGTERM, 128 + SIGTERM},
      {"SIGHUP in the pause", one_pass, false, SIGHUP, 128 + SIGHUP},
  };
  for (const auto& end : plain_ends) {
    SCOPED_TRACE(end.name);
    const ScratchDirectory scratch("fresh_line_plain");
    if (end.files_taken)
      for (std::string_view name : output_files) fs::create_directories(scratch.path() / name);
    PlainRunOptions options;
    options.signal_when = "During the exploration...";
    options.signal_number = end.signal;
    const PlainRun run =
        run_without_terminal(timeprobe, scratch.path().string(), end.input, options);
    EXPECT_EQ(run.status, end.status) << run.error;
    ASSERT_FALSE(run.output.empty());
    EXPECT_EQ(run.output.back(), '\n') << run.output;
    const std::size_t report = run.output.find("Runtime error");
    if (report != std::string::npos) {
      EXPECT_TRUE(report == 0 || run.output[report - 1] == '\n') << run.output;
    }
  }
}

}  // namespace
