// The console: one state record joining the screen model, the renderer, the key decoder,
// the line editor and the terminal port. Invariants:
// - the model is the truth (cursor_column/row never ask the terminal); on a terminal it
//   reaches the port only in present(), as one rendered frame and one write, at
//   show() and before anything that waits (key read, key_waiting, wait_for_key,
//   pause_ms);
// - no frame is ever waited for: while the terminal has not taken the last one whole,
//   present() only sends on what it can of it and renders nothing, so the changes wait
//   in the model; once the terminal has caught up, the next frame brings it what changed
//   since (or a repaint), never a backlog. The waits wake on the terminal's room to send
//   the rest, so a held-up terminal costs a run neither a pass nor a wake-up of its own;
// - standard_output draws into the model as it is written, so the stream's text and the
//   cursor, colour and clear calls keep their order without any hand-over;
// - without a terminal, write() turns its bytes into plain text in `frame` instead,
//   and cursor moves and clears send nothing;
// - a break request is carried out only at the safe points: after a write() or an
//   end_write, at a key read of the line editor (all skipped while io_error is set) and
//   at program end; carrying it out throws ProgramEnd to the program's end sequence;
// - no input byte is read before the line editor needs it, not even the LF of a CR LF
//   (the decoder swallows that LF whenever it comes): a key typed ahead stays in the
//   terminal's queue, for key_waiting or the next line read; what is left at the end is
//   the terminal port's to drop, never the shell's to read;
// - a pause sleeps to one absolute deadline. Signals wake it: a break request ends it at
//   once (the break itself waits for its safe point as always), a stop and continue or
//   a resize is applied and shown, and the pause sleeps on to the same deadline;
// - an escape sequence's time-out runs on the clock from the arrival of its last byte,
//   so a wake-up in between (a resize, any signal) neither ends nor restarts it;
// - from the moment the break is carried out, SIGINT is ignored to the end of the
//   process.
#include "console/text_console/console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>

#include "console/base/descriptor_io.h"
#include "console/input/key_decoder.h"
#include "console/input/line_editor.h"
#include "console/screen/fresh_line.h"
#include "console/screen/plain_text.h"
#include "console/screen/renderer.h"
#include "console/screen/screen_model.h"
#include "console/streams/console_device.h"
#include "console/streams/io_error.h"
#include "console/streams/stream_set.h"
#include "console/streams/text_stream.h"
#include "console/terminal/break_request.h"
#include "console/terminal/console_clock.h"
#include "console/terminal/terminal_port.h"
#include "console/terminal/terminal_signals.h"
#include "console/terminal/tty_terminal.h"
#include "console/text_console/console_end.h"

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

}  // namespace

// What the console streams of one console run on: it draws, shows and reads through
// the console that owns it.
class ConsoleStreams final : public ConsoleDevice {
 public:
  explicit ConsoleStreams(ConsoleState& console) : console_(console) {}
  void draw(std::string_view bytes) override;
  void show() override;
  std::size_t read_line(std::span<char> out) override;

 private:
  ConsoleState& console_;
};

struct ConsoleState {
  ConsoleState(Console& console, ConsolePlatform given)
      : owner(console),
        platform(std::move(given)),
        clock(platform.clock != nullptr ? platform.clock : &monotonic_clock()) {}
  Console& owner;
  ConsolePlatform platform;
  ConsoleClock* clock;           // the platform's, or the monotonic clock
  StreamSet streams;             // the latch io_error, the open files, standard_input and _output
  ConsoleStreams device{*this};  // what standard_input and standard_output go through
  PlainTerminal plain;           // the port where the platform names no terminal
  ScreenModel model;
  Renderer renderer;
  KeyDecoder decoder;
  LineEditor editor;
  TerminalPort* port = nullptr;  // non-null from start() to stop()
  std::string frame;
  bool bell = false;
  bool plain_mid_line = false;   // plain text sent since its last line end
  bool plain_line_owed = false;  // ... and an ending signal's exit prefix ends that line
  bool exit_prefix_set = false;  // the port clears the status line on its way out
  int exit_row = -1;             // the drawn row the exit prefix ends under; -1: none yet
  std::string exit_prefix;
  int key_slice_ms = first_key_slice_ms;
  ConsoleClock::time_point last_no{};
  ConsoleClock::time_point escape_deadline{};  // while the decoder waits for more
};

