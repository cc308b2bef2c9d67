// The cursor goes to the last drawn row first and then down by CR LF, not straight to the
// row under it: under the screen's last row there may be no row, and only a line feed
// makes one (the terminal scrolls). Colours are reset before the line feed, so that a
// terminal that fills new rows with the current background leaves the shell's row plain.
#include "console/screen/fresh_line.h"

#include <algorithm>
#include <charconv>

namespace {

// Code page 437's blank glyphs: NUL, space and the no-break space.
bool blank_glyph(uint8_t ch) { return ch == 0x00 || ch == ' ' || ch == 0xFF; }

bool row_shows_something(const ScreenModel& model, int y) {
  for (int x = 1; x <= screen_columns; ++x) {
    const Cell& cell = model.cell(x, y);
    if (!blank_glyph(cell.ch) || attr_background(cell.attr) != 0) return true;
  }
  return false;
}

}  // namespace

int last_drawn_row(const ScreenModel& model) {
  const int cursor_row = model.column() > 1 ? model.row() : 0;
  for (int y = screen_rows; y > cursor_row; --y)
    if (row_shows_something(model, y)) return y;
  return cursor_row;
}

void append_fresh_line(int last, int shown_rows, std::string& out) {
  out += "\x1b[0m";
  if (last <= 0) {
    out += "\x1b[H\x1b[J";
    return;
  }
  char digits[4];
  const int row = std::min(last, std::max(shown_rows, 1));
  const auto end = std::to_chars(digits, digits + sizeof digits, row).ptr;
  out += "\x1b[";
  out.append(digits, end);
  out += "H\r\n\x1b[J";
}
