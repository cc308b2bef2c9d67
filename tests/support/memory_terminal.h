#pragma once
// A terminal in memory for in-process console tests. The script is the keyboard: bytes
// as a terminal sends them, with marks between them: a break (Ctrl-C reached while the
// console waits for input), a gap (longer than the escape time-out) and a resize that
// lands while the console waits (a signal that wakes the wait without input). Once the
// script is used up, input has ended. Every byte the console writes is kept in output().
// With a scripted clock attached (MemoryConsole::run attaches its own), a wait that a gap
// times out moves the clock on by its time-out, and a resize mark by its delay.
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal/terminal_port.h"

class ScriptedClock;

class MemoryTerminal : public TerminalPort {
 public:
  explicit MemoryTerminal(bool terminal = true);

  void type(std::string_view bytes);
  void press_break();
  void pause_input();
  // The wait going on at this point of the script is woken `after` into it by a resize
  // to `new_size`, without input.
  void resize_during_wait(TerminalSize new_size, std::chrono::milliseconds after);
  void attach_clock(ScriptedClock* clock) { clock_ = clock; }
  // The next take_events() reports a resize to `size` (size() answers it from then on),
  // or a return from a stop. Every resize, a script's resize mark's too, comes through
  // here, so that a terminal built on this one can follow it at the point of the output
  // where it happens.
  virtual void resize(TerminalSize new_size);
  void resume();
  // Output stops taking bytes once it holds `bytes` of them, as a full disk does: a write
  // that does not fit whole keeps what fits, and from then on output_lost() is true and
  // output_error() is ENOSPC.
  void refuse_output_after(std::size_t bytes) { output_room_ = bytes; }

  std::string pending_input() const;
  // The time-out of every wait_input call, in order (-1: none).
  const std::vector<int>& wait_timeouts() const { return wait_timeouts_; }
  const std::string& output() const { return output_; }
  bool in_console_mode() const { return in_mode_; }
  int enter_count() const { return enter_count_; }
  // Counts restores that left the console's mode (a second restore in a row is a no-op).
  int restore_count() const { return restore_count_; }

  bool is_terminal() const override { return terminal_; }
  void enter() override;
  void restore() override;
  void write(std::string_view bytes) override;
  bool output_lost() const override { return output_lost_; }
  int output_error() const override { return output_lost_ ? ENOSPC : 0; }
  bool wait_input(int timeout_ms) override;
  int read_byte() override;
  void drop_input() override;
  TerminalSize size() override { return size_; }
  uint32_t take_events() override;
  // Written to the output by the restore, as a real terminal's restore sends it.
  void set_exit_prefix(std::string_view bytes) override { exit_prefix_ = bytes; }

 private:
  enum class Mark : uint8_t { Byte, BreakKey, Gap, Resize };
  struct Item {
    Mark mark;
    char byte;
    TerminalSize size{};                // Resize: the new size
    std::chrono::milliseconds after{};  // Resize: how far into the wait
  };
  void pass_time(std::chrono::milliseconds span);

  bool terminal_;
  ScriptedClock* clock_ = nullptr;
  std::deque<Item> script_;
  std::vector<int> wait_timeouts_;
  std::string output_;
  std::string exit_prefix_;
  TerminalSize size_{};
  uint32_t events_ = 0;
  std::size_t output_room_ = std::string::npos;
  bool output_lost_ = false;
  bool in_mode_ = false;
  int enter_count_ = 0;
  int restore_count_ = 0;
};
