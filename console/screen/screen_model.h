#pragma once
// The PC text screen as pure data: 80x25 cells, each one code page 437 byte and one
// attribute byte in the PC layout (bits 0-3 foreground, 4-6 background, 7 blink), a
// cursor and the current attribute. Coordinates are 1-based, column first, as the
// programs use them. The model knows nothing of terminals or escape sequences; it only
// records which rows changed and whether the whole screen was cleared, so that the
// renderer can send the difference.
#include <array>
#include <cstdint>

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;

inline constexpr uint8_t attr_blink = 0x80;
inline constexpr uint8_t light_grey_on_black = 0x07;

constexpr uint8_t attr_foreground(uint8_t attr) { return attr & 0x0F; }
constexpr uint8_t attr_background(uint8_t attr) { return (attr >> 4) & 0x07; }
constexpr bool attr_blinks(uint8_t attr) { return (attr & attr_blink) != 0; }

// The bytes the console acts on instead of drawing them: CR, LF, BS, BEL.
constexpr bool is_console_control(uint8_t byte) {
  return byte == '\r' || byte == '\n' || byte == '\b' || byte == '\a';
}

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = light_grey_on_black;
  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class WriteEffect : uint8_t { None, Bell };

class ScreenModel {
 public:
  ScreenModel() { reset(light_grey_on_black); }

  // Blank screen in `attr`, cursor at (1,1), `attr` becomes the current attribute.
  void reset(uint8_t attr);
  // Spaces in the current attribute everywhere; cursor to (1,1).
  void clear();

  uint8_t attribute() const { return attr_; }
  void set_attribute(uint8_t attr) { attr_ = attr; }
  // Below 16: foreground c, blink off; from 16 on: foreground c mod 16, blink on.
  // The background stays.
  void set_text_colour(uint8_t c) {
    const auto background = static_cast<uint8_t>(attr_ & 0x70);
    attr_ = c < 16 ? static_cast<uint8_t>(background | c)
                   : static_cast<uint8_t>(background | (c & 0x0F) | attr_blink);
  }

  // Moves only when x is 1-80 and y 1-25; returns whether it moved.
  bool move_cursor(int x, int y) {
    if (x < 1 || x > screen_columns || y < 1 || y > screen_rows) return false;
    column_ = x;
    row_ = y;
    return true;
  }
  int column() const { return column_; }
  int row() const { return row_; }

  // One byte as the console shows it: CR, LF, BS, BEL are controls; every other byte is
  // drawn in the current attribute and the cursor moves on, wrapping after column 80 and
  // scrolling below row 25.
  WriteEffect put(uint8_t byte);

  const Cell& cell(int x, int y) const { return cells_[index(x, y)]; }

  // Change tracking for the renderer. Per row, the columns from dirty_first to
  // dirty_last may differ from what was last rendered (none when first > last);
  // `cleared` says the whole screen was blanked since; `scrolled` how many rows the
  // screen moved up since, where that is all that is known to have happened to the
  // whole screen (0 after a clear or a mark_all_dirty, which say nothing of how rows
  // moved; at most screen_rows).
  int dirty_first(int y) const { return dirty_[row_index(y)].first; }
  int dirty_last(int y) const { return dirty_[row_index(y)].last; }
  bool row_dirty(int y) const { return dirty_first(y) <= dirty_last(y); }
  bool cleared() const { return cleared_; }
  int scrolled() const { return scrolled_; }
  void mark_all_dirty() {
    dirty_.fill(whole_row);
    scrolled_ = 0;
  }
  void clear_changes() {
    dirty_.fill(clean_row);
    cleared_ = false;
    scrolled_ = 0;
  }

 private:
  struct DirtySpan {
    uint8_t first;
    uint8_t last;
  };
  static constexpr DirtySpan whole_row{1, screen_columns};
  static constexpr DirtySpan clean_row{screen_columns + 1, 0};
  static constexpr std::size_t row_index(int y) { return static_cast<std::size_t>(y - 1); }
  static constexpr std::size_t index(int x, int y) {
    return static_cast<std::size_t>((y - 1) * screen_columns + (x - 1));
  }
  void line_feed();
  void scroll_up();

  std::array<Cell, screen_columns * screen_rows> cells_{};
  uint8_t attr_ = light_grey_on_black;
  int column_ = 1;
  int row_ = 1;
  std::array<DirtySpan, screen_rows> dirty_{};
  bool cleared_ = true;
  int scrolled_ = 0;
};
