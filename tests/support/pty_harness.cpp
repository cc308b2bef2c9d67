// The child side of both runners does only async-signal-safe work between fork() and
// execve(): everything it needs (argument and environment arrays) is built before the
// fork. The master and the pipes are non-blocking in the parent, so a read loop stops at
// "nothing more for now" and every wait happens in poll(), never in read().
//
// The terminal is made with openpty() and handed to the child with login_tty(), the two
// halves of forkpty(): doing it in two steps lets the parent keep a slave descriptor and
// read the terminal's mode before the child can change it.
#include "tests/support/pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Without a pidfd (old kernels) the child's end is noticed by checking this often.
constexpr int exit_check_slice_ms = 20;
constexpr std::size_t read_chunk = 4096;

[[noreturn]] void fail_system(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

void set_flags(int fd, int fd_flags, int status_flags) {
  if (fd_flags != 0) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | fd_flags);
  if (status_flags != 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | status_flags);
}

// The name of an environment entry or change ("NAME=value" or "NAME").
std::string_view entry_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// The environment the test runs in, with the terminal type our console expects, without
// NO_COLOR, and with `changes` applied.
class ChildEnvironment {
 public:
  explicit ChildEnvironment(const EnvironmentChanges& changes = {}) {
    EnvironmentChanges all = {"TERM=xterm-256color", "NO_COLOR"};
    all.insert(all.end(), changes.begin(), changes.end());
    for (char** entry = environ; *entry != nullptr; ++entry) storage_.emplace_back(*entry);
    for (const std::string& change : all) {
      std::erase_if(storage_, [&](const std::string& entry) {
        return entry_name(entry) == entry_name(change);
      });
      if (change.find('=') != std::string::npos) storage_.push_back(change);
    }
    for (std::string& entry : storage_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
  }
  char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> storage_;
  std::vector<char*> pointers_;
};

// The program's path followed by its arguments, as execve() takes them.
class ChildArguments {
 public:
  ChildArguments(const std::string& program, const std::vector<std::string>& arguments)
      : storage_{program} {
    storage_.insert(storage_.end(), arguments.begin(), arguments.end());
    for (std::string& argument : storage_) pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
  }
  char* const* get() const { return pointers_.data(); }

 private:
  std::vector<std::string> storage_;
  std::vector<char*> pointers_;
};

// The test runner may have signals ignored or blocked (CI shells often ignore SIGINT
// for background jobs); the program under test must start with the defaults, or
// Ctrl-C would do nothing. No core files from the signal tests either.
void reset_child_signals() {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &default_action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
}

[[noreturn]] void exec_child(const char* directory, char* const* argv, char* const* envp) {
  reset_child_signals();
  if (chdir(directory) != 0) _exit(126);
  execve(argv[0], argv, envp);
  _exit(127);
}

// Writes all of `bytes` to a non-blocking descriptor, waiting in poll() while it is full.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, -1);
    } else if (n < 0 && errno != EINTR) {
      fail_system("write to child");
    }
  }
}

// Reads what `fd` holds now into `out`; false once it reports end of data (or EIO, a
// master whose slave side is closed everywhere).
bool read_available(int fd, std::string& out) {
  char buffer[read_chunk];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return false;
    } else if (errno == EAGAIN) {
      return true;
    } else if (errno != EINTR) {
      return false;
    }
  }
}

// Waits until `pid` ends or `deadline` passes; true with its waitpid() status if it ended.
bool wait_child(pid_t pid, int pidfd, Clock::time_point deadline, int& wait_status) {
  for (;;) {
    const pid_t done = waitpid(pid, &wait_status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) fail_system("waitpid");
    const int left = remaining_ms(deadline);
    if (left == 0) return false;
    pollfd p{pidfd, POLLIN, 0};
    if (pidfd >= 0) {
      poll(&p, 1, left);
    } else {
      poll(nullptr, 0, std::min(left, exit_check_slice_ms));
    }
  }
}

void kill_and_wait(pid_t pid, int& wait_status) {
  kill(pid, SIGKILL);
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
}

// Through syscall(): this C library's <sys/pidfd.h> declares pidfd_open without C linkage.
int open_pidfd(pid_t pid) {
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) set_flags(fd, FD_CLOEXEC, 0);
  return fd;
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

