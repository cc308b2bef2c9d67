#pragma once
// A terminal emulated by libvterm that follows the console's output and can be resized,
// for the fuzz targets. It reads and judges a cell as the tests do (vterm_cell,
// shows_cell), but unlike their VtermScreen it notices what must never happen: a move of
// lines other than the scroll of the screen's own rows 1-25 while our bytes were fed,
// and any answer the terminal sent back.
// Sizes are the terminal's own (they may exceed 80x25).
//
// The check is incremental, so that it can run after every frame without eating the
// fuzzer's time: a cell that matched at the last check can only stop matching if the
// model's cell changed since (told by a copy of the model kept here, never by the
// model's own change marks, which are under test) or libvterm reports damage there. The
// first check and the first after a resize look at every cell.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen/screen_model.h"
#include "console/terminal/terminal_port.h"

class VtermMirror {
 public:
  explicit VtermMirror(TerminalSize size);
  ~VtermMirror();
  VtermMirror(const VtermMirror&) = delete;
  VtermMirror& operator=(const VtermMirror&) = delete;

  void feed(std::string_view bytes);
  // As a window manager resizes it: content is kept where it fits, nothing is repainted.
  void resize(TerminalSize size);
  TerminalSize size() const { return size_; }

  // The status line the renderer was given (never empty once set), which row 26 must
  // show from the next check on, cut as the renderer cuts it, in place of blanks.
  void set_status(std::string_view text);

  // Where a terminal smaller than 80x25 shows its notice: the last row of the screen that
  // fits. 0 while the terminal is large enough.
  int notice_row() const;

  // Aborts unless the terminal shows the model: inside the part of the 80x25 screen that
  // fits, every cell's glyph, colours and blink, except on the notice row, which holds
  // "terminal CxR: needs 80x25" in reverse video, cut at the terminal's width; the cursor
  // clipped to that part; outside it, only blanks but for the status line on row 26;
  // and our bytes never moved lines other than by scrolling rows 1-25 up, nor asked
  // the terminal anything.
  void check_shows(const ScreenModel& model);

  // Whether row y (1-based) of the terminal holds nothing but blanks without reverse
  // video: the notice's row after a way out has erased it.
  bool row_blank(int y) const;

  // Where libvterm's cursor is, 1-based, column first.
  struct Position {
    int column;
    int row;
  };
  Position cursor() const;

  // Columns [first, last) of one row, 0-based; empty when first >= last.
  struct Span {
    int first;
    int last;
  };
  // What libvterm's callbacks report; they are handed a pointer to it.
  struct Events {
    bool feeding = false;
    bool stray_move = false;
    int columns = 0;  // the terminal's size, which a move is judged against
    int rows = 0;
    bool replied = false;
    std::vector<Span> damaged;  // per terminal row, 0-based
  };

 private:
  void check_notice_row() const;
  Span model_changes(const ScreenModel& model, int y, int columns) const;
  void check_cell(const ScreenModel& model, int x, int y) const;
  void remember(const ScreenModel& model);

  struct VTerm* vt_;
  struct VTermScreen* screen_;
  TerminalSize size_;
  Events events_;
  std::array<Cell, screen_columns * screen_rows> checked_{};  // the model at the last check
  bool check_all_ = true;
  std::string status_;
  bool status_changed_ = false;
};
