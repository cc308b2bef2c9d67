#pragma once
// A terminal in memory for in-process console tests. The script is the keyboard: bytes
// as a terminal sends them, with two kinds of marks between them, a break (Ctrl-C
// reached while the console waits for input) and a gap (longer than the escape
// time-out). Once the script is used up, input has ended. Every byte the console writes
// is kept in output().
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "console/terminal/terminal_port.h"

class MemoryTerminal : public TerminalPort {
 public:
  explicit MemoryTerminal(bool terminal = true);

  void type(std::string_view bytes);
  void press_break();
  void pause_input();
  // The next take_events() reports a resize to `size` (size() answers it from then on),
  // or a return from a stop.
  void resize(TerminalSize new_size);
  void resume();

  std::string pending_input() const;
  const std::string& output() const { return output_; }
  bool in_console_mode() const { return in_mode_; }
  int enter_count() const { return enter_count_; }
  // Counts restores that left the console's mode (a second restore in a row is a no-op).
  int restore_count() const { return restore_count_; }

  bool is_terminal() const override { return terminal_; }
  void enter() override;
  void restore() override;
  void write(std::string_view bytes) override { output_.append(bytes); }
  bool wait_input(int timeout_ms) override;
  int read_byte() override;
  void drop_input() override;
  TerminalSize size() override { return size_; }
  uint32_t take_events() override;

 private:
  enum class Mark : uint8_t { Byte, BreakKey, Gap };
  struct Item {
    Mark mark;
    char byte;
  };

  bool terminal_;
  std::deque<Item> script_;
  std::string output_;
  TerminalSize size_{};
  uint32_t events_ = 0;
  bool in_mode_ = false;
  int enter_count_ = 0;
  int restore_count_ = 0;
};
