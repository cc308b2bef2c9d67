// The real binaries with arguments, in an empty working directory: once with a pseudo
// terminal as their controlling terminal and standard input and output (as typed in a
// shell), once with no terminal and pipes (as from cron). -h, -V and a refused argument
// must answer on the right descriptor with the right status and leave the terminal, its
// mode and the directory exactly as they were; before these options existed, --help
// started a run that emptied fifteen files here and waited for the keyboard.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "docs/help_texts.h"
#include "tests/support/pty_harness.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_mode.h"

namespace {

class CommandLineE2e : public testing::Test {
 protected:
  bool directory_empty() const { return std::filesystem::is_empty(directory_); }

  const ScratchDirectory scratch_{"command_line_e2e"};
  const std::filesystem::path& directory_ = scratch_.path();
};

struct Case {
  std::string program;  // a path
  std::string name;
  std::vector<std::string> arguments;
  int status;
  enum { help, version, refused } answer;
  std::string error;  // the first line of standard error, for a refused argument
};

std::vector<Case> cases() {
  const std::string t = TIMEPROBE_PATH, i = IRQMASK_PATH;
  return {
      {t, "timeprobe", {"--help"}, 0, Case::help, ""},
      {t, "timeprobe", {"-h"}, 0, Case::help, ""},
      {t, "timeprobe", {"--version"}, 0, Case::version, ""},
      {t, "timeprobe", {"-V"}, 0, Case::version, ""},
      {t, "timeprobe", {"--bogus"}, 2, Case::refused, "unrecognized option '--bogus'"},
      {t, "timeprobe", {"1", "2"}, 2, Case::refused, "unexpected argument '1'"},
      {t, "timeprobe", {"--resume", "--help"}, 0, Case::help, ""},
      {t, "timeprobe", {"--resume", "x"}, 2, Case::refused, "unexpected argument 'x'"},
      {t, "timeprobe", {"--start-or-resume"}, 2, Case::refused,
       "--start-or-resume needs --from, --to, --left and --right"},
      {t, "timeprobe", {"--new", "--from", "1"}, 2, Case::refused,
       "--from, --to, --left and --right go together; missing --to, --left, --right"},
      {i, "irqmask", {"--resume"}, 2, Case::refused, "unrecognized option '--resume'"},
      {i, "irqmask", {"--help"}, 0, Case::help, ""},
      {i, "irqmask", {"-V"}, 0, Case::version, ""},
      {i, "irqmask", {"-x"}, 2, Case::refused, "unrecognized option '-x'"},
      {i, "irqmask", {"-v", "-h"}, 0, Case::help, ""},
      {i, "irqmask", {"--verbose", "x"}, 2, Case::refused, "unexpected argument 'x'"},
      // An argument's control bytes never reach the terminal: escaped as the viewer does.
      {t, "timeprobe", {"\x1b]0;x\a"}, 2, Case::refused, "unexpected argument '\\x1b]0;x\\x07'"},
      {t, "timeprobe", {"--\x1b[2J"}, 2, Case::refused, "unrecognized option '--\\x1b[2J'"},
      {i, "irqmask", {"-\x9b"}, 2, Case::refused, "unrecognized option '-\\x9b'"},
      {i, "irqmask", {"a\\b\xc2\x9b\xc3\xa9"}, 2, Case::refused,
       "unexpected argument 'a\\\\b\\xc2\\x9b\xc3\xa9'"},
  };
}

// `out` is standard output with the terminal's carriage returns removed.
void expect_answer(const Case& c, int status, const std::string& out, const std::string& err) {
  EXPECT_EQ(status, c.status);
  switch (c.answer) {
    case Case::help:
      EXPECT_EQ(out.rfind(c.name == "timeprobe"
                              ? "Usage: timeprobe [--resume | --new | --start-or-resume]\n"
                                "                 [--from N --to N --left N --right N] [-h | "
                                "--help] [-V | --version]\n"
                              : "Usage: irqmask [-v | --verbose] [-h | --help] [-V | --version]\n",
                          0),
                0u)
          << out;
      // The keys, the statuses and the files as docs/ lists them, the manual page's from the
      // same lines.
      EXPECT_NE(
          out.find(c.name == "timeprobe" ? TIMEPROBE_EXIT_STATUS_HELP : IRQMASK_EXIT_STATUS_HELP),
          std::string::npos)
          << out;
      EXPECT_NE(out.find(c.name == "timeprobe" ? TIMEPROBE_KEYS_HELP : IRQMASK_KEYS_HELP),
                std::string::npos)
          << out;
      if (c.name == "timeprobe") {
        EXPECT_NE(out.find(TIMEPROBE_FILES_HELP), std::string::npos) << out;
      }
      EXPECT_EQ(err, "");
      break;
    case Case::version:
      EXPECT_EQ(out, c.name + " " + EXPECTED_VERSION + "\n");
      EXPECT_EQ(err, "");
      break;
    case Case::refused:
      EXPECT_EQ(out, "");
      EXPECT_EQ(err,
                c.name + ": " + c.error + "\nTry '" + c.name + " --help' for more information.\n");
      break;
  }
  // The console would have sent escape sequences (mode, colours, clearing) at its start.
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

// With a terminal: the program leads a new session whose controlling terminal is a fresh
// pseudo terminal on its standard input and output; standard error is a pipe apart.
TEST_F(CommandLineE2e, InATerminalTheOptionsAnswerAndTouchNothing) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name + " " + c.arguments.front());
    Pty pty(c.program, directory_, {}, c.arguments, ErrorOutput::apart);
    const int status = pty.wait_exit();
    std::string out = pty.output();
    std::erase(out, '\r');
    expect_answer(c, status, out, pty.error_output());
    EXPECT_TRUE(same_terminal_mode(pty.initial_mode(), pty.current_mode()));
    EXPECT_TRUE(directory_empty());
  }
}

