#pragma once
// A terminal that answers from a fixed script and throws away what it is sent, keeping
// only a count: for long runs whose output nobody reads, so that memory and time stay
// the program's own.
#include <cstddef>
#include <string_view>

#include "console/terminal/terminal_port.h"

class DiscardingTerminal : public TerminalPort {
 public:
  explicit DiscardingTerminal(std::string_view script) : script_(script) {}
  bool is_terminal() const override { return true; }
  void enter() override {}
  void restore() override {}
  void write(std::string_view bytes) override { written += bytes.size(); }
  bool wait_input(int) override { return true; }
  int read_byte() override {
    return next_ < script_.size() ? static_cast<unsigned char>(script_[next_++]) : -1;
  }
  void drop_input() override { next_ = script_.size(); }
  TerminalSize size() override { return {}; }
  uint32_t take_events() override { return 0; }

  std::size_t written = 0;

 private:
  std::string_view script_;
  std::size_t next_ = 0;
};
