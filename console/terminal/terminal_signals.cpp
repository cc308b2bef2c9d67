// Signal handling for the real terminal. Its state below is static, and the only state of
// the console libraries that is (with the break request): a handler is handed no object,
// so the flags it sets, the wake-up pipe it writes and the restore it carries out for an
// ending signal must be where it can reach them without one. Everything else belongs to
// the console or the terminal port that a program builds. Invariants:
// - a handler touches only volatile sig_atomic_t flags, the wake-up pipe (non-blocking,
//   so a full pipe never blocks a handler) and, when armed, the saved termios and the
//   restore string, which are written before `restore_armed` is set and never changed
//   while it is set;
// - SIGINT, SIGWINCH and SIGCONT are installed without SA_RESTART, so a poll() waiting
//   for a key returns with EINTR and the console looks at what happened;
// - a signal whose action at install time is "ignore" (nohup, trap '' HUP, a background
//   job's SIGINT) keeps it: no handler of ours is put over it and uninstall leaves it;
// - the handlers found at install time come back at uninstall, in any order of calls,
//   except SIGINT once the break is being carried out: it is ignored from then on, so
//   that a flood of them cannot kill the process between the restore and its exit. The
//   next install still finds the handler from before that (in-process tests start the
//   console many times);
// - install is all or nothing: when the pipe or a handler cannot be set up, what was set
//   up is taken back and the caller is told, so no run goes on with a break key that
//   might wait for the end of a pause;
// - the signal-path restore flushes the input queue, puts the mode back and then writes
//   the restore string, so a stalled terminal that holds up the write still gets its mode.
#include "console/terminal/terminal_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>

#include "console/base/descriptor_io.h"
#include "console/terminal/break_request.h"
#include "console/terminal/terminal_port.h"