int shell_status(int wait_status) {
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return WEXITSTATUS(wait_status);
}

Pty::Pty(const std::string& program, const std::string& directory, PtySize size,
         const std::vector<std::string>& arguments, ErrorOutput error,
         const EnvironmentChanges& environment_changes)
    : screen_(std::make_unique<VtermScreen>(size.rows, size.columns)) {
  winsize window{static_cast<unsigned short>(size.rows), static_cast<unsigned short>(size.columns),
                 0, 0};
  if (openpty(&master_, &slave_, nullptr, nullptr, &window) != 0) fail_system("openpty");
  set_flags(master_, FD_CLOEXEC, 0);
  set_flags(slave_, FD_CLOEXEC, 0);
  int error_pipe[2] = {-1, -1};
  if (error == ErrorOutput::apart && pipe2(error_pipe, O_CLOEXEC) != 0) fail_system("pipe2");
  tcgetattr(slave_, &initial_mode_);
  const ChildArguments argv(program, arguments);
  const ChildEnvironment environment(environment_changes);
  pid_ = fork();
  if (pid_ < 0) fail_system("fork");
  if (pid_ == 0) {
    close(master_);
    if (login_tty(slave_) != 0) _exit(125);
    if (error_pipe[1] >= 0) dup2(error_pipe[1], STDERR_FILENO);
    exec_child(directory.c_str(), argv.get(), environment.get());
  }
  running_ = true;
  set_flags(master_, 0, O_NONBLOCK);
  if (error_pipe[1] >= 0) {
    close(error_pipe[1]);
    error_ = error_pipe[0];
    set_flags(error_, 0, O_NONBLOCK);
  }
  pidfd_ = open_pidfd(pid_);
}

Pty::~Pty() {
  if (running_) kill_and_reap();
  close_fd(pidfd_);
  close_fd(error_);
  close_fd(master_);
  close_fd(slave_);
}

std::string Pty::screen_dump() const {
  std::ostringstream dump;
  for (int y = 1; y <= screen_->rows(); ++y) dump << y << ": " << screen_->row_text(y) << '\n';
  dump << "cursor at (" << screen_->cursor_column() << ", " << screen_->cursor_row() << ")\n";
  return dump.str();
}

void Pty::type(std::string_view keys) { write_all(master_, keys); }

void Pty::send_signal(int signal_number) {
  if (running_) kill(pid_, signal_number);
}

std::optional<Clock::duration> Pty::flood_signal(int signal_number,
                                                 std::chrono::milliseconds flood) {
  // Short enough that signals arrive while the child handles the one before.
  constexpr auto between_sends = std::chrono::microseconds{100};
  const auto start = Clock::now();
  std::optional<Clock::duration> ended_after;
  while (Clock::now() - start < flood) {
    send_signal(signal_number);
    if (!ended_after && !still_running()) ended_after = Clock::now() - start;
    std::this_thread::sleep_for(between_sends);
  }
  return ended_after;
}

void Pty::resize(PtySize size) {
  drain();
  const winsize window{static_cast<unsigned short>(size.rows),
                       static_cast<unsigned short>(size.columns), 0, 0};
  if (ioctl(master_, TIOCSWINSZ, &window) != 0) fail_system("TIOCSWINSZ");
  screen_ = std::make_unique<VtermScreen>(size.rows, size.columns);
}

void Pty::hang_up() {
  drain();
  close_fd(master_);
}

void Pty::set_mode(const termios& mode) { tcsetattr(slave_, TCSANOW, &mode); }

void Pty::stop_output() {
  if (tcflow(slave_, TCOOFF) != 0) fail_system("tcflow");
}

void Pty::start_output() {
  if (tcflow(slave_, TCOON) != 0) fail_system("tcflow");
}

bool Pty::wait_stopped(std::chrono::milliseconds timeout) {
  constexpr int check_slice_ms = 2;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int wait_status = 0;
    const pid_t done = waitpid(pid_, &wait_status, WNOHANG | WUNTRACED);
    if (done == pid_ && WIFSTOPPED(wait_status)) return true;
    if (done == pid_) {
      reap(wait_status);
      return false;
    }
    if (remaining_ms(deadline) == 0) return false;
    poll(nullptr, 0, check_slice_ms);
  }
}

