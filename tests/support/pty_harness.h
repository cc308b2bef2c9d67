#pragma once
// Runs a real program for end-to-end tests, either inside a pseudo terminal emulated by
// libvterm or with no controlling terminal at all (standard input, output and error on
// pipes). Either way the program starts with every signal at its default, none blocked,
// TERM=xterm-256color, and none of the harness's own descriptors (all close on exec).
//
// NO_COLOR is taken out of the environment the test itself runs in, so that a user's own
// setting changes no test; a test can give the child settings of its own.
//
// Invariants: every byte the child writes to the terminal is kept in output() and fed, in
// order, to screen(); whatever libvterm answers goes back to the child as input. The
// parent holds its own descriptor on the terminal's slave side for the child's whole life
// and beyond, so the terminal mode and the unread input queue can still be read after the
// child has exited. Waits never spin: they sleep in poll() on the master and on a pidfd of
// the child, and each has a time-out, after which the child is killed so that a broken
// program fails its test instead of hanging the suite. A child still running when its Pty
// goes away is killed and reaped. The child's output is read only inside the calls that
// wait (wait_for, wait_exit, still_running): between them a test can hold the terminal's
// output up, as a stalled terminal does, once the child has filled its buffer.
//
// Exit statuses are the shell's: the code passed to exit(), or 128 + the signal number
// when a signal ended the child. exit_signal() tells the two apart.
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/vterm_screen.h"

// Long enough for a slow CI machine running the programs under the sanitizers.
inline constexpr std::chrono::milliseconds pty_default_timeout{10000};

// Returned by wait_exit() when the child did not end within its time-out.
inline constexpr int pty_no_exit = -1;

struct PtySize {
  int columns = 80;
  int rows = 25;
};

// Where a Pty's child writes its standard error: to the terminal like the rest, or to a
// pipe of its own, so that a test can tell what went to which descriptor.
enum class ErrorOutput { terminal, apart };

// Changes to the child's environment: "NAME=value" sets NAME, a bare "NAME" unsets it.
using EnvironmentChanges = std::vector<std::string>;

class Pty {
 public:
  // Starts `program` (an absolute path) with `arguments` in `directory`, on a new terminal
  // of `size`, as the session leader owning it, with `environment` applied.
  Pty(const std::string& program, const std::string& directory, PtySize size = {},
      const std::vector<std::string>& arguments = {}, ErrorOutput error = ErrorOutput::terminal,
      const EnvironmentChanges& environment = {});
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // The emulated terminal, fed with everything read from the child so far.
  VtermScreen& screen() { return *screen_; }
  // Every byte the child wrote to the terminal so far.
  const std::string& output() const { return output_; }
  // With ErrorOutput::apart, every byte the child wrote to its standard error so far.
  const std::string& error_output() const { return error_output_; }
  // The rows of screen() joined by newlines, for failure messages.
  std::string screen_dump() const;

  // Sends bytes as typed keys. 03h raises SIGINT in a child whose mode keeps ISIG.
  void type(std::string_view keys);
  void send_signal(int signal_number);
  // Sends `signal_number` over and over for all of `flood`, as fast as a sender can that
  // leaves the child time to run, reading its output meanwhile. Gives how long after the
  // start the child was seen to have ended, or nothing when it outlived the flood.
  std::optional<std::chrono::steady_clock::duration> flood_signal(int signal_number,
                                                                  std::chrono::milliseconds flood);
  // Changes the terminal's size; the kernel sends SIGWINCH to the child. The emulated
  // screen starts blank at the new size, so only what the child repaints shows on it.
  void resize(PtySize size);
  // Hangs the terminal up, as a closed terminal window or a dropped line does: the master
  // is closed (the kernel sends SIGHUP to the child), after reading what the child wrote
  // so far. Nothing more can be typed or read from the screen; wait_exit still works.
  void hang_up();
  // Sets the terminal's mode, as a shell does while the child is stopped.
  void set_mode(const termios& mode);
  // Stops the terminal's output, as Ctrl-S, Scroll Lock or tcflow(TCOOFF) do: from then on
  // the terminal takes no byte the child writes (a write blocks, or fails with EAGAIN on
  // a non-blocking descriptor) until start_output lets it go on.
  void stop_output();
  void start_output();
  // Waits until the child is stopped (SIGSTOP, SIGTSTP); false at the time-out.
  bool wait_stopped(std::chrono::milliseconds timeout = pty_default_timeout);
  // Reads what the child wrote for up to `wait_ms` (0: only what is there) and tells
  // whether it is still running; never kills it.
  bool still_running(int wait_ms = 0);

