// Fuzz target: the whole console, run in this process as a program on the memory
// terminal, with the keyboard, breaks, pauses of the typist, resizes and resumes all
// chosen by the input. The input is a list of operations: console calls (writes, colours,
// cursor moves, clears, line reads, key checks, pauses, stream reads and writes, the
// error check) interleaved with what the terminal does (keys typed ahead, a break, a gap,
// a resize now or during one of the next waits, a resume). The first byte picks plain
// output (no terminal) for one input in eight, and the terminal's first size.
// Checked:
// - each line read is at most 126 bytes plus CR LF, holds no byte below 20h, and the
//   screen shows it just above the cursor, which is at column 1; a read returns nothing
//   only once the keyboard script is used up;
// - on a terminal, libvterm fed with every byte sent, resized where the terminal was,
//   shows the model whenever the program asks for the screen to be shown and as the
//   console stops (cells, colours, blink, cursor, the size notice on a terminal under 80x25,
//   blanks outside 80x25, no move of lines but the scroll of rows 1-25, no query); after
//   the restore the cursor is at column 1 of the line under the drawing;
//   without one, the output holds no escape sequence at all;
// - the exit status is 0 after a normal return, 255 only after a break, an error code
//   only from the error check with its report; the terminal is left as it was found.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "console/program/program.h"
#include "console/screen/fresh_line.h"
#include "console/screen/screen_model.h"
#include "console/streams/io_error.h"
#include "console/streams/text_stream.h"
#include "console/terminal/break_request.h"
#include "console/terminal/tty_terminal.h"
#include "console/text_console/console.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/vterm_mirror.h"
#include "tests/support/program_run.h"

namespace {

// The memory terminal, mirrored by libvterm. A resize reaches the mirror at the point of
// the output where it happened; the console learns of it only at its next frame, as from
// a real terminal. A resize during a wait ends that wait early, as the signal would.
class FuzzTerminal final : public MemoryTerminal {
 public:
  FuzzTerminal(bool terminal, TerminalSize size) : MemoryTerminal(terminal), mirror(size) {
    mirror.feed(tty_enter_sequence);  // what the real terminal port sends on entering
    MemoryTerminal::resize(size);     // the console's start drops this first event
  }

  void resize(TerminalSize size) override {
    catch_up();
    mirror.resize(size);
    MemoryTerminal::resize(size);
  }
  // Unlike a resize mark of the script, which waits its turn behind the keys typed before
  // it, this resize ends a wait counted from now (1: the next one), keys queued or not.
  void resize_at_wait(TerminalSize size, int waits_from_now) {
    wait_resize_size_ = size;
    waits_to_resize_ = waits_from_now;
  }
  // The mirror gets the output it has not seen yet.
  void catch_up() {
    mirror.feed(std::string_view(output()).substr(fed_));
    fed_ = output().size();
  }

  // The last frame is checked as the console stops, before the restore sends what ends
  // the run on a fresh line (which may scroll the screen, so the model no longer fits).
  void restore() override {
    if (in_console_mode() && before_restore) before_restore();
    MemoryTerminal::restore();
  }
  std::function<void()> before_restore;

  bool wait_input(int timeout_ms) override {
    if (waits_to_resize_ > 0 && --waits_to_resize_ == 0) {
      resize(wait_resize_size_);
      return false;
    }
    const bool before = break_requested();
    const bool ready = MemoryTerminal::wait_input(timeout_ms);
    if (!before && break_requested()) break_seen = true;
    return ready;
  }

  VtermMirror mirror;
  bool break_seen = false;  // a break mark of the script was reached