namespace {

volatile std::sig_atomic_t resized_flag = 0;
volatile std::sig_atomic_t resumed_flag = 0;
volatile std::sig_atomic_t restore_armed = 0;
int restore_fd = -1;
bool restore_has_mode = false;  // false: a plain transcript, only the text is written
termios restore_mode{};
const char* restore_text = nullptr;
std::size_t restore_length = 0;

int wake_read = -1;
int wake_write = -1;
bool installed = false;

void wake() {
  if (wake_write < 0) return;
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(wake_write, &byte, 1);
}

// Keys typed for us but not read yet when a stop gives the terminal away: taken out of
// its queue (so that the shell never reads them) and given back first after the continue.
// The handler fills the stash only while it is empty; the console empties it front to back.
char stashed_keys[256];
volatile sig_atomic_t stashed_length = 0;
volatile sig_atomic_t stashed_taken = 0;

void stash_queued_keys() {
  if (stashed_length != 0) return;
  int queued = 0;
  if (ioctl(restore_fd, FIONREAD, &queued) != 0 || queued <= 0) return;
  const auto want = std::min(static_cast<std::size_t>(queued), sizeof stashed_keys);
  const ssize_t got = ::read(restore_fd, stashed_keys, want);
  if (got <= 0) return;
  stashed_taken = 0;
  stashed_length = static_cast<sig_atomic_t>(got);
}

// Async-signal-safe: ioctl(), read(), tcflush(), tcsetattr() and write_all() only. Keys
// still queued were typed for us, not for the shell that gets the terminal back.
void restore_terminal_now(bool stopping) {
  if (restore_armed == 0 || (stopping && !restore_has_mode)) return;
  if (restore_has_mode) {
    if (stopping) stash_queued_keys();
    tcflush(restore_fd, TCIFLUSH);
    tcsetattr(restore_fd, TCSANOW, &restore_mode);
  }
  write_all(restore_fd, restore_text, restore_length);
}

void on_break(int) {
  request_break();
  wake();
}

void on_resize(int) {
  resized_flag = 1;
  wake();
}

void on_continue(int) {
  resumed_flag = 1;
  wake();
}

void on_stop(int) {
  const int saved_errno = errno;
  restore_terminal_now(true);
  raise(SIGSTOP);
  resumed_flag = 1;
  wake();
  errno = saved_errno;
}

void on_fatal(int signal_number) {
  restore_terminal_now(false);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  // Still blocked inside this handler: it is delivered, with the default action, as soon
  // as the handler returns.
  raise(signal_number);
}

struct HandlerEntry {
  int signal_number;
  void (*handler)(int);
  bool restart;
};

// Every signal whose default action ends the process gets on_fatal, so that the terminal
// is back in its mode before the process goes. The faults (SIGSEGV and the like) end up
// there too: the handler needs nothing the fault can have broken but the saved mode and
// the restore string. SIGPIPE and SIGXFSZ are not here: ignore_write_signals makes them
// failed writes.
constexpr HandlerEntry handler_table[] = {
    {SIGINT, on_break, false}, {SIGWINCH, on_resize, false}, {SIGCONT, on_continue, false},
    {SIGTSTP, on_stop, true},  {SIGTERM, on_fatal, true},    {SIGHUP, on_fatal, true},
    {SIGQUIT, on_fatal, true}, {SIGUSR1, on_fatal, true},    {SIGUSR2, on_fatal, true},
    {SIGALRM, on_fatal, true}, {SIGVTALRM, on_fatal, true},  {SIGPROF, on_fatal, true},
    {SIGIO, on_fatal, true},   {SIGSYS, on_fatal, true},     {SIGXCPU, on_fatal, true},
    {SIGPWR, on_fatal, true},  {SIGSTKFLT, on_fatal, true},  {SIGABRT, on_fatal, true},
    {SIGBUS, on_fatal, true},  {SIGFPE, on_fatal, true},     {SIGILL, on_fatal, true},
    {SIGSEGV, on_fatal, true}, {SIGTRAP, on_fatal, true},
};
constexpr std::size_t named_count = sizeof handler_table / sizeof handler_table[0];
constexpr std::size_t break_entry = 0;  // SIGINT's place in the table
// The real-time signals end the process by default as well; they follow the named ones.
constexpr std::size_t realtime_room = 32;
constexpr std::size_t handler_room = named_count + realtime_room;

std::size_t handler_count() {
  const auto realtime = static_cast<std::size_t>(SIGRTMAX - SIGRTMIN + 1);
  return named_count + (realtime < realtime_room ? realtime : realtime_room);
}

HandlerEntry handler_entry(std::size_t i) {
  if (i < named_count) return handler_table[i];
  return {SIGRTMIN + static_cast<int>(i - named_count), on_fatal, true};
}

bool is_fault(int signal_number) {
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP})
    if (signal_number == fault) return true;
  return false;
}

struct sigaction previous_actions[handler_room];
bool handled[handler_room];  // false: found ignored or in other hands, left alone

bool break_ignored = false;       // SIGINT set to "ignore" since the break began
bool break_left_ignored = false;  // ... and left so by uninstall;
struct sigaction break_found {};  // what SIGINT's action was before that

// The action a signal had before the console came: SIGINT's from before a break that
// left it ignored (unless someone has set it since), every other one as it is now.
struct sigaction found_action(std::size_t i) {
  struct sigaction found {};
  sigaction(handler_entry(i).signal_number, nullptr, &found);
  if (i == break_entry && break_left_ignored && found.sa_handler == SIG_IGN) found = break_found;
  return found;
}

// Either both ends are set up (moved clear of 0-2, close-on-exec, non-blocking) or the
// pipe is not there at all: without it a break could land just before a wait began and
// go unseen for a whole pause.
bool open_wake_pipe() {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  wake_read = clear_of_standard_fds(ends[0]);
  wake_write = clear_of_standard_fds(ends[1]);
  return wake_read >= 0 && wake_write >= 0;
}

