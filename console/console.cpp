// The console: one state record joining the screen model, the renderer, the key decoder,
// the line editor and the terminal port. Invariants:
// - the model is the truth (cursor_column/row never ask the terminal); on a terminal it
//   reaches the port only in present(), as one rendered frame and one write, at
//   console_show and before anything that waits (key read, key_waiting, pause_ms);
// - bytes standard_output still buffers are passed on before any other console call
//   acts, so the stream's text and the cursor, colour and clear calls keep their order;
// - without a terminal, console_write turns its bytes into plain text in `frame` instead,
//   and cursor moves and clears send nothing;
// - a break request is carried out only at the safe points: after a console_write, at a
//   key read of the line editor (both skipped while io_error is set) and at program end;
// - no input byte is read before the line editor needs it, not even the LF of a CR LF
//   (the decoder swallows that LF whenever it comes): a key typed ahead stays in the
//   terminal's queue, for key_waiting, the next line read or the shell after exit.
#include "console/console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "console/break_request.h"
#include "console/console_end.h"
#include "console/io_error.h"
#include "console/key_decoder.h"
#include "console/line_editor.h"
#include "console/pause_clock.h"
#include "console/plain_text.h"
#include "console/program.h"
#include "console/renderer.h"
#include "console/screen_model.h"
#include "console/terminal_port.h"
#include "console/terminal_signals.h"
#include "console/text_stream.h"
#include "console/tty_terminal.h"

