#pragma once
// A terminal with one line of the viewer's own outside the console's screen model: the
// row under the 80x25 screen when the terminal has one, else its last row, drawn over
// the screen there. The line is sent again after every frame the console writes (a
// repaint clears the whole terminal), between a cursor save and restore, so that the
// renderer's idea of the cursor and the colours stays true.
#include <string>
#include <string_view>

#include "console/terminal/terminal_port.h"

class NoticeTerminal final : public TerminalPort {
 public:
  explicit NoticeTerminal(TerminalPort& inner) : inner_(inner) {}

  // Shows `text` at once and from then on; empty: no line.
  void show_notice(std::string text);
  // The bytes that draw `text` on a terminal of `size`.
  static std::string notice_bytes(std::string_view text, TerminalSize size);

  bool is_terminal() const override { return inner_.is_terminal(); }
  void enter() override { inner_.enter(); }
  void restore() override { inner_.restore(); }
  void write(std::string_view bytes) override;
  bool send_pending() override { return inner_.send_pending(); }
  bool wait_pending() override { return inner_.wait_pending(); }
  int pending_output_fd() const override { return inner_.pending_output_fd(); }
  bool wait_input(int timeout_ms) override { return inner_.wait_input(timeout_ms); }
  int read_byte() override { return inner_.read_byte(); }
  void drop_input() override { inner_.drop_input(); }
  TerminalSize size() override { return inner_.size(); }
  uint32_t take_events() override { return inner_.take_events(); }
  void set_exit_prefix(std::string_view bytes) override { inner_.set_exit_prefix(bytes); }
  void use_alternate_screen(bool on) override { inner_.use_alternate_screen(on); }

 private:
  TerminalPort& inner_;
  std::string notice_;
};
