#pragma once
// A terminal emulated in memory by libvterm, for reading back what our bytes would show.
// Coordinates are 1-based, column first, like the console's own. Colours are the
// terminal's ANSI indexes 0-15 (SGR 30-37 are 0-7, 90-97 are 8-15), or -1 where the
// cell still has the terminal's default colour. A blank cell reads back as ' '. Reverse
// video is told apart from swapped colours: the colours read back as set.
#include <string>
#include <string_view>

struct Cell;
class ScreenModel;

struct VtCell {
  char32_t ch;
  int fg;
  int bg;
  bool blink;
  bool reverse = false;
};

// Whether `shown` is what the console means by `want`: the byte's code page 437 glyph,
// the PC colours as their ANSI indexes, blink, and no reverse video (the model has none,
// so a reversed cell is left over from something else, such as the size notice).
bool shows_cell(const VtCell& shown, const Cell& want);

// Cell (x, y) of a libvterm screen, read back as VtermScreen::cell does, for checkers that
// drive libvterm with callbacks of their own.
VtCell vterm_cell(const struct VTermScreen* screen, int x, int y);

class VtermScreen {
 public:
  explicit VtermScreen(int rows = 25, int columns = 80);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes);
  VtCell cell(int x, int y) const;
  int cursor_column() const;
  int cursor_row() const;
  // UTF-8 text of row y, trailing blanks cut.
  std::string row_text(int y) const;
  // Bytes libvterm sent back to the host (answers to queries) since the last call.
  std::string take_replies();

  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  static void collect_reply(const char* bytes, size_t length, void* self);

  struct VTerm* vt_;
  struct VTermScreen* screen_;
  int rows_;
  int columns_;
  std::string replies_;
};

// Whether the first `rows` rows of `vt` show the model cell for cell, as shows_cell
// judges each (rows past the model's 25 are not compared).
bool shows_screen(const VtermScreen& vt, const ScreenModel& model, int rows = 25);
// Whether some row of `vt` holds `text`.
bool has_row_text(const VtermScreen& vt, std::string_view text);
// The last row of `vt` that holds some text; 0 when every row is blank.
int last_row_with_text(const VtermScreen& vt);
