// The real terminal ports. Invariants:
// - TtyTerminal's mode is on exactly while entered_; restore() drops the keys still
//   queued (they were typed for the program, not for the shell), then brings back the
//   termios saved at the first enter() with TCSANOW (TCSADRAIN could hang on a pty
//   nobody reads). The signal-path restore stays armed until both are done, so an
//   ending signal while the restore write is held up still leaves the terminal right;
// - a hang-up (POLLHUP, a read of 0 or EIO, a write failing with EIO) ends the terminal
//   for good: from then on writes do nothing, wait_input says true and read_byte -1,
//   the same as the end of a plain input, so a run whose SIGHUP is ignored goes on;
// - enter() while entered sets the mode again without saving over saved_ (after a stop
//   the shell may have changed the mode; saved_ must stay the one found at start);
// - a terminal that cannot place its cursor keeps the output processing it was found
//   with (the transcript's LF still starts its line) and is sent no escape sequence,
//   neither at entry nor on any way out;
// - wait_input also watches the signal wake-up pipe, so a break or resize ends a wait at
//   once even if the signal came just before poll() started;
// - the descriptor is non-blocking from construction on, so no write ever waits: bytes the
//   terminal did not take are held in pending_, in order, and everything written later
//   goes after them, so a frame once begun is finished before anything else is sent. A
//   wait while bytes are held also watches for room (POLLOUT) and sends them. A stopped
//   terminal (flow control, a pseudo terminal nobody reads) offers no room, so that
//   watch never spins.
#include "console/terminal/tty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>

#include "console/base/descriptor_io.h"
#include "console/terminal/terminal_signals.h"

namespace {

constexpr char ctrl_c = 0x03;

// Keys arrive byte by byte and unchanged; Ctrl-C stays the interrupt (the break key),
// Ctrl-Z and Ctrl-\ become ordinary keys, Ctrl-S/Ctrl-Q are not flow control, and the
// driver does not flush the queues on the interrupt, so the console decides what to drop.
// Output goes out unchanged, but for a plain transcript: its lines end in LF alone, so it
// keeps the output processing found, which starts each line in column 1.
termios console_mode(const termios& found, bool plain_output) {
  termios mode = found;
  mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | IXANY | ISTRIP);
  if (!plain_output) mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  mode.c_lflag |= static_cast<tcflag_t>(ISIG | NOFLSH);
  mode.c_cc[VINTR] = ctrl_c;
  mode.c_cc[VSUSP] = _POSIX_VDISABLE;
  mode.c_cc[VQUIT] = _POSIX_VDISABLE;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

// Polls `fd` for `events` and the wake-up pipe. Returns the revents of `fd`, or 0 on
// time-out, on a signal and when only the pipe woke us.
short poll_with_wakeup(int fd, short events, int timeout_ms) {
  pollfd fds[2] = {{fd, events, 0}, {signal_wakeup_fd(), POLLIN, 0}};
  if (poll(fds, 2, timeout_ms) <= 0) return 0;
  if (fds[1].revents != 0) drain_signal_wakeup();
  return fds[0].revents;
}

// The byte, or -1 at the end: a read of 0 (end of file, a hung-up terminal) or a failure.
// On a non-blocking descriptor a byte that was announced may have gone meanwhile (another
// reader of the terminal took it): that is no end, and the next one is waited for.
int read_one(int fd) {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t n = ::read(fd, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd input{fd, POLLIN, 0};
      poll(&input, 1, -1);
      continue;
    }
    return -1;
  }
}

constexpr short input_ready = POLLIN;
constexpr short input_gone = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

TtyTerminal::TtyTerminal(TerminalLook look)
    : fd_(clear_of_standard_fds(open("/dev/tty", O_RDWR | O_CLOEXEC))), owned_(true), look_(look) {
  make_non_blocking();
  set_exit_prefix({});
}

