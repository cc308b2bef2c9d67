#pragma once
// The two real terminal ports. TtyTerminal drives a terminal device (normally /dev/tty,
// so that redirecting standard output never hides the screen and fd 1 stays free for the
// error report). PlainTerminal is the path without any terminal: keys from fd 0, plain
// text to fd 1, no mode to set. Neither ever reads a byte that wait_input did not
// announce, so keys stay in the kernel's queue until the line editor takes them or, on a
// terminal, the restore at the end drops them. A TtyTerminal whose look is not
// addressable (TERM=dumb) takes the plain path for its output, the transcript going to
// the terminal itself, and still reads its keys one by one in the console's mode.
//
// A TtyTerminal never waits for its terminal to take output: its descriptor is made
// non-blocking (a file description of its own, which it opened itself, so the shell's is
// untouched), and what a write could not pass on is held and sent from the waits, when
// the terminal has room again. Only the restore at a normal end waits, and only while
// the terminal goes on taking bytes: once it has taken none for stalled_output_ms the
// rest is dropped, so a terminal that stopped reading holds up no end.
#include <termios.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/terminal/terminal_look.h"
#include "console/terminal/terminal_port.h"

// What the terminal port sends around a run of the console: on entry autowrap off (the
// renderer never lets the terminal wrap, and the only scroll is one the renderer sends
// itself); on restore colours reset, autowrap
// on and the cursor visible, the state a shell expects. A terminal that cannot place its
// cursor gets neither.
inline constexpr std::string_view tty_enter_sequence = "\x1b[?7l";
inline constexpr std::string_view tty_restore_sequence = "\x1b[0m\x1b[?7h\x1b[?25h";
// The alternate screen (the cursor saved with it), entered before the console's mode
// sequence and left before the restore sequence, so that the restore's colours and modes
// are the last word on the user's screen.
inline constexpr std::string_view alternate_screen_enter = "\x1b[?1049h";
inline constexpr std::string_view alternate_screen_leave = "\x1b[?1049l";

class TtyTerminal final : public TerminalPort {
 public:
  // How long the end of a program waits for a terminal that takes nothing.
  static constexpr int stalled_output_ms = 250;

  // Opens /dev/tty; is_open() is false when the process has no terminal.
  explicit TtyTerminal(TerminalLook look = {});
  // Drives an already open terminal `fd` (a pseudo terminal's slave, say); closes it at
  // destruction only when `owned`.
  explicit TtyTerminal(int fd, bool owned = false, TerminalLook look = {});
  ~TtyTerminal() override;
  TtyTerminal(const TtyTerminal&) = delete;
  TtyTerminal& operator=(const TtyTerminal&) = delete;

  bool is_open() const { return fd_ >= 0; }
  // The terminal hung up: it acts as an input that has ended and output that goes nowhere.
  bool ended() const { return ended_; }

  bool is_terminal() const override { return look_.addressable; }
  bool has_keyboard() const override { return true; }
  void enter() override;
  void restore() override;
  void write(std::string_view bytes) override;
  bool send_pending() override;
  bool wait_pending() override;
  int pending_output_fd() const override { return pending_.empty() ? -1 : fd_; }
  bool wait_input(int timeout_ms) override;
  int read_byte() override;
  void drop_input() override;
  TerminalSize size() override;
  uint32_t take_events() override;
  void set_exit_prefix(std::string_view bytes) override;
  void use_alternate_screen(bool on) override;

 private:
  std::string_view exit_text() const { return {exit_text_.data(), exit_size_}; }
  void make_non_blocking();
  void hold(std::string_view rest, int error);

  int fd_ = -1;
  bool owned_ = false;
  int found_flags_ = -1;  // the descriptor's status flags before, put back when not owned
  std::string pending_;   // bytes written that the terminal has not taken yet
  // When the terminal last took a byte of pending_, or pending_ began: how long it has
  // been stalled.
  std::chrono::steady_clock::time_point taken_at_{};
  TerminalLook look_;
  bool entered_ = false;     // the console's mode is on (and saved_ is what to restore)
  bool have_saved_ = false;  // tcgetattr succeeded at the last entry
  bool ended_ = false;       // hung up; stays so
  bool alternate_ = false;   // the console's screen is the alternate screen
  termios saved_{};
  // The exit prefix, the alternate screen's leave when used, and tty_restore_sequence,
  // in one buffer the signal path can write.
  std::array<char, 128> exit_text_{};
  std::size_t prefix_size_ = 0;
  std::size_t exit_size_ = 0;
};

// Its exit prefix is what an ending signal writes on fd 1 (the transcript's line end);
// the restore writes nothing.
class PlainTerminal final : public TerminalPort {
 public:
  bool is_terminal() const override { return false; }
  void enter() override;
  void restore() override;
  void write(std::string_view bytes) override;
  bool output_lost() const override { return output_lost_; }
  int output_error() const override { return output_error_; }
  bool wait_input(int timeout_ms) override;
  int read_byte() override;
  int input_error() const override { return input_error_; }
  void drop_input() override;
  TerminalSize size() override { return {}; }
  uint32_t take_events() override { return 0; }
  void set_exit_prefix(std::string_view bytes) override;

 private:
  std::string_view exit_text() const { return {exit_text_.data(), exit_size_}; }

  bool entered_ = false;
  std::array<char, 8> exit_text_{};
  std::size_t exit_size_ = 0;
  bool ended_ = false;        // fd 0 reached its end, failed or is not open: it stays ended
  int input_error_ = 0;       // the errno of the read that failed, when one did
  bool output_lost_ = false;  // a write to fd 1 failed: nothing more is sent after it
  int output_error_ = 0;      // that write's errno
};