void close_wake_pipe() {
  for (int* fd : {&wake_read, &wake_write}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

// An ending signal that already has a handler of its own is left to it: whoever put it
// there in this process (a sanitizer's fault report, a fuzzer's or profiler's timer)
// owns that signal, and the restore would only cut its work short.
bool left_alone(const HandlerEntry& entry, const struct sigaction& found) {
  if (found.sa_handler == SIG_IGN) return true;
  const bool foreign = (found.sa_flags & SA_SIGINFO) != 0 || found.sa_handler != SIG_DFL;
  return entry.handler == on_fatal && foreign;
}

bool install_handler(std::size_t i) {
  const HandlerEntry entry = handler_entry(i);
  previous_actions[i] = found_action(i);
  handled[i] = !left_alone(entry, previous_actions[i]);
  if (!handled[i]) return true;
  struct sigaction action {};
  action.sa_handler = entry.handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = entry.restart ? SA_RESTART : 0;
  if (sigaction(entry.signal_number, &action, nullptr) == 0) return true;
  handled[i] = false;
  return false;
}

}  // namespace

void ignore_write_signals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int signal_number : {SIGPIPE, SIGXFSZ}) sigaction(signal_number, &ignore, nullptr);
}

bool install_terminal_signals() {
  if (installed) return true;
  bool complete = open_wake_pipe();
  for (std::size_t i = 0; i < handler_count(); ++i) {
    handled[i] = false;
    if (complete) complete = install_handler(i);
  }
  break_left_ignored = false;
  break_ignored = false;
  installed = true;
  if (complete) return true;
  const int saved_errno = errno;
  uninstall_terminal_signals();
  errno = saved_errno;
  return false;
}

void uninstall_terminal_signals() {
  if (!installed) return;
  for (std::size_t i = 0; i < handler_count(); ++i) {
    if (!handled[i]) continue;
    if (i == break_entry && break_ignored) {
      break_found = previous_actions[i];
      break_left_ignored = true;
      continue;
    }
    sigaction(handler_entry(i).signal_number, &previous_actions[i], nullptr);
  }
  break_ignored = false;
  close_wake_pipe();
  resized_flag = 0;
  resumed_flag = 0;
  installed = false;
}

void ignore_break_key() {
  if (!installed || !handled[break_entry] || break_ignored) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, nullptr);
  break_ignored = true;
}

int signal_wakeup_fd() { return wake_read; }

void drain_signal_wakeup() {
  if (wake_read >= 0) drain_descriptor(wake_read);
}

void arm_signal_restore(int fd, const termios& saved, std::string_view text) {
  const RestoringSignalsHeld held;
  restore_armed = 0;
  restore_fd = fd;
  restore_mode = saved;
  restore_has_mode = true;
  restore_text = text.data();
  restore_length = text.size();
  restore_armed = 1;
}

void arm_signal_text(int fd, std::string_view text) {
  const RestoringSignalsHeld held;
  restore_armed = 0;
  restore_fd = fd;
  restore_has_mode = false;
  restore_text = text.data();
  restore_length = text.size();
  restore_armed = 1;
}

// Every signal of the table whose handler restores, but the faults: raised by the
// instruction that failed, they cannot wait, and blocking them is no use.
RestoringSignalsHeld::RestoringSignalsHeld() {
  sigset_t restoring{};
  sigemptyset(&restoring);
  for (std::size_t i = 0; i < handler_count(); ++i) {
    const HandlerEntry entry = handler_entry(i);
    const bool restores = entry.handler == on_fatal || entry.handler == on_stop;
    if (restores && !is_fault(entry.signal_number)) sigaddset(&restoring, entry.signal_number);
  }
  pthread_sigmask(SIG_BLOCK, &restoring, &previous_);
}

RestoringSignalsHeld::~RestoringSignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void disarm_signal_restore() { restore_armed = 0; }

// A signal landing between the test and the reset is the same event as the one seen.
uint32_t take_signal_events() {
  uint32_t events = 0;
  if (resized_flag != 0) {
    resized_flag = 0;
    events |= terminal_resized;
  }
  if (resumed_flag != 0) {
    resumed_flag = 0;
    events |= terminal_resumed;
  }
  return events;
}

int clear_of_standard_fds(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

int take_stashed_key() {
  if (stashed_taken >= stashed_length) return -1;
  const auto byte = static_cast<unsigned char>(stashed_keys[stashed_taken]);
  stashed_taken = stashed_taken + 1;
  if (stashed_taken == stashed_length) stashed_length = 0;
  return byte;
}

bool has_stashed_key() { return stashed_taken < stashed_length; }

void drop_stashed_keys() {
  stashed_length = 0;
  stashed_taken = 0;
}
