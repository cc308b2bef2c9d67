#pragma once
// The PC text console on a real terminal: an 80x25 colour screen, the keyboard, the line
// editor, pauses and the break key. All positions are 1-based, column first. Colours are
// PC text colours 0-15; set_text_colour values of 16 and above blink.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "console/input/line_editor.h"
#include "console/terminal/terminal_look.h"

// Longest line the editor holds, and the room Console::read_line needs: line plus CR LF.
inline constexpr std::size_t console_line_max = LineEditor::capacity;
inline constexpr std::size_t console_line_room = console_line_max + 2;

class TerminalPort;
class ConsoleClock;
class ScreenModel;

// What the console runs on: a memory terminal, a scripted clock and a report sink in
// tests; the real terminal that run_console_program builds in a program.
struct ConsolePlatform {
  TerminalPort* terminal = nullptr;  // null: plain stdin/stdout (no terminal at all)
  ConsoleClock* clock = nullptr;     // null: the monotonic clock
  // The process's standard output (fd 1), used only for the run-time error report.
  std::function<void(std::string_view)> report;
  // Draw on the terminal's alternate screen and give the user's screen back at the end,
  // as a pager does; off: the drawing stays on the screen, the shell's prompt under it.
  bool alternate_screen = false;
  // What the terminal can do, as the program decided it (the renderer sends colours only
  // where it says so); the same look the terminal port was built with.
  TerminalLook look{};
};

struct ConsoleState;
struct StreamSet;
struct TextStream;

// The console of one program run, built on its platform: screen, key decoder, line
// editor, frame, and its stream set (the error latch io_error, the open file streams,
// standard_input and standard_output) start out fresh in every one, and go with it.
// run_console_program builds one per run and hands it to the routine, which hands it on
// to every step that draws, reads or binds a stream; a test builds its own. Two consoles
// may live at once and never see each other's state; only the break request and what
// the signal handlers restore are the process's (they are reached from a handler).
class Console {
 public:
  explicit Console(ConsolePlatform platform = {});
  ~Console();  // stop first, if the run left the console started
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // First of all: colours light grey on black, blink off; binds standard_output and
  // standard_input to the console; arms the break key; puts the terminal into its mode.
  // Where the break key and the signals cannot be set up (no descriptor left for the
  // wake-up pipe, say) it writes one line on standard error and ends the program with
  // start_failure_status (console_end.h) before the terminal's mode is touched.
  void start();
  // Leaves the terminal as start found it. Safe to call more than once and from any exit
  // path; program end calls it.
  void stop();

  void select_text_mode();  // 80x25 colour text, blank, cursor at (1,1)
  void clear_screen();      // spaces in the current colours, cursor to (1,1)
  void set_text_colour(uint8_t c);
  void move_cursor(uint8_t x, uint8_t y);  // ignored unless x is 1-80 and y 1-25
  uint8_t cursor_column() const;
  uint8_t cursor_row() const;

  // Draws bytes of code page 437 with the console's control rules (CR, LF, BS, BEL).
  // Carries out a pending break afterwards (standard_output draws without that, and
  // leaves the break to its end_write).
  void write(std::string_view bytes);
  // Makes everything written so far visible on the terminal (what end_write asks for).
  // Without a terminal, text that standard output could not take latches io_error 101
  // here, as it does in end_write, key_waiting and pause_ms.
  void show();

  // Edits one line with echo and stores it plus CR LF at the start of `out`; returns its
  // length. Returns 0 only at end of input, which only a plain (non-terminal) input or an
  // exhausted test script can reach.
  std::size_t read_line(std::span<char, console_line_room> out);

  // Why input ended, where a read failed rather than reached the end (the port's
  // input_error); 0 while input goes on or after a plain end.
  int input_error() const;

  // Waits for one key and takes it, without echo (a pending break is carried out first,
  // as for a line read). Nothing at the end of input.
  std::optional<Key> read_key();

  // Whether a key is queued; it stays queued. When none is, it sleeps a short slice in
  // the kernel first, so that a loop over it does not burn a CPU core. A pending break
  // counts as a key, as does the end of a plain input.
  bool key_waiting();
  // What a loop over key_waiting() until it says yes comes to, without ever waking for
  // nothing: one wait on the terminal and the signals with no time-out. It returns once a
  // key is queued (it stays queued), a break is pending, or input has ended (a plain
  // input's end, a hang-up); a resize or a return from a stop is shown and it waits on.
  void wait_for_key();

  // Waits `ms` milliseconds to one deadline; typed keys stay queued. A resize or a return
  // from a stop is shown at once and the wait goes on; a break request ends it early (the
  // break itself is carried out at the next safe point, as if it had waited).
  void pause_ms(uint16_t ms);

  // Whether the keys come from someone at a keyboard (any terminal, TERM=dumb too),
  // rather than from plain standard input, which cannot be asked again.
  bool has_keyboard() const;

  // The screen as the console holds it (tests read cells from it).
  const ScreenModel& screen() const;

  // Puts `screen` on the console as it is, cells, cursor and current colour, as if it had
  // been drawn there (a resumed run shows the screen its passes left).
  void show_screen(const ScreenModel& screen);

  // One line of text under the 80x25 screen, on a terminal with a 26th row only; shown
  // at the next output and taken off again on every way out. Plain text gets nothing.
  void show_status_line(std::string_view text);

  // Carries out the break without ending the program: pending output shown, queued keys
  // dropped, "^C" CR LF written where the cursor is, the request cleared. From then on
  // SIGINT is ignored to the end of the process, since the program is about to end with
  // the break's status. Works whatever io_error holds; does nothing before start.
  void carry_out_break() noexcept;

  // Writes `report` to the platform's report sink, or to fd 1 with write() by default,
  // and to fd 2 when fd 1 cannot take it whole; after a plain transcript that stopped
  // mid-line, a line break first.
  void write_report(std::string_view report) noexcept;

  // The console's streams: the latched input/output error code (0 while nothing
  // failed), the two console streams (open from start on) and the set a file stream is
  // bound in.
  uint16_t io_error() const;
  // The clock the console waits on (the platform's, or the monotonic clock).
  ConsoleClock& clock() const;
  TextStream& standard_input();
  TextStream& standard_output();
  StreamSet& streams();

 private:
  std::unique_ptr<ConsoleState> state_;
};
