// timeprobe's failures end to end, with the real binary: a bad number is asked again in
// a real terminal, a run that cannot create its files says so before the dialogue, a
// timeprobe's failures end to end, with the real binary: a bad number is asked again in
// a real terminal, a run that cannot create its files says so before the dialogue, a
// run file that is a symbolic link or a FIFO is refused (its target left alone, its
// reader never waited for), closed standard descriptors do not let the run files take
// their place, a standard output that takes nothing, a file-size limit and a closed
// output pipe are failed writes and not deaths by signal, a start without
// descriptors for the break key ends at once, and standard input that cannot be read
// ends the dialogue with its report.
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "run_format/model/output_files.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/pty_harness.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_mode.h"

namespace {

namespace fs = std::filesystem;

const std::string program = TIMEPROBE_PATH;

class TimeprobeFailuresE2e : public testing::Test {
 protected:
  std::string file(std::string_view name) const {
    std::ifstream in(directory_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The prompt at `row`, shown and waiting for its line.
  static bool prompt_waits(Pty& pty, int row, std::string_view prompt) {
    return pty.screen().row_text(row) == prompt.substr(0, prompt.size() - 1) &&
           pty.screen().cursor_row() == row;
  }

  const ScratchDirectory scratch_{"timeprobe_failures"};
  const fs::path& directory_ = scratch_.path();
};

// On a terminal a refused word is asked for again, under a line saying why.
TEST_F(TimeprobeFailuresE2e, ABadNumberIsAskedAgainUnderItsReason) {
  Pty pty(program, directory_);
  constexpr std::string_view first = "Drawings from (0) ?: ";
  ASSERT_TRUE(pty.wait_for([&] { return prompt_waits(pty, 4, first); })) << pty.screen_dump();
  pty.type("abc\r");
  ASSERT_TRUE(pty.wait_for([&] { return prompt_waits(pty, 6, first); })) << pty.screen_dump();
  EXPECT_EQ(pty.screen().row_text(4), "Drawings from (0) ?: abc");
  EXPECT_EQ(pty.screen().row_text(5), "not a number (only the first word of a line counts)");
  pty.type("5\r");
  ASSERT_TRUE(pty.wait_for([&] { return pty.screen().row_text(7) == "Drawing to (65535) ?:"; }))
      << pty.screen_dump();
  pty.type("\x03");
  EXPECT_EQ(pty.wait_exit(), 255);
}

// Every run file's name taken by a folder: the report comes at once, with the first
// file's code and name, and the four numbers typed meanwhile are never asked for.
TEST_F(TimeprobeFailuresE2e, FilesThatCannotBeCreatedAreReportedBeforeTheDialogue) {
  for (std::string_view name : output_files) fs::create_directory(directory_ / name);
  Pty pty(program, directory_);
  pty.type("1\r2\r3\r4\r");
  EXPECT_EQ(pty.wait_exit(), 19);
  const std::string& output = pty.output();
  EXPECT_NE(output.find("Runtime error 019 at create_stream(tdatheap.da0)."), std::string::npos)
      << output;
  EXPECT_EQ(output.find("Drawings"), std::string::npos);
  EXPECT_FALSE(fs::exists(directory_ / input_log_file));
}

// A folder the run may not write: the run ends before the dialogue, and the report's
// second line is the system's reason under the first file's name. Root may write into a
// folder whatever its mode, so as root the folder is made read-only as a read-only disk
// is, by a read-only bind mount in a mount namespace of the run's own, which ends with
// it; as anyone else the folder's mode takes the write permission away.
TEST_F(TimeprobeFailuresE2e, AReadOnlyFolderIsReportedWithTheSystemsReason) {
  const fs::path folder = directory_ / "run";
  fs::create_directory(folder);
  const bool root = ::geteuid() == 0;
  const fs::path script = directory_ / "read_only.sh";
  // The folder mounted read-only onto itself, entered anew through the mount (99: none).
  const std::string_view mount_read_only =
      "unshare --mount --propagation private sh -c "
      "'mount --bind -o ro . . || exit 99; cd \"$PWD\" && exec \"$0\"' ";
  std::ofstream(script) << "#!/bin/sh\nexec " << (root ? mount_read_only : "") << "'" << program
                        << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  if (!root) fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  const PlainRun run = run_without_terminal(script.string(), folder, "5\n3\n0\n0\n\n");
  fs::permissions(folder, fs::perms::owner_all);
  if (root && (run.status == 99 || run.error.find("unshare") != std::string::npos))
    GTEST_SKIP() << "no read-only bind mount here: " << run.error;
  EXPECT_EQ(run.status, 5) << run.error;
  const std::string reason = root ? "Read-only file system" : "Permission denied";
  EXPECT_NE(run.output.find("Runtime error 005 at create_stream(tdatheap.da0).\r\n"
                            "tdatheap.da0: " +
                            reason + "\r\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("Drawings"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(TimeprobeFailuresE2e, ARunFileThatIsASymbolicLinkIsRefused) {
  const fs::path victim = directory_ / "victim";
  std::ofstream(victim) << "precious";
  fs::create_directory(directory_ / "run");
  const fs::path counter_log = directory_ / "run" / output_files[counter_log_file];
  fs::create_symlink(victim, counter_log);
  const PlainRun run = run_without_terminal(program, directory_ / "run", "5\n3\n0\n0\n\n");
  EXPECT_EQ(run.status, 18);
  EXPECT_NE(run.output.find("Runtime error 018 at create_stream(bcounter.lst).\r\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(file("victim"), "precious");
  EXPECT_TRUE(fs::is_symlink(counter_log));
}

// Without a terminal and with standard output closed, the screen's text must not end up
// in a run file that took descriptor 1. The answers run no pass: 5 to 3.
TEST_F(TimeprobeFailuresE2e, AClosedStandardOutputDoesNotLetRunFilesTakeItsPlace) {
  const PlainRun run = run_without_terminal(program, directory_, "5\n3\n0\n0\n\n",
                                            {.arguments = {}, .standard_output_closed = true});
  EXPECT_EQ(run.status, 0) << run.error;
  for (std::string_view name : output_files) EXPECT_EQ(file(name), "") << name;
  EXPECT_EQ(file(input_log_file),
            "Current Drawings From (0) ?: 5\r\n"
            "Current Drawings To (65535) ?: 3\r\n"
            "Current Left Shift Factor Number (127) [-] ?: 0\r\n"
            "Current Right Shift Factor Number (127) [+] ?: 0\r\n");
}

// Without a terminal and with standard output on a device that takes nothing, the
// screen's text is a write failure: the run ends before it takes a number, with the
// report on standard error, as standard output cannot take it either.
TEST_F(TimeprobeFailuresE2e, AStandardOutputThatTakesNothingEndsTheRunBeforeTheDialogue) {
  const fs::path script = directory_ / "to_full.sh";
  std::ofstream(script) << "#!/bin/sh\nexec '" << program << "' > /dev/full\n";
  fs::permissions(script, fs::perms::owner_all);
  const PlainRun run = run_without_terminal(script.string(), directory_, "5\n3\n0\n0\n\n");
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.error,
            "Runtime error 101 at end_write(console).\r\nconsole: No space left on device\r\n");
  EXPECT_EQ(file(input_log_file), "");
}

// A file-size limit (ulimit -f) that the first pass's record crosses: the write fails,
// the run ends with the report and status 101 instead of dying of SIGXFSZ, and every file
// ends on a whole step: the list files on whole records, the log on whole passes.
TEST_F(TimeprobeFailuresE2e, AFileSizeLimitIsAFailedWriteAndLeavesWholeSteps) {
  PlainRun run;
  {
    const FileSizeLimit limit(200);  // the input log fits, no event record does
    run = run_without_terminal(program, directory_, "1\n20\n0\n0\n");
  }
  EXPECT_EQ(run.status, 101) << run.error;
  // The report: its place, the system's reason under the same file's name, the cut-back.
  constexpr std::string_view place = "Runtime error 101 at close_stream(";
  const std::size_t report_at = run.output.find(place);
  ASSERT_NE(report_at, std::string::npos) << run.output;
  const std::size_t name_at = report_at + place.size();
  const std::string name = run.output.substr(name_at, run.output.find(')', name_at) - name_at);
  EXPECT_EQ(run.output.substr(report_at),
            std::string(place) + name + ").\r\n" + name +
                ": File too large\r\n"
                "The file was cut back to the end of its last whole step.\r\n");
  EXPECT_EQ(file(input_log_file).size(), 166u);
  const auto lines = [](const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2))
      ++count;
    return count;
  };
  for (std::size_t list = first_list_file; list < counter_log_file; ++list) {
    const std::string text = file(output_files[list]);
    EXPECT_TRUE(text.size() >= 2 ? text.compare(text.size() - 2, 2, "\r\n") == 0 : text.empty())
        << output_files[list];
    EXPECT_EQ(lines(text) % 13, 0u) << output_files[list];
  }
  EXPECT_EQ(lines(file(output_files[counter_log_file])) % 4, 0u);
}

// `timeprobe | head -c 0`: the screen's text meets a closed pipe. The write fails with
// EPIPE and is reported as the write failure it is, instead of the program dying of
// SIGPIPE in the dialogue with 141.
TEST_F(TimeprobeFailuresE2e, AClosedOutputPipeIsAFailedWrite) {
  const PlainRun run = run_without_terminal(program, directory_, "5\n3\n0\n0\n\n",
                                            {.arguments = {}, .standard_output_broken = true});
  EXPECT_EQ(run.status, 101) << run.error;
  EXPECT_EQ(run.error, "Runtime error 101 at end_write(console).\r\nconsole: Broken pipe\r\n");
}

// A FIFO in a run file's place at the start: the report comes at once with code 19 and
// the terminal is as it was, where the open used to wait for a reader that never came.
TEST_F(TimeprobeFailuresE2e, AFifoInARunFilesPlaceIsReportedAtOnce) {
  ASSERT_EQ(::mkfifo((directory_ / output_files[counter_log_file]).c_str(), 0600), 0);
  Pty pty(program, directory_);
  EXPECT_EQ(pty.wait_exit(), 19) << pty.screen_dump();
  EXPECT_NE(pty.output().find("Runtime error 019 at create_stream(bcounter.lst)."),
            std::string::npos)
      << pty.output();
  EXPECT_TRUE(fs::is_fifo(directory_ / output_files[counter_log_file]));
  EXPECT_FALSE(fs::exists(directory_ / input_log_file));
  EXPECT_TRUE(same_terminal_mode(pty.initial_mode(), pty.current_mode()));
}

// Five descriptors: 0-2 and the terminal leave none for the wake-up pipe, without which
// Ctrl-C in a pause would wait for the pause's end. The program says so on standard
// error and ends with 71 before it sets the terminal's mode or creates a file.
TEST_F(TimeprobeFailuresE2e, NoDescriptorsForTheBreakKeyEndTheStartAtOnce) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers test memory through a pipe of their own, which five "
                  "descriptors leave no room for: their checks fail before ours";
#endif
  Pty pty("/bin/sh", directory_, {}, {"-c", "ulimit -n 5 && exec \"$0\"", program},
          ErrorOutput::apart);
  EXPECT_EQ(pty.wait_exit(), 71) << pty.screen_dump();
  const std::string& error = pty.error_output();
  EXPECT_EQ(error.find("timeprobe: cannot set up the break key and the signals: "), 0u) << error;
  EXPECT_EQ(error.find('\n'), error.size() - 1) << "one line";
  EXPECT_EQ(pty.output(), "");
  EXPECT_TRUE(same_terminal_mode(pty.initial_mode(), pty.current_mode()));
  for (std::string_view name : output_files) EXPECT_FALSE(fs::exists(directory_ / name)) << name;
}

// Standard input that fails is no answer: the dialogue ends at its first read with the
// run-time report naming the input and the system's reason, status 100, and no number
// is logged and no pass made. A folder fails with EISDIR; a pseudo terminal's master
// whose slave side is closed fails with EIO.
TEST_F(TimeprobeFailuresE2e, StandardInputThatCannotBeReadEndsTheDialogue) {
  fs::create_directory(directory_ / "folder");
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);  // inherited by the shell below
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  ::close(::open(::ptsname(master), O_RDWR | O_NOCTTY));
  struct Case {
    std::string redirect;
    std::string reason;
  };
  const Case cases[] = {
      {"< folder", "Is a directory"},
      {"<&" + std::to_string(master), "Input/output error"},
  };
  for (const Case& c : cases) {
    const PlainRun r = run_without_terminal(
        "/bin/sh", directory_.string(), "", {.arguments = {"-c", "exec \"$0\" " + c.redirect, program}});
    EXPECT_EQ(r.status, 100) << c.redirect << ": " << r.error;
    EXPECT_NE(r.output.find("Drawings from (0) ?: \nRuntime error 100 at read(standard input).\r\n"
                            "standard input: " +
                            c.reason + "\r\n"),
              std::string::npos)
        << c.redirect << ": " << r.output;
    EXPECT_EQ(file("Inputval.lst"), "") << c.redirect;
    EXPECT_EQ(file("bcounter.lst"), "") << c.redirect;
  }
  ::close(master);
}

}  // namespace
