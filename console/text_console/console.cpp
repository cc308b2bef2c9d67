// The console: one state record joining the screen model, the renderer, the key decoder,
// the line editor and the terminal port. Invariants:
// - the model is the truth (cursor_column/row never ask the terminal); on a terminal it
//   reaches the port only in present(), as one rendered frame and one write, at
//   console_show and before anything that waits (key read, key_waiting, pause_ms);
// - standard_output draws into the model as it is written, so the stream's text and the
//   cursor, colour and clear calls keep their order without any hand-over;
// - without a terminal, console_write turns its bytes into plain text in `frame` instead,
//   and cursor moves and clears send nothing;
// - a break request is carried out only at the safe points: after a console_write or an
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
#include "console/screen/plain_text.h"
#include "console/screen/renderer.h"
#include "console/screen/screen_model.h"
#include "console/streams/console_device.h"
#include "console/streams/io_error.h"
#include "console/streams/stream_set.h"
#include "console/streams/text_stream.h"
#include "console/terminal/break_request.h"
#include "console/terminal/console_clock.h"
#include "console/terminal/terminal_look.h"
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

struct ConsoleState {
  explicit ConsoleState(ConsolePlatform given) : platform(std::move(given)) {}
  ConsolePlatform platform;
  StreamSet streams;  // the latch io_error, the open files, standard_input and _output
  ConsoleState* previous = nullptr;  // the console run this one stands in for
  StreamSet* previous_streams = nullptr;
  ScreenModel model;
  Renderer renderer;
  KeyDecoder decoder;
  LineEditor editor;
  TerminalPort* port = nullptr;  // non-null from console_start to console_stop
  ConsoleClock* clock = nullptr;
  std::string frame;
  bool bell = false;
  bool plain_mid_line = false;   // plain text sent since its last line end
  bool exit_prefix_set = false;  // the port clears the status line on its way out
  int key_slice_ms = first_key_slice_ms;
  ConsoleClock::time_point last_no{};
  ConsoleClock::time_point escape_deadline{};  // while the decoder waits for more
};