TtyTerminal::TtyTerminal(int fd, bool owned, TerminalLook look)
    : fd_(fd), owned_(owned), look_(look) {
  make_non_blocking();
  set_exit_prefix({});
}

TtyTerminal::~TtyTerminal() {
  restore();
  if (fd_ < 0) return;
  if (owned_) {
    close(fd_);
  } else if (found_flags_ >= 0) {
    fcntl(fd_, F_SETFL, found_flags_);
  }
}

void TtyTerminal::make_non_blocking() {
  if (fd_ < 0) return;
  found_flags_ = fcntl(fd_, F_GETFL);
  if (found_flags_ >= 0) fcntl(fd_, F_SETFL, found_flags_ | O_NONBLOCK);
}

void TtyTerminal::enter() {
  if (fd_ < 0 || ended_) return;
  if (!entered_) have_saved_ = tcgetattr(fd_, &saved_) == 0;
  if (have_saved_) {
    const termios mode = console_mode(saved_, !look_.addressable);
    tcsetattr(fd_, TCSANOW, &mode);
    arm_signal_restore(fd_, saved_, exit_text());
  }
  if (look_.addressable) {
    if (alternate_) write(alternate_screen_enter);
    write(tty_enter_sequence);
  }
  entered_ = true;
}

void TtyTerminal::restore() {
  if (!entered_) return;
  write(exit_text());
  if (!wait_pending()) pending_.clear();
  drop_input();
  if (have_saved_ && !ended_) tcsetattr(fd_, TCSANOW, &saved_);
  disarm_signal_restore();
  entered_ = false;
}

// Bytes go straight out while nothing is held; after held bytes they wait their turn.
void TtyTerminal::write(std::string_view bytes) {
  if (ended_ || bytes.empty()) return;
  if (!pending_.empty()) {
    pending_.append(bytes);
    send_pending();
    return;
  }
  errno = 0;
  const std::size_t sent = write_all(fd_, bytes.data(), bytes.size());
  if (sent < bytes.size()) hold(bytes.substr(sent), errno);
}

// What a write left, by its errno: a terminal without room (EAGAIN) has it sent later;
// a hang-up (EIO) ends the terminal; other failures leave nothing to tell, and nothing
// worth keeping.
void TtyTerminal::hold(std::string_view rest, int error) {
  if (error == EAGAIN) {
    pending_.assign(rest);
    taken_at_ = std::chrono::steady_clock::now();
  } else if (error == EIO) {
    ended_ = true;
  }
}

// The same rules for the rest of what is held, which is kept in place.
bool TtyTerminal::send_pending() {
  if (pending_.empty()) return true;
  errno = 0;
  const std::size_t sent = ended_ ? 0 : write_all(fd_, pending_.data(), pending_.size());
  const int error = errno;
  pending_.erase(0, sent);
  if (sent > 0) taken_at_ = std::chrono::steady_clock::now();
  if (pending_.empty()) return true;
  if (error == EIO) ended_ = true;
  if (ended_ || error != EAGAIN) pending_.clear();
  return pending_.empty();
}

// The wait counts from the last byte the terminal took, so a terminal stalled for long
// already is not waited for again.
bool TtyTerminal::wait_pending() {
  while (!send_pending()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        taken_at_ + std::chrono::milliseconds(stalled_output_ms) - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd room{fd_, POLLOUT, 0};
    poll(&room, 1, static_cast<int>(left.count()));
  }
  return true;
}

bool TtyTerminal::wait_input(int timeout_ms) {
  if (ended_ || has_stashed_key()) return true;
  const short watched = pending_.empty() ? POLLIN : POLLIN | POLLOUT;
  const short events = poll_with_wakeup(fd_, watched, timeout_ms);
  if ((events & input_gone) != 0) ended_ = true;
  if ((events & POLLOUT) != 0) send_pending();
  return ended_ || (events & input_ready) != 0;
}