namespace {

constexpr std::size_t frame_reserve = 64 * 1024;
constexpr std::size_t plain_flush_size = 16 * 1024;  // plain text is sent at least this often
// key_waiting sleeps in poll() for a slice. A key, a break or any console signal ends a
// slice at once, so its length never delays an answer of "yes"; it only bounds how long a
// "no" takes, and each wake-up costs some 50 us of CPU on a slow host. A call coming
// right after a "no" (within back_to_back) is a wait loop: its slice doubles, up to the
// longest; any other call starts again from the first.
constexpr int first_key_slice_ms = 10;
constexpr int longest_key_slice_ms = 500;
constexpr auto back_to_back = std::chrono::milliseconds(2);
constexpr int break_status = 255;

struct Console {
  ConsolePlatform platform;
  ScreenModel model;
  Renderer renderer;
  KeyDecoder decoder;
  LineEditor editor;
  TerminalPort* port = nullptr;  // non-null from console_start to console_stop
  PauseClock* clock = nullptr;
  std::string frame;
  std::string echo;
  bool bell = false;
  bool plain_mid_line = false;  // plain text sent since its last line end
  int key_slice_ms = first_key_slice_ms;
  std::chrono::steady_clock::time_point last_no{};
};

Console& state() {
  static Console console;
  return console;
}

TerminalPort& real_port() {
  static TtyTerminal tty;
  static PlainTerminal plain;
  if (tty.is_open()) return tty;
  return plain;
}

bool plain_mode() { return state().port != nullptr && !state().port->is_terminal(); }

void apply_port_events() {
  Console& c = state();
  const uint32_t events = c.port->take_events();
  if ((events & terminal_resumed) != 0) c.port->enter();
  if (events != 0) {
    c.renderer.invalidate(c.port->size());
    c.model.mark_all_dirty();
  }
}

void present() {
  Console& c = state();
  if (c.port == nullptr) return;
  if (c.port->is_terminal()) {
    apply_port_events();
    c.renderer.render(c.model, c.frame);
    if (c.bell) c.frame += '\a';
    c.bell = false;
  }
  if (!c.frame.empty()) c.port->write(c.frame);
  c.frame.clear();
}

// One byte as plain text. Where the screen wraps a drawn character to the next row, the
// transcript breaks its line too, so that its lines are the screen's rows.
void draw_plain(uint8_t byte, bool wrapped) {
  Console& c = state();
  const std::size_t before = c.frame.size();
  append_plain_text({reinterpret_cast<const char*>(&byte), 1}, c.frame);
  if (wrapped) c.frame += '\n';
  if (c.frame.size() != before) c.plain_mid_line = c.frame.back() != '\n';
}

// Bytes through the model, and as plain text when there is no terminal.
void draw(std::string_view bytes) {
  Console& c = state();
  const bool plain = plain_mode();
  for (const char ch : bytes) {
    const auto byte = static_cast<uint8_t>(ch);
    const int column = c.model.column();
    if (c.model.put(byte) == WriteEffect::bell) c.bell = true;
    if (plain) draw_plain(byte, column == screen_columns && !is_console_control(byte));
  }
  if (plain && c.frame.size() >= plain_flush_size) present();
}

bool break_due() { return break_requested() && io_error == 0; }

// standard_output holds its bytes until end_write or a full buffer. They must reach the
// model before the cursor, the colours or the screen change, before anyone reads the
// cursor and before any wait, so that text lands where and how it was written.
void pass_on_stream_output() {
  TextStream& s = standard_output;
  if (s.device != StreamDevice::console || s.state != StreamState::writing || s.count == 0) return;
  const std::size_t length = s.count;
  s.count = 0;
  console_write({reinterpret_cast<const char*>(s.buffer), length});
}

ScreenModel& model_after_output() {
  pass_on_stream_output();
  return state().model;
}

[[noreturn]] void carry_out_break() {
  console_carry_out_break();
  end_program(break_status);
}

// The next key for the line editor, or nothing at the end of input.
struct KeyRead {
  bool ended;
  Key key;
};

KeyRead read_key() {
  Console& c = state();
  for (;;) {
    if (break_due()) carry_out_break();
    present();
    const bool more = c.decoder.waiting_for_more();
    if (!c.port->wait_input(more ? KeyDecoder::escape_timeout_ms : -1)) {
      // If this is just an Esc, it becomes a key now; a signal makes us look again.
      if (more && !break_requested())
        if (auto key = c.decoder.expire()) return {false, *key};
      continue;
    }
    const int byte = c.port->read_byte();
    if (byte < 0) {
      if (auto key = c.decoder.expire()) return {false, *key};
      return {true, {}};
    }
    if (auto key = c.decoder.feed(static_cast<uint8_t>(byte))) return {false, *key};
  }
}

std::size_t copy_line(char* out) {
  const std::string_view line = state().editor.line();
  std::memcpy(out, line.data(), line.size());
  out[line.size()] = '\r';
  out[line.size() + 1] = '\n';
  return line.size() + 2;
}

// The editor erases with BS space BS, which cannot pass column 1: when the line has run
// on to the next row, the character to erase is at column 80 of the row above, and the
// cursor belongs there afterwards. The line's bytes are never below 20h, so every BS in
// the echo starts such an erase.
void draw_echo(std::string_view echo) {
  constexpr std::string_view erase = "\b \b";
  Console& c = state();
  std::size_t start = 0;
  for (std::size_t at = echo.find(erase); at != std::string_view::npos; at = echo.find(erase, start)) {
    draw(echo.substr(start, at - start));
    start = at + erase.size();
    if (c.model.column() > 1 || c.model.row() == 1) {
      draw(erase);
      continue;
    }
    const int row = c.model.row() - 1;
    c.model.move_cursor(screen_columns, row);
    draw(" ");
    c.model.move_cursor(screen_columns, row);
  }
  draw(echo.substr(start));
}

// Feeds one key; true when it finished the line.
bool edit(const Key& key) {
  Console& c = state();
  c.echo.clear();
  const bool done = c.editor.feed(key, c.echo);
  if (c.echo.empty()) return done;
  draw_echo(c.echo);
  if (break_due()) carry_out_break();
  return done;
}

void write_fd1(std::string_view report) {
  std::size_t done = 0;
  while (done < report.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, report.data() + done, report.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR) return;
  }
}