 private:
  std::size_t fed_ = 0;
  int waits_to_resize_ = 0;
  TerminalSize wait_resize_size_{};
};

// What the running program saw, for the checks after it ended, and what it runs on.
struct Run {
  Console* console = nullptr;
  FuzzInput* in = nullptr;
  FuzzTerminal* terminal = nullptr;
  bool returned = false;
  bool break_at_return = false;
  bool break_requested_by_program = false;
  bool error_checked = false;  // check_io_error was called with io_error set
};

void check_shown(const Run& run) {
  if (!run.terminal->is_terminal()) return;
  run.terminal->catch_up();
  run.terminal->mirror.check_shows(run.console->screen());
}

// After the end the cursor is at column 1 under everything drawn, or on the terminal's
// last row once ending there scrolled the screen. On a small terminal the notice is no
// part of the drawing: the cursor stands on its row at the latest, which the end erased.
void check_fresh_line(const Run& run) {
  run.terminal->catch_up();
  const VtermMirror& mirror = run.terminal->mirror;
  const int notice = mirror.notice_row();
  const int last = last_drawn_row(run.console->screen());
  const int drawn = notice != 0 ? std::min(last, notice - 1) : last;
  const VtermMirror::Position cursor = mirror.cursor();
  FUZZ_CHECK(cursor.column == 1);
  FUZZ_CHECK(cursor.row == std::min(drawn + 1, mirror.size().rows));
  if (notice != 0) FUZZ_CHECK(mirror.row_blank(notice));
}

// The echo of the line is on the screen just before where the cursor stood before the
// CR LF: the row above the cursor, ending at the column the line's length gives.
void read_and_check_line(const Run& run) {
  Console& console = *run.console;
  const int start_column = console.cursor_column();
  char out[console_line_room];
  const std::size_t length = console.read_line(out);
  if (length == 0) {
    FUZZ_CHECK(run.terminal->pending_input().empty());
    return;
  }
  FUZZ_CHECK(length >= 2 && length <= console_line_max + 2);
  FUZZ_CHECK(out[length - 2] == '\r' && out[length - 1] == '\n');
  const std::size_t line = length - 2;
  for (std::size_t i = 0; i < line; ++i) FUZZ_CHECK(static_cast<uint8_t>(out[i]) >= 0x20);
  FUZZ_CHECK(console.cursor_column() == 1 && console.cursor_row() >= 2);
  const int end =
      (console.cursor_row() - 2) * screen_columns +
      static_cast<int>((static_cast<std::size_t>(start_column - 1) + line) % screen_columns);
  for (std::size_t i = 0; i < line; ++i) {
    const int at = end - static_cast<int>(line) + static_cast<int>(i);
    if (at < 0) continue;  // scrolled off the top
    const Cell& cell = console.screen().cell(at % screen_columns + 1, at / screen_columns + 1);
    FUZZ_CHECK(cell.ch == static_cast<uint8_t>(out[i]));
  }
}

void write_through_stream(Console& console, FuzzInput& in) {
  const uint8_t kind = in.next();
  if (kind % 2 == 0) {
    write_int32(console.standard_output(), static_cast<int32_t>(in.next32()));
  } else {
    write_string(console.standard_output(), in.bytes_below(16));
  }
  if (kind % 4 < 2) end_line(console.standard_output());
}

void step(Run& run, FuzzInput& in) {
  FuzzTerminal& terminal = *run.terminal;
  Console& console = *run.console;
  switch (in.below(21)) {
    case 0:
    case 1: console.write(in.bytes_below(24)); break;
    case 2: console.set_text_colour(in.next()); break;
    case 3:
      console.move_cursor(static_cast<uint8_t>(in.below(84)), static_cast<uint8_t>(in.below(28)));
      break;
    case 4: console.clear_screen(); break;
    case 5: console.select_text_mode(); break;
    case 6:
    case 7: terminal.type(in.bytes_below(32)); break;
    case 8: terminal.press_break(); break;
    case 9: terminal.pause_input(); break;
    case 10:
    case 11: read_and_check_line(run); break;
    case 12: console.key_waiting(); break;
    case 13: console.pause_ms(in.next()); break;
    case 14: terminal.resize(any_size(in)); break;
    case 15: terminal.resize_at_wait(any_size(in), 1 + in.below(4)); break;
    case 16: terminal.resume(); break;
    case 17:
      console.show();
      check_shown(run);
      break;
    case 18: read_int32_or_refuse(console.standard_input()); break;
    case 19: write_through_stream(console, in); break;
    default:
      // Rarer: a break from outside the keyboard script (as during a pause), the check.
      if (in.next() % 2 == 0) {
        run.break_requested_by_program = true;
        request_break();
      } else {
        if (console.io_error() != 0) run.error_checked = true;
        check_io_error(console);
      }
      break;
  }
}

int fuzz_program(Run& run) {
  run.console->start();
  while (!run.in->empty()) step(run, *run.in);
  run.break_at_return = break_requested();
  run.returned = true;
  return 0;
}

void check_status(const Run& run, const ProgramRun& result) {
  const bool any_break = run.terminal->break_seen || run.break_requested_by_program;
  if (result.status == 0) FUZZ_CHECK(run.returned && !run.break_at_return);
  if (run.returned) FUZZ_CHECK(result.status == (run.break_at_return ? 255 : 0));
  if (result.status == 255) FUZZ_CHECK(any_break);
  if (result.status != 0 && result.status != 255) {
    FUZZ_CHECK(run.error_checked && !run.returned);
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", result.status);
    std::string_view report = result.report;
    // Without a terminal the report follows the transcript, on a line of its own.
    if (!run.terminal->is_terminal() && report.starts_with('\n')) report.remove_prefix(1);
    FUZZ_CHECK(report.starts_with(prefix));
  } else {
    FUZZ_CHECK(result.report.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const bool plain = in.below(8) == 0;
  FuzzTerminal terminal(!plain, any_size(in));
  ScriptedClock clock;
  MemoryConsole memory(terminal, clock);
  Run run;
  run.console = &memory.console();
  run.in = &in;
  run.terminal = &terminal;
  terminal.before_restore = [&run] { check_shown(run); };
  const ProgramRun result = memory.run([&run](Console&) { return fuzz_program(run); });

  check_status(run, result);
  FUZZ_CHECK(!terminal.in_console_mode() && terminal.restore_count() == 1);
  if (plain) {
    FUZZ_CHECK(terminal.output().find('\x1b') == std::string::npos);
  } else {
    check_fresh_line(run);
  }
  clear_break_request();
  return 0;
}