  // Reads the child's output until `done` holds (checked after every chunk) or the
  // time-out passes or the child ends without making it hold.
  [[nodiscard]] testing::AssertionResult wait_for(
      const std::function<bool()>& done, std::chrono::milliseconds timeout = pty_default_timeout);
  // As wait_for, for a state that is not only on the screen (a file's contents, say):
  // files change without any output to wake the wait, so `done` is also checked again
  // every few milliseconds while the child is quiet.
  [[nodiscard]] testing::AssertionResult wait_for_state(
      const std::function<bool()>& done, std::chrono::milliseconds timeout = pty_default_timeout);
  // Reads until the child ends, then every byte it left; gives its exit status, or
  // pty_no_exit after killing it when it was still running at the time-out.
  int wait_exit(std::chrono::milliseconds timeout = pty_default_timeout);
  // After wait_exit: the signal that ended the child, if one did.
  std::optional<int> exit_signal() const { return exit_signal_; }
  // The child's process id, for what only /proc tells about it; valid until it is reaped.
  pid_t pid() const { return pid_; }

  // The terminal's mode as the child found it, and as it is now (also after exit).
  const termios& initial_mode() const { return initial_mode_; }
  termios current_mode() const;
  // Takes the bytes typed but never read by the child from the terminal's input queue.
  std::string take_unread_input();

 private:
  bool pump(int timeout_ms);
  testing::AssertionResult wait_until(const std::function<bool()>& done,
                                      std::chrono::milliseconds timeout, int recheck_ms);
  void drain();
  void reap(int wait_status);
  void kill_and_reap();

  int master_ = -1;
  int slave_ = -1;
  int error_ = -1;  // the read end of the standard error pipe, until its end
  int pidfd_ = -1;
  pid_t pid_ = -1;
  bool running_ = false;
  int status_ = pty_no_exit;
  std::optional<int> exit_signal_;
  termios initial_mode_{};
  std::unique_ptr<VtermScreen> screen_;
  std::string output_;
  std::string error_output_;
};

// A shell script written into `directory` that runs `program` under nohup, so that
// SIGHUP is ignored from the start as a user's `nohup program` has it; gives the script's
// path, for a Pty to start in place of the program.
std::string nohup_script(const std::filesystem::path& directory, const std::string& program);

// A run of a program with no controlling terminal: it cannot open /dev/tty, and its
// standard input, output and error are pipes.
struct PlainRun {
  int status = pty_no_exit;  // as Pty::wait_exit gives it
  std::string output;        // everything written to standard output
  std::string error;         // everything written to standard error
};

struct PlainRunOptions {
  std::vector<std::string> arguments;
  // Starts the program with descriptor 1 closed, as `program >&-` in a shell does; the
  // run's output then stays empty.
  bool standard_output_closed = false;
  // Starts it with descriptor 1 on a pipe whose reading end is already closed, as
  // `program | head -c 0` ends up: every write there fails (or raises SIGPIPE). The
  // run's output then stays empty.
  bool standard_output_broken = false;
  std::chrono::milliseconds timeout = pty_default_timeout;
  // Once standard output holds `signal_when`, `signal_number` (when not 0) is sent to the
  // child, once.
  std::string signal_when{};
  int signal_number = 0;
};

// Starts `program` in `directory` in a new session, writes `input` to its standard input
// and closes it, and collects its standard output and error until it ends (or is killed
// at the time-out).
PlainRun run_without_terminal(const std::string& program, const std::string& directory,
                              std::string_view input, const PlainRunOptions& options = {});

// Shell status of a waitpid() result: the exit code, or 128 + the signal number.
int shell_status(int wait_status);
