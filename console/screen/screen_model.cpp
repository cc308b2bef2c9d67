/*
 * Turns console bytes into cell and cursor changes while recording which columns changed. Drawing
 * past the last column and LF both go through line_feed, which scrolls only from the bottom row.
 */
#include "console/screen/screen_model.h"

#include <algorithm>

void ScreenModel::reset(uint8_t attr) {
  attr_ = attr;
  clear();
}

void ScreenModel::clear() {
  cells_.fill(Cell{' ', attr_});
  column_ = 1;
  row_ = 1;
  mark_all_dirty();
  cleared_ = true;
}

WriteEffect ScreenModel::put(uint8_t byte) {
  switch (byte) {
    case '\r': column_ = 1; return WriteEffect::None;
    case '\n': line_feed(); return WriteEffect::None;
    case '\b':
      if (column_ > 1) --column_;
      return WriteEffect::None;
    case '\a': return WriteEffect::Bell;
    default: break;
  }
  cells_[index(column_, row_)] = Cell{byte, attr_};
  DirtySpan& span = dirty_[row_index(row_)];
  const auto column = static_cast<uint8_t>(column_);
  // A clean span is 81..0, so a first byte at column 5 makes it 5..5.
  if (column < span.first) span.first = column;
  if (column > span.last) span.last = column;
  // The wrap is immediate: drawing at (80,25) scrolls and leaves the cursor at (1,25).
  if (++column_ > screen_columns) {
    column_ = 1;
    line_feed();
  }
  return WriteEffect::None;
}

void ScreenModel::line_feed() {
  if (row_ < screen_rows) {
    ++row_;
  } else {
    scroll_up();
  }
}

// The new bottom row is blank in the current attribute, as the PC scrolls it.
void ScreenModel::scroll_up() {
  std::copy(cells_.begin() + screen_columns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - screen_columns, cells_.end(), Cell{' ', attr_});
  dirty_.fill(whole_row);
  // After a clear the count stays 0 until clear_changes; otherwise it stops at 25.
  if (!cleared_) scrolled_ = std::min(scrolled_ + 1, screen_rows);
}