namespace {

// The one ConsoleRun alive; the calls of console.h act on its state.
ConsoleState* active = nullptr;

ConsoleState& state() { return *active; }

TerminalPort& real_port() {
  static TtyTerminal tty(terminal_look_from_environment());
  static PlainTerminal plain;
  if (tty.is_open()) return tty;
  return plain;
}

bool plain_mode() { return state().port != nullptr && !state().port->is_terminal(); }

void invalidate_renderer() {
  const TerminalSize size = state().port->size();
  state().renderer.invalidate(size.columns, size.rows);
}

void apply_port_events() {
  ConsoleState& c = state();
  const uint32_t events = c.port->take_events();
  if ((events & terminal_resumed) != 0) c.port->enter();
  if (events != 0) {
    invalidate_renderer();
    c.model.mark_all_dirty();
  }
}

// Set once the renderer has put the status line into the frame and before the frame is
// written, so that an ending signal that comes as soon as the line can be seen still
// takes it off; a terminal that never showed it gets exactly the restore it always got.
void sync_exit_prefix() {
  ConsoleState& c = state();
  const bool shown = c.renderer.status_shown();
  if (shown == c.exit_prefix_set) return;
  c.port->set_exit_prefix(shown ? Renderer::status_clear_sequence() : std::string_view{});
  c.exit_prefix_set = shown;
}

void present() {
  ConsoleState& c = state();
  if (c.port == nullptr) return;
  if (c.port->is_terminal()) {
    apply_port_events();
    c.renderer.render(c.model, c.frame);
    if (c.bell) c.frame += '\a';
    c.bell = false;
    sync_exit_prefix();
  }
  if (!c.frame.empty()) c.port->write(c.frame);
  c.frame.clear();
}

// present() at a step a program can check: plain text that standard output could not
// take (a full disk, a closed pipe) is the write failure of that step, latched under its
// name. A loss inside a step that does not check is found by the next one that does, as
// the port goes on reporting it.
void present_for(std::string_view operation) {
  present();
  if (state().port != nullptr && state().port->output_lost())
    latch_io_error(io_code::write_failed, operation, "console");
}

// One byte as plain text. Where the screen wraps a drawn character to the next row, the
// transcript breaks its line too, so that its lines are the screen's rows.
void draw_plain(uint8_t byte, bool wrapped) {
  ConsoleState& c = state();
  const std::size_t before = c.frame.size();
  append_plain_text({reinterpret_cast<const char*>(&byte), 1}, c.frame);
  if (wrapped) c.frame += '\n';
  if (c.frame.size() != before) c.plain_mid_line = c.frame.back() != '\n';
}

// Bytes through the model, and as plain text when there is no terminal.
void draw(std::string_view bytes) {
  ConsoleState& c = state();
  const bool plain = plain_mode();
  for (const char ch : bytes) {
    const auto byte = static_cast<uint8_t>(ch);
    const int column = c.model.column();
    if (c.model.put(byte) == WriteEffect::Bell) c.bell = true;
    if (plain) draw_plain(byte, column == screen_columns && !is_console_control(byte));
  }
  if (plain && c.frame.size() >= plain_flush_size) present();
}

bool break_due() { return break_requested() && io_error() == 0; }

[[noreturn]] void carry_out_break() {
  console_carry_out_break();
  throw ProgramEnd{break_status};
}

void carry_out_break_if_due() {
  if (break_due()) carry_out_break();
}

// The next key for the line editor, or nothing at the end of input.
struct KeyRead {
  bool ended;
  Key key;
};

// How long the wait for the rest of an escape sequence may still take: -1 while no
// sequence is under way, 0 once its time is up, else the milliseconds left, rounded up
// so that the wait never ends before the deadline.
int escape_wait_ms() {
  ConsoleState& c = state();
  if (!c.decoder.waiting_for_more()) return -1;
  const auto left = c.escape_deadline - c.clock->now();
  if (left <= ConsoleClock::time_point::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

std::optional<Key> feed_decoder(uint8_t byte) {
  ConsoleState& c = state();
  std::optional<Key> key = c.decoder.feed(byte);
  if (c.decoder.waiting_for_more())
    c.escape_deadline = c.clock->now() + std::chrono::milliseconds(KeyDecoder::escape_timeout_ms);
  return key;
}

KeyRead read_key() {
  ConsoleState& c = state();
  for (;;) {
    carry_out_break_if_due();
    present();
    const int wait_ms = escape_wait_ms();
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
    if (auto key = feed_decoder(static_cast<uint8_t>(byte))) return {false, *key};
  }
}

std::size_t copy_line(char* out) {
  const std::string_view line = state().editor.line();
  std::memcpy(out, line.data(), line.size());
  out[line.size()] = '\r';
  out[line.size() + 1] = '\n';
  return line.size() + 2;
}

// Erasing the character before the cursor. BS space BS cannot pass column 1: when the
// line has run on to the next row, the character to erase is at column 80 of the row
// above, and the cursor belongs there afterwards.
void erase_before_cursor() {
  ConsoleState& c = state();
  if (c.model.column() > 1 || c.model.row() == 1) {
    draw("\b \b");
    return;
  }
  const int row = c.model.row() - 1;
  c.model.move_cursor(screen_columns, row);
  draw(" ");
  c.model.move_cursor(screen_columns, row);
}

void draw_echo(const LineEcho& echo) {
  for (std::size_t i = 0; i < echo.erased; ++i) erase_before_cursor();
  draw(echo.appended);
  if (echo.ended) draw("\r\n");
}

// Feeds one key; true when it finished the line.
bool edit(const Key& key) {
  const LineEcho echo = state().editor.feed(key);
  if (echo.empty()) return false;
  draw_echo(echo);
  carry_out_break_if_due();
  return echo.ended;
}

int next_key_slice_ms() {
  ConsoleState& c = state();
  const bool in_wait_loop = c.clock->now() - c.last_no < back_to_back;
  c.key_slice_ms =
      in_wait_loop ? std::min(2 * c.key_slice_ms, longest_key_slice_ms) : first_key_slice_ms;
  return c.key_slice_ms;
}

// A plain transcript cannot be cleared; a new screen at least starts on a new line.
void start_plain_line() {
  ConsoleState& c = state();
  if (!plain_mode() || !c.plain_mid_line) return;
  c.frame += '\n';
  c.plain_mid_line = false;
}

// What the console streams run on.
class ConsoleStreams final : public ConsoleDevice {
 public:
  void draw(std::string_view bytes) override { ::draw(bytes); }
  void show() override {
    carry_out_break_if_due();
    present_for("end_write");
  }
  std::size_t read_line(char* out, std::size_t room) override {
    return room >= console_line_room ? console_read_line(out) : 0;
  }
};

// Without the wake-up pipe or a handler the break key could wait out a whole pause, and
// an ending signal would leave the terminal in the console's mode: the program ends
// before the terminal's mode is touched or any file opened.
[[noreturn]] void fail_start() {
  const int error = errno;
  state().port = nullptr;
  std::string line(program_invocation_short_name);
  line.append(": cannot set up the break key and the signals: ").append(std::strerror(error));
  write_all(STDERR_FILENO, line.append("\n"));
  throw ProgramEnd{start_failure_status};
}

}  // namespace

ConsoleRun::ConsoleRun(ConsolePlatform platform)
    : state_(std::make_unique<ConsoleState>(std::move(platform))) {
  state_->frame.reserve(frame_reserve);
  state_->previous = active;
  state_->previous_streams = use_stream_set(&state_->streams);
  active = state_.get();
}

ConsoleRun::~ConsoleRun() {
  console_stop();
  active = state_->previous;
  use_stream_set(state_->previous_streams);
}

void console_start() {
  ConsoleState& c = state();
  console_stop();
  clear_break_request();
  c.model.reset(light_grey_on_black);
  c.decoder.reset();
  c.editor = LineEditor{};
  c.bell = false;
  c.last_no = {};
  c.key_slice_ms = first_key_slice_ms;
  c.plain_mid_line = false;
  c.exit_prefix_set = false;
  c.renderer.set_status({});
  c.frame.clear();
  c.frame.reserve(frame_reserve);
  c.port = c.platform.terminal != nullptr ? c.platform.terminal : &real_port();
  c.clock = c.platform.clock != nullptr ? c.platform.clock : &monotonic_clock();
  c.port->set_exit_prefix({});
  if (!install_terminal_signals()) fail_start();
  c.port->enter();
  c.port->take_events();
  invalidate_renderer();
  c.renderer.set_colour(c.port->shows_colour());
  static ConsoleStreams stream_device;  // stateless: it acts on the console run alive
  bind_console_streams(stream_device);
}

void console_stop() {
  if (active == nullptr || active->port == nullptr) return;
  ConsoleState& c = state();
  present();
  c.port->restore();
  uninstall_terminal_signals();
  c.port = nullptr;
}

void select_text_mode() {
  state().model.reset(light_grey_on_black);
  start_plain_line();
}

void clear_screen() {
  state().model.clear();
  start_plain_line();
}
void set_text_colour(uint8_t colour) { state().model.set_text_colour(colour); }
void move_cursor(uint8_t x, uint8_t y) { state().model.move_cursor(x, y); }
uint8_t cursor_column() { return static_cast<uint8_t>(state().model.column()); }
uint8_t cursor_row() { return static_cast<uint8_t>(state().model.row()); }

void console_write(std::string_view bytes) {
  draw(bytes);
  carry_out_break_if_due();
}

void console_show() { present_for("console_show"); }

std::size_t console_read_line(char* out) {
  ConsoleState& c = state();
  if (c.port == nullptr) return 0;
  c.editor.start();
  for (;;) {
    const KeyRead read = read_key();
    if (read.ended) {
      // Input ended inside a line: what was typed still counts as a line.
      if (c.editor.line().empty()) return 0;
      edit(Key{KeyKind::Enter});
      return copy_line(out);
    }
    if (edit(read.key)) return copy_line(out);
  }
}

std::optional<Key> console_read_key() {
  if (state().port == nullptr) return std::nullopt;
  const KeyRead read = read_key();
  if (read.ended) return std::nullopt;
  return read.key;
}

// A poll with a slice, never a busy check: a loop over key_waiting sleeps in the kernel.
bool key_waiting() {
  ConsoleState& c = state();
  if (break_requested()) return true;
  if (c.port == nullptr) return true;  // no console, no keyboard: like the end of input
  present_for("key_waiting");
  if (c.port->wait_input(next_key_slice_ms()) || break_requested()) return true;
  c.last_no = c.clock->now();
  return false;
}

// Wakes for what the signals bring: a break ends the pause (and is carried out at the
// next safe point, as if it had come after the pause); a continue or a resize is shown
// at once, then the pause goes on to the same deadline.
void pause_ms(uint16_t ms) {
  ConsoleState& c = state();
  ConsoleClock& clock = c.clock != nullptr ? *c.clock : monotonic_clock();
  present_for("pause_ms");
  const ConsoleClock::time_point deadline = clock.now() + std::chrono::milliseconds(ms);
  while (!break_requested()) {
    if (clock.sleep_until(deadline, signal_wakeup_fd())) return;
    if (!break_requested()) present();
  }
}

const ScreenModel& console_screen() { return state().model; }

void show_screen(const ScreenModel& screen) {
  ConsoleState& c = state();
  c.model = screen;
  c.model.mark_all_dirty();
  start_plain_line();
}

void show_status_line(std::string_view text) {
  ConsoleState& c = state();
  if (c.port != nullptr && c.port->is_terminal()) c.renderer.set_status(text);
}

void console_carry_out_break() noexcept {
  clear_break_request();
  if (active == nullptr || active->port == nullptr) return;
  ConsoleState& c = state();
  ignore_break_key();
  present();
  c.port->drop_input();
  c.decoder.reset();
  draw("^C\r\n");
  present();
}

// Without a terminal the report follows the transcript on standard output, so it must
// not run on from the transcript's last line. Where standard output cannot take the
// report (it is what failed, say), standard error gets it, so that it is not lost.
void console_write_report(std::string_view report) noexcept {
  static const std::function<void(std::string_view)> no_sink;
  const auto& sink = active != nullptr ? active->platform.report : no_sink;
  const bool mid_line = active != nullptr && active->plain_mid_line;
  if (active != nullptr) active->plain_mid_line = false;
  if (sink) {
    if (mid_line) sink("\n");
    sink(report);
    return;
  }
  if ((!mid_line || write_all(STDOUT_FILENO, "\n")) && write_all(STDOUT_FILENO, report)) return;
  write_all(STDERR_FILENO, report);
}
