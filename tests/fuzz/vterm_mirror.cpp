// libvterm keeps 0-based (row, column) positions; everything here is 1-based (column,
// row) like the console, except the damage spans. A move is only judged while our bytes
// are being fed: a terminal that shrinks may move its lines by itself, which is no fault
// of ours. The moverect callback only looks: it declines, so libvterm reports the moved
// region as damage as well, and the damage spans cover every cell that changed.
#include "tests/fuzz/vterm_mirror.h"

#include <vterm.h>

#include <algorithm>
#include <string>

#include "tests/fuzz/fuzz_support.h"
#include "tests/support/vterm_screen.h"

namespace {

constexpr VtermMirror::Span no_span{1 << 20, -1};

VtermMirror::Events& events_of(void* user) { return *static_cast<VtermMirror::Events*>(user); }

void note_reply(const char*, size_t, void* user) { events_of(user).replied = true; }

// The one move our bytes may make: the terminal's own scroll of the 80x25 screen's rows,
// up, over the whole width of a terminal that holds the screen. Anything else (a row
// under the screen moved, a sideways move, a scroll down) is a stray move.
int note_move(VTermRect dest, VTermRect src, void* user) {
  VtermMirror::Events& events = events_of(user);
  if (!events.feeding) return 0;
  const bool screen_scroll = dest.start_row == 0 && src.end_row <= screen_rows &&
                             src.start_row > dest.start_row && dest.start_col == 0 &&
                             src.start_col == 0 && dest.end_col == events.columns &&
                             events.columns >= screen_columns && events.rows >= screen_rows;
  if (!screen_scroll) events.stray_move = true;
  return 0;
}

int note_damage(VTermRect rect, void* user) {
  auto& damaged = events_of(user).damaged;
  for (int row = std::max(rect.start_row, 0);
       row < rect.end_row && row < static_cast<int>(damaged.size()); ++row) {
    VtermMirror::Span& span = damaged[static_cast<std::size_t>(row)];
    span.first = std::min(span.first, rect.start_col);
    span.last = std::max(span.last, rect.end_col);
  }
  return 1;
}

const VTermScreenCallbacks mirror_callbacks = [] {
  VTermScreenCallbacks c{};
  c.damage = &note_damage;
  c.moverect = &note_move;
  return c;
}();

}  // namespace

VtermMirror::VtermMirror(TerminalSize size) : vt_(vterm_new(size.rows, size.columns)), size_(size) {
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &note_reply, &events_);
  screen_ = vterm_obtain_screen(vt_);
  events_.damaged.assign(static_cast<std::size_t>(size.rows), no_span);
  events_.columns = size.columns;
  events_.rows = size.rows;
  vterm_screen_set_callbacks(screen_, &mirror_callbacks, &events_);
  vterm_screen_reset(screen_, 1);
}

VtermMirror::~VtermMirror() { vterm_free(vt_); }

void VtermMirror::feed(std::string_view bytes) {
  events_.feeding = true;
  vterm_input_write(vt_, bytes.data(), bytes.size());
  events_.feeding = false;
}

void VtermMirror::resize(TerminalSize size) {
  size_ = size;
  events_.damaged.assign(static_cast<std::size_t>(size.rows), no_span);
  events_.columns = size.columns;
  events_.rows = size.rows;
  vterm_set_size(vt_, size.rows, size.columns);
  check_all_ = true;
}

int VtermMirror::notice_row() const {
  const bool small = size_.columns < screen_columns || size_.rows < screen_rows;
  return small ? std::min(size_.rows, screen_rows) : 0;
}

bool VtermMirror::row_blank(int y) const {
  for (int x = 1; x <= size_.columns; ++x) {
    const VtCell cell = vterm_cell(screen_, x, y);
    if (cell.ch != U' ' || cell.reverse) return false;
  }
  return true;
}

void VtermMirror::check_notice_row() const {
  const int y = notice_row();
  const std::string notice = "terminal " + std::to_string(size_.columns) + "x" +
                             std::to_string(size_.rows) + ": needs 80x25";
  for (int x = 1; x <= size_.columns; ++x) {
    const VtCell cell = vterm_cell(screen_, x, y);
    const auto i = static_cast<std::size_t>(x - 1);
    if (i < notice.size()) {
      FUZZ_CHECK(cell.ch == static_cast<char32_t>(notice[i]) && cell.reverse);
    } else {
      FUZZ_CHECK(cell.ch == U' ');
    }
  }
}

// The columns of row y (1-based, inside the screen) whose model cell differs from the
// copy taken at the last check, as a 0-based span.
VtermMirror::Span VtermMirror::model_changes(const ScreenModel& model, int y, int columns) const {
  Span span = no_span;
  const Cell* before = &checked_[static_cast<std::size_t>((y - 1) * screen_columns)];
  for (int x = 1; x <= columns; ++x) {
    if (model.cell(x, y) == before[x - 1]) continue;
    span.first = std::min(span.first, x - 1);
    span.last = x;
  }
  return span;
}

void VtermMirror::set_status(std::string_view text) {
  status_ = text.substr(0, static_cast<std::size_t>(screen_columns));
  status_changed_ = true;
}

void VtermMirror::check_cell(const ScreenModel& model, int x, int y) const {
  const VtCell cell = vterm_cell(screen_, x, y);
  if (y == screen_rows + 1) {
    const auto i = static_cast<std::size_t>(x - 1);
    FUZZ_CHECK(cell.ch == (i < status_.size() ? static_cast<char32_t>(status_[i]) : U' '));
    return;
  }
  if (x > screen_columns || y > screen_rows) {
    FUZZ_CHECK(cell.ch == U' ');
    return;
  }
  FUZZ_CHECK(shows_cell(cell, model.cell(x, y)));
}

void VtermMirror::remember(const ScreenModel& model) {
  for (int y = 1; y <= screen_rows; ++y)
    for (int x = 1; x <= screen_columns; ++x)
      checked_[static_cast<std::size_t>((y - 1) * screen_columns + x - 1)] = model.cell(x, y);
  std::fill(events_.damaged.begin(), events_.damaged.end(), no_span);
  check_all_ = false;
  status_changed_ = false;
}

void VtermMirror::check_shows(const ScreenModel& model) {
  FUZZ_CHECK(!events_.stray_move);
  FUZZ_CHECK(!events_.replied);
  const int columns = std::min(size_.columns, screen_columns);
  const int rows = std::min(size_.rows, screen_rows);
  const int notice = notice_row();
  if (notice != 0) check_notice_row();
  for (int y = 1; y <= size_.rows; ++y) {
    if (y == notice) continue;
    Span span = events_.damaged[static_cast<std::size_t>(y - 1)];
    if (y <= rows) {
      const Span changed = model_changes(model, y, columns);
      span = {std::min(span.first, changed.first), std::max(span.last, changed.last)};
    }
    if (check_all_ || (y == screen_rows + 1 && status_changed_)) span = {0, size_.columns};
    for (int x = span.first + 1; x <= std::min(span.last, size_.columns); ++x)
      check_cell(model, x, y);
  }
  remember(model);
  const Position at = cursor();
  FUZZ_CHECK(at.column == std::min(model.column(), columns));
  FUZZ_CHECK(at.row == std::min(model.row(), rows));
}

VtermMirror::Position VtermMirror::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &position);
  return {position.col + 1, position.row + 1};
}
