#pragma once
// The one place that turns the screen model into terminal bytes. It keeps a shadow of
// what the terminal shows (cells, last colours, cursor) and sends only what differs:
// cells of dirty rows that changed, a cursor move only where the next changed cell is
// not adjacent, colour codes only where they change, then the cursor to the model's
// cursor. A cleared model is sent as one clear of the whole terminal in its colours; a
// model that scrolled as the terminal's own scroll of rows 1-25 (a row under them, the
// status line, stays), then the cells that still differ; a repaint resets the
// terminal's scroll region, so that the renderer knows it. Cells outside the terminal's
// size are not sent, so a small terminal shows the part that fits and never wraps or
// scrolls (autowrap is off while the console runs). While the terminal is smaller than
// 80x25 its last visible row of the screen belongs to a notice in reverse video
// ("terminal 60x20: needs 80x25"), which no model change on that row overwrites; a
// resize invalidates the renderer, so the next render repaints whole.
// With colour off, no colour parameter is ever sent: cells keep their characters and
// their blink, and are drawn in the terminal's own colours.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen/screen_model.h"

class Renderer {
 public:
  // Forgets the shadow: the next render repaints everything (start, resize, resume).
  // The terminal is `columns` x `rows` cells large.
  void invalidate(int columns, int rows);
  // Whether colours are sent (they are unless told otherwise). A change repaints all at
  // the next render.
  void set_colour(bool shown);
  // The row the too-small notice takes, 0 while the terminal is large enough.
  int notice_row() const;
  // Appends the bytes that make the terminal show `model` to `out` and clears the
  // model's change marks.
  void render(ScreenModel& model, std::string& out);

  // The status line: one row under the 80x25 screen (row 26), outside the model, shown
  // in the terminal's own colours only while the terminal has that row. Its text is cut
  // to the terminal's width; an empty text shows nothing. It is drawn at the next render,
  // after the screen, between a save and a restore of the cursor (which takes the pen
  // with it): the screen's cursor and colours are the terminal's again afterwards, and
  // where the row is known only the cells that changed are sent.
  void set_status(std::string_view text);
  // Whether the terminal shows the status line now.
  bool status_shown() const { return shadow_.status_shown; }
  // What takes the status line off the terminal without moving its cursor, for the
  // terminal's restore on every exit path.
  static std::string_view status_clear_sequence();

 private:
  // What the terminal shows, as far as we know. Cells are kept only for the part of the
  // 80x25 screen that fits the terminal (`columns` x `rows`, both clipped to the screen);
  // `terminal_columns` is the real width, where the cursor stops after the last column.
  // A cursor column of 0 means the terminal cursor's position is unknown; `pen_known`
  // false means the terminal's current colours are unknown. `notice_shown` is true while
  // the too-small notice is on the terminal.
  struct Shadow {
    std::array<Cell, screen_columns * screen_rows> cells{};
    int columns = screen_columns;
    int rows = screen_rows;
    int terminal_columns = screen_columns;
    int terminal_rows = screen_rows;
    bool known = false;
    bool notice_shown = false;
    int cursor_x = 0;
    int cursor_y = 0;
    bool pen_known = false;
    uint8_t pen = light_grey_on_black;  // the PC attribute the terminal draws in
    bool status_shown = false;          // the status line's current text is on the terminal
  };

  Cell& shadow_cell(int x, int y);
  void clear_terminal(uint8_t attr, std::string& out);
  void follow_scroll(const ScreenModel& model, std::string& out);
  int cells_to_send(const ScreenModel& model, int lines, const Cell& blank) const;
  void scroll_terminal(int lines, const Cell& blank, std::string& out);
  void render_row(const ScreenModel& model, int y, int first, int last, std::string& out);
  void send_cell(const Cell& cell, int x, int y, std::string& out);
  void move_to(int x, int y, std::string& out);
  void draw_notice(std::string& out);
  void set_pen(uint8_t attr, std::string& out);
  void draw_status(std::string& out);
  void send_status_changes(std::string_view text, std::string_view row, std::string& out);

  Shadow shadow_;
  // The attribute bits the terminal is told: all of them, or only the blink.
  uint8_t pen_bits_ = 0xFF;
  std::array<char, screen_columns> status_{};
  std::size_t status_size_ = 0;
  // What row 26 shows, cut to the terminal's width, while `status_row_known`: blank after
  // a clear, the last text drawn after that. Unknown from an invalidate on.
  std::array<char, screen_columns> status_row_{};
  std::size_t status_row_size_ = 0;
  bool status_row_known_ = false;
};