int next_key_slice_ms() {
  Console& c = state();
  const bool in_wait_loop = std::chrono::steady_clock::now() - c.last_no < back_to_back;
  c.key_slice_ms = in_wait_loop ? std::min(2 * c.key_slice_ms, longest_key_slice_ms) : first_key_slice_ms;
  return c.key_slice_ms;
}

}  // namespace

void set_console_platform(ConsolePlatform platform) { state().platform = std::move(platform); }

void console_start() {
  Console& c = state();
  console_stop();
  io_error = 0;
  clear_break_request();
  c.model.reset(light_grey_on_black);
  c.decoder.reset();
  c.editor = LineEditor{};
  c.bell = false;
  c.plain_mid_line = false;
  c.frame.clear();
  c.frame.reserve(frame_reserve);
  c.port = c.platform.terminal != nullptr ? c.platform.terminal : &real_port();
  c.clock = c.platform.clock != nullptr ? c.platform.clock : &monotonic_pause_clock();
  install_terminal_signals();
  c.port->enter();
  c.port->take_events();
  c.renderer.invalidate(c.port->size());
  bind_console_streams();
}

void console_stop() {
  Console& c = state();
  if (c.port == nullptr) return;
  present();
  c.port->restore();
  uninstall_terminal_signals();
  c.port = nullptr;
}

// A plain transcript cannot be cleared; a new screen at least starts on a new line.
void start_plain_line() {
  Console& c = state();
  if (!plain_mode() || !c.plain_mid_line) return;
  c.frame += '\n';
  c.plain_mid_line = false;
}

void select_text_mode() {
  model_after_output().reset(light_grey_on_black);
  start_plain_line();
}

void clear_screen() {
  model_after_output().clear();
  start_plain_line();
}
void set_text_colour(uint8_t colour) { model_after_output().set_text_colour(colour); }
void move_cursor(uint8_t x, uint8_t y) { model_after_output().move_cursor(x, y); }
uint8_t cursor_column() { return static_cast<uint8_t>(model_after_output().column()); }
uint8_t cursor_row() { return static_cast<uint8_t>(model_after_output().row()); }

void console_write(std::string_view bytes) {
  draw(bytes);
  if (break_due()) carry_out_break();
}

void console_show() {
  pass_on_stream_output();
  present();
}

std::size_t console_read_line(char* out) {
  Console& c = state();
  if (c.port == nullptr) return 0;
  pass_on_stream_output();
  c.editor.start();
  for (;;) {
    const KeyRead read = read_key();
    if (read.ended) {
      // Input ended inside a line: what was typed still counts as a line.
      if (c.editor.line().empty()) return 0;
      edit(Key{KeyKind::enter});
      return copy_line(out);
    }
    if (edit(read.key)) return copy_line(out);
  }
}

// A poll with a slice, never a busy check: a loop over key_waiting sleeps in the kernel.
bool key_waiting() {
  Console& c = state();
  if (break_requested()) return true;
  if (c.port == nullptr) return true;  // no console, no keyboard: like the end of input
  pass_on_stream_output();
  present();
  if (c.port->wait_input(next_key_slice_ms()) || break_requested()) return true;
  c.last_no = std::chrono::steady_clock::now();
  return false;
}

void pause_ms(uint16_t ms) {
  Console& c = state();
  pass_on_stream_output();
  present();
  (c.clock != nullptr ? *c.clock : monotonic_pause_clock()).pause_ms(ms);
}

const ScreenModel& console_screen() { return state().model; }

void console_carry_out_break() noexcept {
  Console& c = state();
  clear_break_request();
  if (c.port == nullptr) return;
  present();
  c.port->drop_input();
  c.decoder.reset();
  draw("^C\r\n");
  present();
}

void console_write_report(std::string_view report) noexcept {
  const auto& sink = state().platform.report;
  if (sink) sink(report);
  else write_fd1(report);
}
