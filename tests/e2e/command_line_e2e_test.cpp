// The real binaries with arguments, in an empty working directory: once with a pseudo
// terminal as their controlling terminal and standard input and output (as typed in a
// shell), once with no terminal and pipes (as from cron). -h, -V and a refused argument
// must answer on the right descriptor with the right status and leave the terminal, its
// mode and the directory exactly as they were; before these options existed, --help
// started a run that emptied fifteen files here and waited for the keyboard.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch_directory.h"

namespace {

using namespace std::chrono_literals;

struct Outcome {
  int status = pty_no_exit;
  std::string out;  // standard output, carriage returns of the terminal removed
  std::string err;
  bool mode_kept = true;
};

// Reads both descriptors until both reach their end (true) or the time-out passes.
bool drain(int out_fd, int err_fd, Outcome& outcome, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&outcome.out, &outcome.err};
  int open_count = 2;
  while (open_count > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left <= 0ms || poll(fds, 2, static_cast<int>(left.count())) <= 0) return false;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {  // end of a pipe, or EIO once the terminal's last user is gone
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  return true;
}

int finish(pid_t pid, bool ended_in_time) {
  if (!ended_in_time) kill(pid, SIGKILL);
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  return ended_in_time ? shell_status(wait_status) : pty_no_exit;
}

[[noreturn]] void exec_in(const std::string& directory, const std::string& program,
                          const std::vector<std::string>& arguments) {
  if (chdir(directory.c_str()) != 0) _exit(126);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// With a terminal: the child leads a new session whose controlling terminal is a fresh
// pseudo terminal on its standard input and output; standard error is a pipe.
Outcome answer_in_terminal(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& directory) {
  Outcome outcome;
  int master = -1, slave = -1, err_pipe[2];
  winsize size{25, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0 || pipe(err_pipe) != 0) {
    ADD_FAILURE() << "no pseudo terminal";
    return outcome;
  }
  termios before{};
  tcgetattr(slave, &before);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(master);
    close(slave);
    close(err_pipe[0]);
    close(err_pipe[1]);
    exec_in(directory, program, arguments);
  }
  close(err_pipe[1]);
  // The parent keeps its slave descriptor to read the mode afterwards, so the master
  // never reports the end; the child's exit ends the reading instead.
  const auto deadline = std::chrono::steady_clock::now() + pty_default_timeout;
  bool ended = false;
  int wait_status = 0;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    drain(master, err_pipe[0], outcome, 50ms);
    ended = waitpid(pid, &wait_status, WNOHANG) == pid;
  }
  if (ended) {
    drain(master, err_pipe[0], outcome, 200ms);
    outcome.status = shell_status(wait_status);
  } else {
    outcome.status = finish(pid, false);
  }
  termios after{};
  tcgetattr(slave, &after);
  outcome.mode_kept = before.c_lflag == after.c_lflag && before.c_iflag == after.c_iflag &&
                      before.c_oflag == after.c_oflag;
  std::erase(outcome.out, '\r');
  for (int fd : {master, slave, err_pipe[0]}) close(fd);
  return outcome;
}

// Without a terminal: a new session with none, `input` on standard input, output on pipes.
Outcome answer_without_terminal(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string& directory, const std::string& input = "") {
  Outcome outcome;
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    ADD_FAILURE() << "no pipes";
    return outcome;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(in_pipe[0], STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      close(fd);
    exec_in(directory, program, arguments);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // A few short lines fit the pipe, so writing them all first cannot block.
  const bool written =
      write(in_pipe[1], input.data(), input.size()) == static_cast<ssize_t>(input.size());
  EXPECT_TRUE(written);
  close(in_pipe[1]);
  // Both pipes at their end means the child has closed them by exiting; a time-out means
  // it is still running (a run that started by mistake), and it is killed.
  outcome.status = finish(pid, drain(out_pipe[0], err_pipe[0], outcome, pty_default_timeout));
  close(out_pipe[0]);
  close(err_pipe[0]);
  return outcome;
}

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
      {i, "irqmask", {"--help"}, 0, Case::help, ""},
      {i, "irqmask", {"-V"}, 0, Case::version, ""},
      {i, "irqmask", {"-x"}, 2, Case::refused, "unrecognized option '-x'"},
  };
}

void expect_answer(const Case& c, const Outcome& o) {
  EXPECT_EQ(o.status, c.status);
  switch (c.answer) {
    case Case::help:
      EXPECT_EQ(o.out.rfind("Usage: " + c.name + " [-h | --help] [-V | --version]\n", 0), 0u)
          << o.out;
      EXPECT_NE(o.out.find("Exit status:"), std::string::npos) << o.out;
      EXPECT_EQ(o.err, "");
      break;
    case Case::version:
      EXPECT_EQ(o.out, c.name + " " + EXPECTED_VERSION + "\n");
      EXPECT_EQ(o.err, "");
      break;
    case Case::refused:
      EXPECT_EQ(o.out, "");
      EXPECT_EQ(o.err,
                c.name + ": " + c.error + "\nTry '" + c.name + " --help' for more information.\n");
      break;
  }
  // The console would have sent escape sequences (mode, colours, clearing) at its start.
  EXPECT_EQ(o.out.find('\x1b'), std::string::npos);
}

TEST_F(CommandLineE2e, InATerminalTheOptionsAnswerAndTouchNothing) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name + " " + c.arguments.front());
    const Outcome o = answer_in_terminal(c.program, c.arguments, directory_);
    expect_answer(c, o);
    EXPECT_TRUE(o.mode_kept);
    EXPECT_TRUE(directory_empty());
  }
}

TEST_F(CommandLineE2e, WithoutATerminalTheOptionsAnswerAndTouchNothing) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name + " " + c.arguments.front());
    expect_answer(c, answer_without_terminal(c.program, c.arguments, directory_));
    EXPECT_TRUE(directory_empty());
  }
}

// "--" alone is no option at all: the run goes ahead as with no argument. First 1 and
// last 0 run no pass, so it ends at its closing reads, having shown its prompts and made
// its fifteen files.
TEST_F(CommandLineE2e, EndOfOptionsAloneRunsTheProgram) {
  const Outcome o = answer_without_terminal(TIMEPROBE_PATH, {"--"}, directory_, "1\n0\n0\n0\n");
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("Drawings from (0) ?: "), std::string::npos) << o.out;
  EXPECT_EQ(o.err, "");
  const auto files = std::distance(std::filesystem::directory_iterator(directory_),
                                   std::filesystem::directory_iterator());
  EXPECT_EQ(files, 15);
}

}  // namespace