namespace {

bool plain_mode(ConsoleState& c) { return c.port != nullptr && !c.port->is_terminal(); }

void invalidate_renderer(ConsoleState& c) {
  const TerminalSize size = c.port->size();
  c.renderer.invalidate(size.columns, size.rows);
}

void apply_port_events(ConsoleState& c) {
  const uint32_t events = c.port->take_events();
  if ((events & terminal_resumed) != 0) c.port->enter();
  if (events != 0) {
    invalidate_renderer(c);
    c.model.mark_all_dirty();
  }
}

// Set once the renderer has put the status line into the frame and before the frame is
// written, so that an ending signal that comes as soon as the line can be seen still
// takes it off; a terminal that never showed it gets exactly the restore it always got.
// The prefix also leaves the cursor on a fresh line under `row`, the last row drawn.
void sync_exit_prefix(ConsoleState& c, int row) {
  const bool shown = c.renderer.status_shown();
  if (shown == c.exit_prefix_set && row == c.exit_row) return;
  c.exit_prefix.clear();
  if (shown) c.exit_prefix += Renderer::status_clear_sequence();
  const int notice = c.renderer.notice_row();
  append_fresh_line(row, notice != 0 ? notice : screen_rows, c.exit_prefix);
  c.port->set_exit_prefix(c.exit_prefix);
  c.exit_prefix_set = shown;
  c.exit_row = row;
}

// The too-small notice sits on the last row the terminal shows, under all the rest. It is
// no part of the drawing, so a way out puts the prompt on its row at the latest and erases
// it with everything under the drawing.
int drawn_row(const ConsoleState& c) {
  const int notice = c.renderer.notice_row();
  const int drawn = last_drawn_row(c.model);
  return notice != 0 ? std::min(drawn, notice - 1) : drawn;
}

void present(ConsoleState& c) {
  if (c.port == nullptr) return;
  if (c.port->is_terminal()) {
    apply_port_events(c);
    if (!c.port->send_pending()) return;
    c.renderer.render(c.model, c.frame);
    if (c.bell) c.frame += '\a';
    c.bell = false;
  }
  // The write changes neither the model nor the notice: one look at the drawing serves.
  const int row = c.port->is_terminal() ? drawn_row(c) : 0;
  // Until the frame is out the terminal may still show rows the new one no longer has.
  if (c.port->is_terminal()) sync_exit_prefix(c, std::max(row, c.exit_row));
  if (!c.frame.empty()) c.port->write(c.frame);
  c.frame.clear();
  if (c.port->is_terminal()) {
    // A frame not yet taken whole may still leave the terminal showing the rows before.
    if (c.port->pending_output_fd() < 0) sync_exit_prefix(c, row);
  } else if (c.plain_mid_line != c.plain_line_owed) {
    // Without a terminal an ending signal still ends the line the text sent stopped in.
    c.port->set_exit_prefix(c.plain_mid_line ? "\n" : "");
    c.plain_line_owed = c.plain_mid_line;
  }
}

// present() at a step a program can check: plain text that standard output could not
// take (a full disk, a closed pipe) is the write failure of that step, latched under its
// name. A loss inside a step that does not check is found by the next one that does, as
// the port goes on reporting it.
void present_for(ConsoleState& c, std::string_view operation) {
  present(c);
  if (c.port != nullptr && c.port->output_lost())
    latch_io_error(c.streams.latch, io_code::write_failed, operation, "console",
                   c.port->output_error());
}

// One byte as plain text. Where the screen wraps a drawn character to the next row, the
// transcript breaks its line too, so that its lines are the screen's rows.
void draw_plain(ConsoleState& c, uint8_t byte, bool wrapped) {
  const std::size_t before = c.frame.size();
  append_plain_text({reinterpret_cast<const char*>(&byte), 1}, c.frame);
  if (wrapped) c.frame += '\n';
  if (c.frame.size() != before) c.plain_mid_line = c.frame.back() != '\n';
}

// Bytes through the model, and as plain text when there is no terminal.
void draw(ConsoleState& c, std::string_view bytes) {
  const bool plain = plain_mode(c);
  for (const char ch : bytes) {
    const auto byte = static_cast<uint8_t>(ch);
    const int column = c.model.column();
    if (c.model.put(byte) == WriteEffect::Bell) c.bell = true;
    if (plain) draw_plain(c, byte, column == screen_columns && !is_console_control(byte));
  }
  if (plain && c.frame.size() >= plain_flush_size) present(c);
}

bool break_due(const ConsoleState& c) { return break_requested() && c.streams.io_error() == 0; }

void carry_out_break_now(ConsoleState& c) noexcept {
  clear_break_request();
  if (c.port == nullptr) return;
  ignore_break_key();
  present(c);
  c.port->drop_input();
  c.decoder.reset();
  draw(c, "^C\r\n");
  present(c);
}

[[noreturn]] void end_with_break(ConsoleState& c) {
  carry_out_break_now(c);
  throw ProgramEnd{break_status};
}

void carry_out_break_if_due(ConsoleState& c) {
  if (break_due(c)) end_with_break(c);
}

// The next key for the line editor, or nothing at the end of input.
struct KeyRead {
  bool ended;
  Key key;
};

// How long the wait for the rest of an escape sequence may still take: -1 while no
// sequence is under way, 0 once its time is up, else the milliseconds left, rounded up
// so that the wait never ends before the deadline.
int escape_wait_ms(ConsoleState& c) {
  if (!c.decoder.waiting_for_more()) return -1;
  const auto left = c.escape_deadline - c.clock->now();
  if (left <= ConsoleClock::time_point::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

std::optional<Key> feed_decoder(ConsoleState& c, uint8_t byte) {
  std::optional<Key> key = c.decoder.feed(byte);
  if (c.decoder.waiting_for_more())
    c.escape_deadline = c.clock->now() + std::chrono::milliseconds(KeyDecoder::escape_timeout_ms);
  return key;
}

KeyRead next_key(ConsoleState& c) {
  for (;;) {
    carry_out_break_if_due(c);
    present(c);
    const int wait_ms = escape_wait_ms(c);
    // Only the clock says that the time is up: a wake-up by a signal is no time-out.
    if (wait_ms == 0) {
      if (auto key = c.decoder.expire()) return {false, *key};
      continue;
    }
    if (!c.port->wait_input(wait_ms)) continue;
    const int byte = c.port->read_byte();
    if (byte < 0) {
      if (auto key = c.decoder.expire()) return {false, *key};
      return {true, {}};
    }
    if (auto key = feed_decoder(c, static_cast<uint8_t>(byte))) return {false, *key};
  }
}

std::size_t copy_line(ConsoleState& c, std::span<char, console_line_room> out) {
  const std::string_view line = c.editor.line();
  std::copy(line.begin(), line.end(), out.begin());
  out[line.size()] = '\r';
  out[line.size() + 1] = '\n';
  return line.size() + 2;
}

// Erasing the character before the cursor. BS space BS cannot pass column 1: when the
// line has run on to the next row, the character to erase is at column 80 of the row
// above, and the cursor belongs there afterwards.
void erase_before_cursor(ConsoleState& c) {
  if (c.model.column() > 1 || c.model.row() == 1) {
    draw(c, "\b \b");
    return;
  }
  const int row = c.model.row() - 1;
  c.model.move_cursor(screen_columns, row);
  draw(c, " ");
  c.model.move_cursor(screen_columns, row);
}

void draw_echo(ConsoleState& c, const LineEcho& echo) {
  for (std::size_t i = 0; i < echo.erased; ++i) erase_before_cursor(c);
  draw(c, echo.appended);
  if (echo.ended) draw(c, "\r\n");
}

// Feeds one key; true when it finished the line.
bool edit(ConsoleState& c, const Key& key) {
  const LineEcho echo = c.editor.feed(key);
  if (echo.empty()) return false;
  draw_echo(c, echo);
  carry_out_break_if_due(c);
  return echo.ended;
}

int next_key_slice_ms(ConsoleState& c) {
  const bool in_wait_loop = c.clock->now() - c.last_no < back_to_back;
  c.key_slice_ms =
      in_wait_loop ? std::min(2 * c.key_slice_ms, longest_key_slice_ms) : first_key_slice_ms;
  return c.key_slice_ms;
}

// A plain transcript cannot be cleared; a new screen at least starts on a new line.
void start_plain_line(ConsoleState& c) {
  if (!plain_mode(c) || !c.plain_mid_line) return;
  c.frame += '\n';
  c.plain_mid_line = false;
}

}  // namespace

void ConsoleStreams::draw(std::string_view bytes) { ::draw(console_, bytes); }
void ConsoleStreams::show() {
  carry_out_break_if_due(console_);
  present_for(console_, "end_write");
}
std::size_t ConsoleStreams::read_line(std::span<char> out) {
  return out.size() >= console_line_room ? console_.owner.read_line(out.first<console_line_room>())
                                         : 0;
}

namespace {

// Without the wake-up pipe or a handler the break key could wait out a whole pause, and
// an ending signal would leave the terminal in the console's mode: the program ends
// before the terminal's mode is touched or any file opened.
[[noreturn]] void fail_start(ConsoleState& c) {
  const int error = errno;
  c.port = nullptr;
  std::string line(program_invocation_short_name);
  line.append(": cannot set up the break key and the signals: ").append(std::strerror(error));
  write_all(STDERR_FILENO, line.append("\n"));
  throw ProgramEnd{start_failure_status};
}

}  // namespace

Console::Console(ConsolePlatform platform)
    : state_(std::make_unique<ConsoleState>(*this, std::move(platform))) {
  state_->frame.reserve(frame_reserve);
}

Console::~Console() { stop(); }

void Console::start() {
  ConsoleState& c = *state_;
  stop();
  clear_break_request();
  c.model.reset(light_grey_on_black);
  c.decoder.reset();
  c.editor = LineEditor{};
  c.bell = false;
  c.last_no = {};
  c.key_slice_ms = first_key_slice_ms;
  c.plain_mid_line = false;
  c.plain_line_owed = false;
  c.exit_prefix_set = false;
  c.exit_row = -1;
  c.renderer.set_status({});
  c.frame.clear();  // keeps the room the constructor reserved
  c.port = c.platform.terminal != nullptr ? c.platform.terminal : &c.plain;
  c.port->set_exit_prefix({});
  c.port->use_alternate_screen(c.platform.alternate_screen);
  if (!install_terminal_signals()) fail_start(c);
  c.port->enter();
  c.port->take_events();
  invalidate_renderer(c);
  c.renderer.set_colour(c.platform.look.colour);
  bind_console_streams(c.streams, c.device);
}

void Console::stop() {
  ConsoleState& c = *state_;
  if (c.port == nullptr) return;
  start_plain_line(c);  // a transcript ends with a whole line, as a screen on a fresh one
  present(c);
  // A frame held back behind one still on its way is the last screen: it is owed too, as
  // long as the terminal goes on taking bytes.
  if (c.port->pending_output_fd() >= 0 && c.port->wait_pending()) present(c);
  c.port->restore();
  uninstall_terminal_signals();
  c.port = nullptr;
}

void Console::select_text_mode() {
  ConsoleState& c = *state_;
  c.model.reset(light_grey_on_black);
  start_plain_line(c);
}

void Console::clear_screen() {
  ConsoleState& c = *state_;
  c.model.clear();
  start_plain_line(c);
}
void Console::set_text_colour(uint8_t colour) { state_->model.set_text_colour(colour); }
void Console::move_cursor(uint8_t x, uint8_t y) { state_->model.move_cursor(x, y); }
uint8_t Console::cursor_column() const { return static_cast<uint8_t>(state_->model.column()); }
uint8_t Console::cursor_row() const { return static_cast<uint8_t>(state_->model.row()); }

void Console::write(std::string_view bytes) {
  ConsoleState& c = *state_;
  draw(c, bytes);
  carry_out_break_if_due(c);
}

void Console::show() { present_for(*state_, "console_show"); }

std::size_t Console::read_line(std::span<char, console_line_room> out) {
  ConsoleState& c = *state_;
  if (c.port == nullptr) return 0;
  c.editor.start();
  for (;;) {
    const KeyRead read = next_key(c);
    if (read.ended) {
      // Input ended inside a line: what was typed still counts as a line.
      if (c.editor.line().empty()) return 0;
      edit(c, Key{KeyKind::Enter});
      return copy_line(c, out);
    }
    if (edit(c, read.key)) return copy_line(c, out);
  }
}

int Console::input_error() const {
  const ConsoleState& c = *state_;
  return c.port != nullptr ? c.port->input_error() : 0;
}

std::optional<Key> Console::read_key() {
  ConsoleState& c = *state_;
  if (c.port == nullptr) return std::nullopt;
  const KeyRead read = next_key(c);
  if (read.ended) return std::nullopt;
  return read.key;
}

// A poll with a slice, never a busy check: a loop over key_waiting sleeps in the kernel.
bool Console::key_waiting() {
  ConsoleState& c = *state_;
  if (break_requested()) return true;
  if (c.port == nullptr) return true;  // no console, no keyboard: like the end of input
  present_for(c, "key_waiting");
  if (c.port->wait_input(next_key_slice_ms(c)) || break_requested()) return true;
  c.last_no = c.clock->now();
  return false;
}

// Every wake-up is a real event: input, a hang-up, or a signal of the console's (the
// wake-up pipe); a foreign signal's EINTR only costs an empty frame. Output that plain
// text could not take latches under key_waiting's name, as the loop it stands for did.
void Console::wait_for_key() {
  ConsoleState& c = *state_;
  if (c.port == nullptr) return;
  while (!break_requested()) {
    present_for(c, "key_waiting");
    if (c.port->wait_input(-1)) return;
  }
}

// Wakes for what the signals bring: a break ends the pause (and is carried out at the
// next safe point, as if it had come after the pause); a continue or a resize is shown
// at once, then the pause goes on to the same deadline. A terminal that has not taken
// all of the last frame wakes it too, once it has room, to be sent the rest and then the
// screen as it is.
void Console::pause_ms(uint16_t ms) {
  ConsoleState& c = *state_;
  ConsoleClock& clock = *c.clock;
  present_for(c, "pause_ms");
  const ConsoleClock::time_point deadline = clock.now() + std::chrono::milliseconds(ms);
  while (!break_requested()) {
    const int held = c.port != nullptr ? c.port->pending_output_fd() : -1;
    if (clock.sleep_watching_output(deadline, signal_wakeup_fd(), held)) return;
    if (!break_requested()) present(c);
  }
}

bool Console::has_keyboard() const {
  const TerminalPort* terminal = state_->platform.terminal;
  return terminal != nullptr && terminal->has_keyboard();
}

const ScreenModel& Console::screen() const { return state_->model; }

void Console::show_screen(const ScreenModel& screen) {
  ConsoleState& c = *state_;
  c.model = screen;
  c.model.mark_all_dirty();
  start_plain_line(c);
}

void Console::show_status_line(std::string_view text) {
  ConsoleState& c = *state_;
  if (c.port != nullptr && c.port->is_terminal()) c.renderer.set_status(text);
}

void Console::carry_out_break() noexcept { carry_out_break_now(*state_); }

// Without a terminal the report follows the transcript on standard output, so it must
// not run on from the transcript's last line. Where standard output cannot take the
// report (it is what failed, say), standard error gets it, so that it is not lost.
void Console::write_report(std::string_view report) noexcept {
  const auto& sink = state_->platform.report;
  const bool mid_line = state_->plain_mid_line;
  state_->plain_mid_line = false;
  if (sink) {
    if (mid_line) sink("\n");
    sink(report);
    return;
  }
  if ((!mid_line || write_all(STDOUT_FILENO, "\n")) && write_all(STDOUT_FILENO, report)) return;
  write_all(STDERR_FILENO, report);
}

uint16_t Console::io_error() const { return state_->streams.io_error(); }

ConsoleClock& Console::clock() const { return *state_->clock; }

TextStream& Console::standard_input() { return state_->streams.standard_input; }
TextStream& Console::standard_output() { return state_->streams.standard_output; }
StreamSet& Console::streams() { return state_->streams; }