// Without a terminal: a new session with none, nothing on standard input, output on pipes.
TEST_F(CommandLineE2e, WithoutATerminalTheOptionsAnswerAndTouchNothing) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name + " " + c.arguments.front());
    const PlainRun run =
        run_without_terminal(c.program, directory_, "", {.arguments = c.arguments});
    expect_answer(c, run.status, run.output, run.error);
    EXPECT_TRUE(directory_empty());
  }
}

// "--" alone is no option at all: the run goes ahead as with no argument. First 1 and
// last 0 run no pass, so it ends at its closing reads, having shown its prompts, made
// its fifteen files and said on standard error that it planned nothing.
TEST_F(CommandLineE2e, EndOfOptionsAloneRunsTheProgram) {
  const PlainRun run =
      run_without_terminal(TIMEPROBE_PATH, directory_, "1\n0\n0\n0\n", {.arguments = {"--"}});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.output.find("Drawings from (0) ?: "), std::string::npos) << run.output;
  EXPECT_EQ(run.error,
            "timeprobe: no pass planned: the last drawing comes before the first (0 is before "
            "1)\n");
  const auto files = std::distance(std::filesystem::directory_iterator(directory_),
                                   std::filesystem::directory_iterator());
  EXPECT_EQ(files, 15);
}

}  // namespace

namespace {

std::map<std::string, std::string> files_in(const std::filesystem::path& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in),
                                               std::istreambuf_iterator<char>()};
  }
  return files;
}

// The four numbers as options need no standard input: the transcript and the fifteen
// files are those of the same words piped in. A value the dialogue would refuse ends the
// program before anything is touched.
TEST_F(CommandLineE2e, NumbersAsOptionsNeedNoInputAndGiveThePipedRun) {
  const PlainRun piped = run_without_terminal(TIMEPROBE_PATH, directory_, "5\n$3\n300\n-1\n");
  const auto piped_files = files_in(directory_);
  std::filesystem::remove_all(directory_);
  std::filesystem::create_directories(directory_);
  const PlainRun given = run_without_terminal(
      TIMEPROBE_PATH, directory_, "",
      {.arguments = {"--from", "5", "--to=$3", "--left", "300", "--right", "-1"}});
  EXPECT_EQ(given.status, piped.status);
  EXPECT_EQ(given.output, piped.output);
  EXPECT_EQ(given.error, piped.error);
  EXPECT_EQ(files_in(directory_), piped_files);
  EXPECT_EQ(piped_files.size(), 15u);

  std::filesystem::remove_all(directory_);
  std::filesystem::create_directories(directory_);
  const PlainRun refused = run_without_terminal(
      TIMEPROBE_PATH, directory_, "",
      {.arguments = {"--from", "1", "--to", "l00", "--left", "8", "--right", "8"}});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.error, "timeprobe: --to: 'l00' is not a number the dialogue takes\n");
  EXPECT_EQ(refused.output, "");
  EXPECT_TRUE(directory_empty());
}

// --start-or-resume again and again in one folder, as a service restarted: the first start
// makes the run, every later one with the same numbers finds it complete and changes
// nothing, and other numbers are refused with their own status.
TEST_F(CommandLineE2e, StartOrResumeStartsOnceAndThenLeavesTheRunAlone) {
  const auto service = [this](const char* last) {
    return run_without_terminal(TIMEPROBE_PATH, directory_, "",
                                {.arguments = {"--start-or-resume", "--from", "5", "--to", last,
                                               "--left", "0", "--right", "0"}});
  };
  const PlainRun first = service("3");
  EXPECT_EQ(first.status, 0) << first.error;
  EXPECT_NE(first.output.find("Drawing to (65535) ?: 3"), std::string::npos) << first.output;
  const auto made = files_in(directory_);
  EXPECT_EQ(made.size(), 15u);
  const PlainRun again = service("$3");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.output, "");
  EXPECT_EQ(again.error, "timeprobe: the run is complete: 0 passes of 0; nothing to resume\n");
  EXPECT_EQ(files_in(directory_), made);
  const PlainRun other = service("4");
  EXPECT_EQ(other.status, 67);
  EXPECT_EQ(other.error,
            "timeprobe: this folder holds a run from 5 to 3, factors 0 and 0, not from 5 to 4, "
            "factors 0 and 0; nothing changed\n");
  EXPECT_EQ(files_in(directory_), made);
}

}  // namespace
