#pragma once
// The console's signal handlers. Handlers only record, except where the process is about
// to end or stop: then they put the terminal back with a precomputed restore string and
// the saved termios (write and tcsetattr only, both async-signal-safe).
//   SIGINT            the break key: request_break()
//   SIGWINCH          the size changed: terminal_resized
//   SIGCONT           back from a stop: terminal_resumed (mode set again, full repaint)
//   SIGTSTP           restore the terminal, then stop with SIGSTOP (the keys still queued
//                     kept, see take_stashed_key)
//   SIGTERM/HUP/QUIT  restore the terminal, then die of the same signal; so do all the
//   others whose default action ends the process: SIGUSR1/2, SIGALRM, SIGVTALRM,
//   SIGPROF, SIGIO, SIGSYS, SIGXCPU, SIGPWR, SIGSTKFLT, the real-time signals, and the
//   faults SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGTRAP
// Every recording handler also writes a byte into a wake-up pipe, so that a poll() on
// the pipe returns even when the signal landed just before poll() began. A signal found
// ignored at install (nohup's SIGHUP, say) stays ignored.
#include <signal.h>

#include <cstdint>
#include <string_view>

struct termios;

// SIGPIPE and SIGXFSZ ignored for the rest of the process: a write to a closed pipe or
// past the file-size limit then fails (EPIPE, EFBIG) and takes the failure path of the
// write, instead of killing the process with a file cut in the middle of a step. Called
// first thing in main; the programs start no other program that could inherit it.
void ignore_write_signals();

// Installs the handlers and the wake-up pipe, keeping the previous handlers; calling it
// again while installed does nothing. False, with errno set and nothing installed, when
// the pipe or a handler cannot be set up: the break key would then not end every wait.
[[nodiscard]] bool install_terminal_signals();
// Puts the previous handlers back and closes the pipe. Safe when not installed.
void uninstall_terminal_signals();

// From the start of carrying out the break to the end of the process, SIGINT is
// ignored: a second Ctrl-C must not turn the break's status 255 into death by signal.
// Uninstall leaves it ignored; the next install starts from the action found before.
void ignore_break_key();

// The read end of the wake-up pipe, -1 while not installed. A poll() that watches it
// returns early on any recorded signal; drain it then.
int signal_wakeup_fd();
void drain_signal_wakeup();

// What an ending or stopping signal restores: the input queue of `fd` dropped, `saved`
// set on it, then `text` written to it. `text` must stay valid while armed. Armed while the
// console's mode is on the terminal.
void arm_signal_restore(int fd, const termios& saved, std::string_view text);
// Where there is no terminal mode to put back (a plain transcript): an ending signal only
// writes `text` to `fd` (the transcript's last line end); a stop writes nothing, since
// the transcript goes on after it.
void arm_signal_text(int fd, std::string_view text);
void disarm_signal_restore();

// While one lives, the signals that restore (every ending signal but the faults, and the
// stop) are held back, so that none finds the restore disarmed while its text is
// rewritten and armed again; one that came meanwhile is taken as soon as it goes, with
// the new text. The arm calls above take one themselves.
class RestoringSignalsHeld {
 public:
  RestoringSignalsHeld();
  ~RestoringSignalsHeld();
  RestoringSignalsHeld(const RestoringSignalsHeld&) = delete;
  RestoringSignalsHeld& operator=(const RestoringSignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

// The keys a stop took out of the terminal's queue, before the shell could read them,
// one byte at a time (-1: none left); the terminal reads them before its own queue.
int take_stashed_key();
bool has_stashed_key();
void drop_stashed_keys();

// terminal_resized / terminal_resumed bits recorded since the last call.
uint32_t take_signal_events();

// When fds 0-2 are closed at start, open() and pipe() hand them out; a descriptor of
// ours there would be taken for standard input or output. Returns `fd` moved to 3 or
// above (close-on-exec), or `fd` itself when it is already there or negative.
int clear_of_standard_fds(int fd);