int TtyTerminal::read_byte() {
  if (ended_) return -1;
  if (const int stashed = take_stashed_key(); stashed >= 0) return stashed;
  const int byte = read_one(fd_);
  if (byte < 0) ended_ = true;
  return byte;
}

void TtyTerminal::drop_input() {
  drop_stashed_keys();
  if (!ended_) tcflush(fd_, TCIFLUSH);
}

TerminalSize TtyTerminal::size() {
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return {};
  return {ws.ws_col, ws.ws_row};
}

uint32_t TtyTerminal::take_events() { return take_signal_events(); }

// The armed text is never changed under a handler, and no ending signal may find the
// restore disarmed: the signals that restore are held back while the text is rewritten
// and armed again, and one that came meanwhile is taken right after, with the new text.
void TtyTerminal::set_exit_prefix(std::string_view bytes) {
  const bool armed = entered_ && have_saved_;
  const RestoringSignalsHeld held;
  if (armed) disarm_signal_restore();
  const std::string_view leave =
      alternate_ && look_.addressable ? alternate_screen_leave : std::string_view{};
  const std::string_view restore = look_.addressable ? tty_restore_sequence : std::string_view{};
  const std::size_t prefix =
      std::min(bytes.size(), exit_text_.size() - leave.size() - restore.size());
  std::copy_n(bytes.begin(), prefix, exit_text_.begin());
  auto end = exit_text_.begin() + static_cast<std::ptrdiff_t>(prefix);
  end = std::copy(leave.begin(), leave.end(), end);
  end = std::copy(restore.begin(), restore.end(), end);
  prefix_size_ = prefix;
  exit_size_ = static_cast<std::size_t>(end - exit_text_.begin());
  if (armed) arm_signal_restore(fd_, saved_, exit_text());
}

// The prefix stays; only what follows it changes.
void TtyTerminal::use_alternate_screen(bool on) {
  alternate_ = on;
  const std::string prefix(exit_text_.data(), prefix_size_);
  set_exit_prefix(prefix);
}

// Only an ending signal writes the prefix: a normal end has ended its line itself.
void PlainTerminal::enter() {
  entered_ = true;
  arm_signal_text(STDOUT_FILENO, exit_text());
}

void PlainTerminal::restore() {
  if (entered_) disarm_signal_restore();
  entered_ = false;
}

void PlainTerminal::set_exit_prefix(std::string_view bytes) {
  const RestoringSignalsHeld held;
  if (entered_) disarm_signal_restore();
  exit_size_ = std::min(bytes.size(), exit_text_.size());
  std::copy_n(bytes.begin(), exit_size_, exit_text_.begin());
  if (entered_) arm_signal_text(STDOUT_FILENO, exit_text());
}

// After a failure nothing more is sent: what followed a gap would not be the transcript.
void PlainTerminal::write(std::string_view bytes) {
  if (output_lost_) return;
  errno = 0;  // a write that takes nothing sets none
  if (write_all(STDOUT_FILENO, bytes)) return;
  output_lost_ = true;
  output_error_ = errno;
}

// A closed fd 0 (POLLNVAL), a hang-up or an error all count as the end of input.
bool PlainTerminal::wait_input(int timeout_ms) {
  if (ended_) return true;
  const short events = poll_with_wakeup(STDIN_FILENO, POLLIN, timeout_ms);
  if ((events & POLLNVAL) != 0) ended_ = true;
  return ended_ || (events & (POLLIN | POLLHUP | POLLERR)) != 0;
}

int PlainTerminal::read_byte() {
  if (ended_) return -1;
  errno = 0;  // a read of 0 sets none
  const int byte = read_one(STDIN_FILENO);
  if (byte < 0) {
    ended_ = true;
    input_error_ = errno;
  }
  return byte;
}

// Only a terminal has a queue to flush; a pipe or file keeps what is in it.
void PlainTerminal::drop_input() { tcflush(STDIN_FILENO, TCIFLUSH); }
