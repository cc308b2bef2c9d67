#pragma once
// The seam between the console and whatever shows the screen and supplies the keys:
// the real terminal (/dev/tty), plain standard input and output where there is no
// terminal, or a memory terminal in tests. The console reads and writes the terminal
// only through it; beyond it, it hands its clock the signals' wake-up pipe and writes
// the run-time error report and a failed start on standard output and error.
#include <cstdint>
#include <string_view>

struct TerminalSize {
  int columns = 80;
  int rows = 25;
};

// Bits returned by TerminalPort::take_events.
inline constexpr uint32_t terminal_resized = 1u << 0;  // size changed: repaint everything
inline constexpr uint32_t terminal_resumed = 1u << 1;  // back from a stop: mode set again, repaint

class TerminalPort {
 public:
  virtual ~TerminalPort() = default;

  // False where there is no terminal: output must then be plain text, without escapes.
  virtual bool is_terminal() const = 0;
  // True where the keys come from someone at a keyboard, who can be asked again: any real
  // terminal, one that cannot place its cursor too. False for plain standard input.
  virtual bool has_keyboard() const { return is_terminal(); }
  // Puts the terminal into the console's mode; `restore` brings back what `enter` found.
  // Both are safe to call more than once.
  virtual void enter() = 0;
  virtual void restore() = 0;

  // Writes all of `bytes` (already rendered), retrying short writes. A terminal that
  // stops taking output (a held-up terminal) is never waited for: what it did not take is
  // held, after what was held before, and sent by send_pending.
  virtual void write(std::string_view bytes) = 0;
  // Sends what it can of the held bytes without waiting; true once none are held.
  virtual bool send_pending() { return true; }
  // Sends the held bytes, waiting while the terminal goes on taking them; true once none
  // are held, false once it has taken none for a while (what is held stays held). Only
  // the end of a program waits like this, for its last frame.
  virtual bool wait_pending() { return true; }
  // While bytes are held: the descriptor a wait watches for room (POLLOUT), so that it can
  // wake and send them; -1 while none are.
  virtual int pending_output_fd() const { return -1; }
  // True from the first write whose bytes could not all be passed on where they were
  // owed: plain text on standard output (a full disk, a closed pipe). Output that goes
  // nowhere because a terminal hung up is no loss of this kind.
  virtual bool output_lost() const { return false; }
  // The errno of the write that lost output, for the report; 0 when none was given.
  virtual int output_error() const { return 0; }
  // Waits up to `timeout_ms` (negative: without limit) for input. True when a byte can be
  // read at once or input has ended; false on time-out, and early when a signal arrived
  // (break, resize), so that the caller can look at the break request, or when held
  // output could be sent, so that the caller can show what changed meanwhile.
  virtual bool wait_input(int timeout_ms) = 0;
  // The next input byte, or -1 at end of input. Call only after wait_input said true.
  virtual int read_byte() = 0;
  // The errno of the read that ended input, where a failure ended it and not its end
  // (a folder as standard input, an input/output error); 0 otherwise. A terminal's own
  // failure is its hang-up, which is an end like any other.
  virtual int input_error() const { return 0; }
  // Drops every key still queued (the break key does that; a terminal's restore does it
  // too, so that nothing typed for the program reaches the shell).
  virtual void drop_input() = 0;

  virtual TerminalSize size() = 0;
  // Events since the last call, as terminal_resized / terminal_resumed bits.
  virtual uint32_t take_events() = 0;

  // Bytes (already rendered) to send before the restore on every way out, the signal
  // path included, while they are set; empty: nothing more than the restore itself.
  // Without a terminal only an ending signal sends them: every other end has ended the
  // transcript's line itself.
  virtual void set_exit_prefix(std::string_view bytes) { static_cast<void>(bytes); }
  // From the next enter() on, the console's screen is the terminal's alternate screen
  // where it has one, and every way out leaves it, so that the user's screen comes back
  // as it was. A terminal without one ignores the request. Call before enter().
  virtual void use_alternate_screen(bool on) { static_cast<void>(on); }
};