bool Pty::still_running(int wait_ms) {
  if (running_) pump(wait_ms);
  return running_;
}

// Feeds whatever the child wrote to the screen and returns libvterm's answers to it;
// keeps what it wrote to a standard error of its own.
void Pty::drain() {
  if (error_ >= 0 && !read_available(error_, error_output_)) close_fd(error_);
  if (master_ < 0) return;
  std::string chunk;
  read_available(master_, chunk);
  if (chunk.empty()) return;
  output_ += chunk;
  screen_->feed(chunk);
  const std::string replies = screen_->take_replies();
  if (!replies.empty()) write_all(master_, replies);
}

// Sleeps until the child writes or ends, at most `timeout_ms`; true if it wrote to the
// terminal. poll() passes over the descriptors that are -1 (no pidfd, no error pipe).
bool Pty::pump(int timeout_ms) {
  pollfd watched[3] = {{master_, POLLIN, 0}, {pidfd_, POLLIN, 0}, {error_, POLLIN, 0}};
  const int wait_ms = pidfd_ >= 0 ? timeout_ms : std::min(timeout_ms, exit_check_slice_ms);
  const int ready = poll(watched, 3, wait_ms);
  if (ready < 0) return false;
  const std::size_t before = output_.size();
  drain();
  int wait_status = 0;
  if (waitpid(pid_, &wait_status, WNOHANG) == pid_) {
    reap(wait_status);
    drain();
  }
  return output_.size() != before;
}

void Pty::reap(int wait_status) {
  running_ = false;
  status_ = shell_status(wait_status);
  if (WIFSIGNALED(wait_status)) exit_signal_ = WTERMSIG(wait_status);
}

void Pty::kill_and_reap() {
  int wait_status = 0;
  kill_and_wait(pid_, wait_status);
  reap(wait_status);
}

testing::AssertionResult Pty::wait_for(const std::function<bool()>& done,
                                       std::chrono::milliseconds timeout) {
  return wait_until(done, timeout, -1);
}

testing::AssertionResult Pty::wait_for_state(const std::function<bool()>& done,
                                             std::chrono::milliseconds timeout) {
  constexpr int recheck_ms = 5;
  return wait_until(done, timeout, recheck_ms);
}

// recheck_ms < 0: `done` is checked only after output arrives.
testing::AssertionResult Pty::wait_until(const std::function<bool()>& done,
                                         std::chrono::milliseconds timeout, int recheck_ms) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) return testing::AssertionSuccess();
    if (!running_) {
      return testing::AssertionFailure()
             << "the program ended (status " << status_ << ") first; screen:\n"
             << screen_dump();
    }
    const int left = remaining_ms(deadline);
    if (left == 0) {
      return testing::AssertionFailure()
             << "timed out after " << timeout.count() << " ms; screen:\n"
             << screen_dump();
    }
    pump(recheck_ms < 0 ? left : std::min(left, recheck_ms));
  }
}

int Pty::wait_exit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (running_) {
    const int left = remaining_ms(deadline);
    if (left == 0) {
      kill_and_reap();
      return pty_no_exit;
    }
    pump(left);
  }
  drain();
  return status_;
}

termios Pty::current_mode() const {
  termios mode{};
  tcgetattr(slave_, &mode);
  return mode;
}

std::string Pty::take_unread_input() {
  set_flags(slave_, 0, O_NONBLOCK);
  std::string unread;
  read_available(slave_, unread);
  return unread;
}

std::string nohup_script(const std::filesystem::path& directory, const std::string& program) {
  const std::filesystem::path script = directory / "under_nohup.sh";
  std::ofstream(script) << "#!/bin/sh\nexec nohup '" << program << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script.string();
}

namespace {

// Where the plain runner's parent stands: input still to send, output gathered so far.
// A pipe is -1 once closed, or when the child has no such descriptor.
struct PlainPipes {
  int to_child = -1;
  int from_output = -1;
  int from_error = -1;
  std::string_view input;
  std::string output;
  std::string error;
};

// Reads what `fd` holds into `out`, and closes it at its end.
void read_until_end(int& fd, std::string& out) {
  if (fd >= 0 && !read_available(fd, out)) close_fd(fd);
}

// One poll() round: sends what the child's input pipe takes (closing it once all is
// sent), reads what its output pipes hold. False once both have reached their end.
bool exchange(PlainPipes& pipes, int timeout_ms) {
  pollfd watched[3] = {
      {pipes.from_output, POLLIN, 0}, {pipes.from_error, POLLIN, 0}, {pipes.to_child, POLLOUT, 0}};
  poll(watched, 3, timeout_ms);
  if (pipes.to_child >= 0 && watched[2].revents != 0) {
    const ssize_t n = ::write(pipes.to_child, pipes.input.data(), pipes.input.size());
    if (n > 0) pipes.input.remove_prefix(static_cast<std::size_t>(n));
    if (pipes.input.empty() || (n < 0 && errno == EPIPE)) close_fd(pipes.to_child);
  }
  read_until_end(pipes.from_output, pipes.output);
  read_until_end(pipes.from_error, pipes.error);
  return pipes.from_output >= 0 || pipes.from_error >= 0;
}

// A child that stops reading its input makes our write fail with EPIPE; the signal that
// comes with it must not end the test runner.
class SigpipeBlocked {
 public:
  SigpipeBlocked() {
    sigemptyset(&pipe_only_);
    sigaddset(&pipe_only_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only_, &before_);
  }
  ~SigpipeBlocked() {
    const timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_only_, nullptr, &no_wait) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  SigpipeBlocked(const SigpipeBlocked&) = delete;
  SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

 private:
  sigset_t pipe_only_{};
  sigset_t before_{};
};

}  // namespace

PlainRun run_without_terminal(const std::string& program, const std::string& directory,
                              std::string_view input, const PlainRunOptions& options) {
  int in_pipe[2];
  int out_pipe[2] = {-1, -1};
  int err_pipe[2];
  if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0 ||
      (!options.standard_output_closed && pipe2(out_pipe, O_CLOEXEC) != 0)) {
    fail_system("pipe2");
  }
  if (options.standard_output_broken) close_fd(out_pipe[0]);
  const ChildArguments argv(program, options.arguments);
  const ChildEnvironment environment;
  const pid_t pid = fork();
  if (pid < 0) fail_system("fork");
  if (pid == 0) {
    setsid();  // leaves the test's terminal, if it has one: /dev/tty cannot be opened
    dup2(in_pipe[0], STDIN_FILENO);
    if (out_pipe[1] >= 0) {
      dup2(out_pipe[1], STDOUT_FILENO);
    } else {
      close(STDOUT_FILENO);
    }
    dup2(err_pipe[1], STDERR_FILENO);
    exec_child(directory.c_str(), argv.get(), environment.get());
  }
  close(in_pipe[0]);
  close_fd(out_pipe[1]);
  close(err_pipe[1]);
  PlainPipes pipes{in_pipe[1], out_pipe[0], err_pipe[0], input, {}, {}};
  for (const int fd : {pipes.to_child, pipes.from_output, pipes.from_error}) {
    if (fd >= 0) set_flags(fd, 0, O_NONBLOCK);
  }
  if (input.empty()) close_fd(pipes.to_child);
  int pidfd = open_pidfd(pid);
  const auto deadline = Clock::now() + options.timeout;
  {
    const SigpipeBlocked quiet_pipe;
    bool signal_owed = options.signal_number != 0;
    while (remaining_ms(deadline) > 0 && exchange(pipes, remaining_ms(deadline))) {
      if (signal_owed && pipes.output.find(options.signal_when) != std::string::npos) {
        kill(pid, options.signal_number);
        signal_owed = false;
      }
    }
  }
  close_fd(pipes.to_child);
  close_fd(pipes.from_output);
  close_fd(pipes.from_error);
  int wait_status = 0;
  PlainRun run;
  if (!wait_child(pid, pidfd, deadline, wait_status)) {
    kill_and_wait(pid, wait_status);
  } else {
    run.status = shell_status(wait_status);
  }
  close_fd(pidfd);
  run.output = std::move(pipes.output);
  run.error = std::move(pipes.error);
  return run;
}
