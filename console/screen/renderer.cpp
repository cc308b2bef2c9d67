// Screen model to terminal bytes. Invariants between frames: for every row the model
// does not mark dirty, the model's cells equal the shadow's, and the shadow equals what
// the terminal shows inside the clipped area; the shadow cursor and pen, when known, are
// the terminal's. Autowrap is off, so writing column c leaves the terminal cursor at
// min(c + 1, terminal width) and nothing we send ever wraps; the only scroll is the
// terminal's own of rows 1-25, which the shadow follows row for row. Coordinates are
// 1-based (column, row), as in the model and in the escape sequences.
#include "console/screen/renderer.h"

#include <algorithm>
#include <charconv>

#include "console/base/cp437.h"
#include "console/screen/pc_palette.h"

namespace {

// A short sequence built on the stack, so that choosing between candidates allocates
// nothing. Room for the longest one, the too-small notice ("terminal 65535x65535: needs
// 80x25").
struct Bytes {
  std::array<char, 40> data{};
  std::size_t size = 0;

  Bytes& add(char c) {
    data[size++] = c;
    return *this;
  }
  Bytes& add(const char* text) {
    while (*text != '\0') add(*text++);
    return *this;
  }
  Bytes& number(int n) {
    const std::to_chars_result written =
        std::to_chars(data.data() + size, data.data() + data.size(), n);
    size = static_cast<std::size_t>(written.ptr - data.data());
    return *this;
  }
  Bytes& glyph(uint8_t byte) {
    size += cp437_to_utf8(byte, std::span<char, cp437_utf8_max>(data.data() + size, cp437_utf8_max))
                .size();
    return *this;
  }
  void keep_shorter(const Bytes& other) {
    if (other.size < size) *this = other;
  }
  void append_to(std::string& out) const { out.append(data.data(), size); }
};

// CSI with a count that is left out where it equals the default of 1.
Bytes csi(int count, char final_byte) {
  Bytes b;
  b.add("\x1b[");
  if (count != 1) b.number(count);
  return b.add(final_byte);
}

// CUP, with the parameters the terminal defaults to (row 1, column 1) left out.
Bytes cursor_position(int x, int y) {
  Bytes b;
  b.add("\x1b[");
  if (x != 1 || y != 1) b.number(y);
  if (x != 1) b.add(';').number(x);
  return b.add('H');
}

Bytes same_row_move(int from_x, int x) {
  if (x == 1) return Bytes{}.add('\r');
  Bytes best = csi(x, 'G');
  best.keep_shorter(x > from_x ? csi(x - from_x, 'C') : csi(from_x - x, 'D'));
  return best;
}

// Moving right over `count` cells by writing again what they show, which only works when
// the pen already has their colours (as far as `pen_bits` are sent at all).
void consider_rewrite(const Cell* shown, int count, uint8_t pen, uint8_t pen_bits, Bytes& best) {
  Bytes rewrite;
  for (int i = 0; i < count; ++i) {
    if ((shown[i].attr & pen_bits) != pen) return;
    rewrite.glyph(shown[i].ch);
  }
  best.keep_shorter(rewrite);
}

Bytes same_column_move(int from_y, int y) {
  return y > from_y ? csi(y - from_y, 'B') : csi(from_y - y, 'A');
}

int foreground_code(uint8_t attr) {
  const int ansi = pc_to_ansi(attr_foreground(attr));
  return ansi < 8 ? 30 + ansi : 90 + ansi - 8;
}

int background_code(uint8_t attr) { return 40 + pc_to_ansi(attr_background(attr)); }

// The SGR that sets all of `attr` from any state; without `colour`, its blink alone.
Bytes full_pen(uint8_t attr, bool colour) {
  Bytes b;
  b.add("\x1b[0");
  if (colour) b.add(';').number(foreground_code(attr)).add(';').number(background_code(attr));
  if (attr_blinks(attr)) b.add(";5");
  return b.add('m');
}

// The SGR that changes only what differs between `from` and `to` (they differ). Without
// colour both hold no colour bits, so only the blink can differ.
Bytes pen_change(uint8_t from, uint8_t to) {
  Bytes b;
  b.add("\x1b[");
  const char* separator = "";
  auto param = [&](int code) { b.add(separator).number(code), separator = ";"; };
  if (attr_foreground(from) != attr_foreground(to)) param(foreground_code(to));
  if (attr_background(from) != attr_background(to)) param(background_code(to));
  if (attr_blinks(from) != attr_blinks(to)) param(attr_blinks(to) ? 5 : 25);
  return b.add('m');
}

// DECSTBM without parameters: the scroll region is the whole terminal again.
constexpr std::string_view whole_terminal_region = "\x1b[r";

}  // namespace

void Renderer::set_colour(bool shown) {
  const uint8_t bits = shown ? uint8_t{0xFF} : attr_blink;
  if (bits == pen_bits_) return;
  pen_bits_ = bits;
  shadow_.known = false;
  shadow_.pen_known = false;
}

void Renderer::invalidate(int columns, int rows) {
  shadow_.terminal_columns = std::max(columns, 1);
  shadow_.terminal_rows = std::max(rows, 1);
  shadow_.columns = std::clamp(columns, 1, screen_columns);
  shadow_.rows = std::clamp(rows, 1, screen_rows);
  shadow_.known = false;
  shadow_.notice_shown = false;
  shadow_.cursor_x = 0;
  shadow_.cursor_y = 0;
  shadow_.pen_known = false;
  shadow_.status_shown = false;
  status_row_known_ = false;
}

int Renderer::notice_row() const {
  const bool small =
      shadow_.terminal_columns < screen_columns || shadow_.terminal_rows < screen_rows;
  return small ? shadow_.rows : 0;
}

Cell& Renderer::shadow_cell(int x, int y) {
  return shadow_.cells[static_cast<std::size_t>((y - 1) * screen_columns + (x - 1))];
}

void Renderer::render(ScreenModel& model, std::string& out) {
  const bool repaint = !shadow_.known;
  // The bottom-right cell is the one least likely to have been drawn on since the clear,
  // so its colours are the clear's even when the current colours changed since.
  // From a repaint on, the terminal's scroll region is known to be the whole terminal.
  if (repaint) out.append(whole_terminal_region);
  if (repaint || model.cleared()) {
    clear_terminal(model.cell(screen_columns, screen_rows).attr, out);
  } else if (model.scrolled() > 0) {
    follow_scroll(model, out);
  }
  const int notice = notice_row();
  for (int y = 1; y <= shadow_.rows; ++y) {
    if (y == notice) {
      if (!shadow_.notice_shown) draw_notice(out);
    } else if (repaint) {
      render_row(model, y, 1, screen_columns, out);
    } else if (model.row_dirty(y)) {
      render_row(model, y, model.dirty_first(y), model.dirty_last(y), out);
    }
  }
  move_to(std::min(model.column(), shadow_.columns), std::min(model.row(), shadow_.rows), out);
  if (!shadow_.status_shown && status_size_ > 0 && shadow_.terminal_rows > screen_rows)
    draw_status(out);
  model.clear_changes();
}

// Terminals differ on whether an erase takes the pen's blink. The shadow assumes it does
// not, so a blinking blank in the model is sent like any other changed cell and the
// screen ends up right on either kind.
void Renderer::clear_terminal(uint8_t attr, std::string& out) {
  const uint8_t steady = static_cast<uint8_t>(attr & ~attr_blink);
  set_pen(steady, out);
  out.append("\x1b[2J");
  shadow_.cells.fill(Cell{' ', steady});
  shadow_.known = true;
  shadow_.notice_shown = false;
  shadow_.status_shown = false;
  // The erase took the row under the screen too, in the pen's colours: the line is drawn
  // whole again, so that its blanks are in the terminal's own.
  status_row_known_ = false;
}

// A screen that moved up is moved on the terminal too, where the terminal holds the
// whole screen and that leaves fewer cells to send than the shadow as it stands (a
// program may have drawn over every row since). New rows come in blank in the pen's
// colours, with the same assumption about blink as the clear; the bottom-right cell
// gives their colours, as for the clear.
void Renderer::follow_scroll(const ScreenModel& model, std::string& out) {
  if (notice_row() != 0) return;
  const int lines = std::min(model.scrolled(), screen_rows);
  const uint8_t fill = model.cell(screen_columns, screen_rows).attr;
  const Cell blank{' ', static_cast<uint8_t>(fill & ~attr_blink)};
  if (cells_to_send(model, lines, blank) >= cells_to_send(model, 0, blank)) return;
  if (lines == screen_rows) {
    clear_terminal(fill, out);
  } else {
    scroll_terminal(lines, blank, out);
  }
}

// How many cells of `model` differ from the shadow moved up by `lines` rows, the rows
// that come in being `blank`.
int Renderer::cells_to_send(const ScreenModel& model, int lines, const Cell& blank) const {
  int count = 0;
  for (int y = 1; y <= screen_rows; ++y) {
    const std::size_t from = static_cast<std::size_t>((y + lines - 1) * screen_columns);
    for (int x = 1; x <= screen_columns; ++x) {
      const Cell& shown =
          y + lines <= screen_rows ? shadow_.cells[from + static_cast<std::size_t>(x - 1)] : blank;
      if (model.cell(x, y) != shown) ++count;
    }
  }
  return count;
}

// The terminal's own scroll of rows 1-25 only, so that a row under the screen (the
// status line) stays where it is: line feeds on row 25 with the scroll region the whole
// terminal, where that has 25 rows; else the region set to rows 1-25 for them and back
// to the whole terminal after. Setting or resetting the region homes the cursor on most
// terminals, so its place is taken as unknown afterwards; a line feed on the last row
// leaves it where it was.
void Renderer::scroll_terminal(int lines, const Cell& blank, std::string& out) {
  set_pen(blank.attr, out);
  const bool region = shadow_.terminal_rows > screen_rows;
  if (region) {
    Bytes{}.add("\x1b[1;").number(screen_rows).add('r').append_to(out);
    shadow_.cursor_x = 0;
  }
  move_to(shadow_.cursor_x != 0 ? shadow_.cursor_x : 1, screen_rows, out);
  out.append(static_cast<std::size_t>(lines), '\n');
  if (region) {
    out.append(whole_terminal_region);
    shadow_.cursor_x = 0;
    shadow_.cursor_y = 0;
  }
  const auto moved = static_cast<std::ptrdiff_t>(lines * screen_columns);
  std::copy(shadow_.cells.begin() + moved, shadow_.cells.end(), shadow_.cells.begin());
  std::fill(shadow_.cells.end() - moved, shadow_.cells.end(), blank);
}

// "terminal CxR: needs 80x25" from column 1, cut at the terminal's width. The notice's
// colours are the terminal's own reversed, whatever the screen's are, so the pen is
// unknown afterwards; the shadow keeps the model's cells for the row, which are never
// compared while the notice owns it.
void Renderer::draw_notice(std::string& out) {
  Bytes text;
  text.add("terminal ").number(shadow_.terminal_columns).add('x').number(shadow_.terminal_rows);
  text.add(": needs 80x25");
  move_to(1, shadow_.rows, out);
  out.append("\x1b[0;7m");
  const int shown = std::min(static_cast<int>(text.size), shadow_.terminal_columns);
  out.append(text.data.data(), static_cast<std::size_t>(shown));
  out.append("\x1b[0m");
  shadow_.cursor_x = std::min(shown + 1, shadow_.terminal_columns);
  shadow_.pen_known = false;
  shadow_.notice_shown = true;
}

void Renderer::render_row(const ScreenModel& model, int y, int first, int last, std::string& out) {
  last = std::min(last, shadow_.columns);
  for (int x = first; x <= last; ++x) {
    const Cell& cell = model.cell(x, y);
    if (cell != shadow_cell(x, y)) send_cell(cell, x, y, out);
  }
}

void Renderer::send_cell(const Cell& cell, int x, int y, std::string& out) {
  move_to(x, y, out);
  set_pen(cell.attr, out);
  Bytes{}.glyph(cell.ch).append_to(out);
  shadow_cell(x, y) = cell;
  shadow_.cursor_x = std::min(x + 1, shadow_.terminal_columns);
}

void Renderer::move_to(int x, int y, std::string& out) {
  const int from_x = shadow_.cursor_x;
  const int from_y = shadow_.cursor_y;
  if (from_x == x && from_y == y) return;
  Bytes best = cursor_position(x, y);
  if (from_x != 0 && from_y == y) {
    best.keep_shorter(same_row_move(from_x, x));
    // One or two cells at most: a rewrite of three already costs as much as a CUF. Not
    // on the notice's row, whose shadow cells are not what the terminal shows.
    if (x > from_x && x - from_x <= 2 && shadow_.pen_known && y != notice_row()) {
      consider_rewrite(&shadow_cell(from_x, y), x - from_x, shadow_.pen, pen_bits_, best);
    }
  } else if (from_x == x) {
    best.keep_shorter(same_column_move(from_y, y));
  }
  best.append_to(out);
  shadow_.cursor_x = x;
  shadow_.cursor_y = y;
}

void Renderer::set_pen(uint8_t attr, std::string& out) {
  attr &= pen_bits_;
  if (shadow_.pen_known && shadow_.pen == attr) return;
  Bytes best = full_pen(attr, pen_bits_ != attr_blink);
  if (shadow_.pen_known) best.keep_shorter(pen_change(shadow_.pen, attr));
  best.append_to(out);
  shadow_.pen = attr;
  shadow_.pen_known = true;
}

void Renderer::set_status(std::string_view text) {
  const std::size_t size = std::min(text.size(), status_.size());
  if (std::string_view(status_.data(), status_size_) == text.substr(0, size)) return;
  std::copy_n(text.begin(), size, status_.begin());
  status_size_ = size;
  shadow_.status_shown = false;
  // An empty line gives the row up to whatever else is drawn there (the viewer's notice).
  if (size == 0) status_row_known_ = false;
}

// Save the cursor, erase row 26, bring the cursor back: the shell's prompt comes where
// the screen's cursor was, as without the status line.
std::string_view Renderer::status_clear_sequence() {
  return "\x1b"
         "7\x1b[26H\x1b[2K\x1b"
         "8";
}

// Between DECSC and DECRC, which put the cursor and the pen back as they were, so the
// shadow's cursor and pen stay true: the row drawn whole from column 1 with the rest
// erased where it is not known, or else only its changes. Its cells are in the
// terminal's default colours (SGR 0).
void Renderer::draw_status(std::string& out) {
  const std::size_t shown =
      std::min(status_size_, static_cast<std::size_t>(shadow_.terminal_columns));
  const std::string_view text(status_.data(), shown);
  const std::string_view row(status_row_.data(), status_row_size_);
  shadow_.status_shown = true;
  if (status_row_known_ && text == row) return;
  out.append("\x1b" "7");
  if (status_row_known_) {
    send_status_changes(text, row, out);
  } else {
    out.append("\x1b[26H\x1b[m");
    out.append(text);
    // With autowrap off the cursor stays on the last column once it is written, where an
    // erase would take that character again.
    if (shown < static_cast<std::size_t>(shadow_.terminal_columns)) out.append("\x1b[K");
  }
  out.append("\x1b" "8");
  std::copy(text.begin(), text.end(), status_row_.begin());
  status_row_size_ = shown;
  status_row_known_ = true;
}

// Each run of changed cells is reached by a CUP for the first and, after that, by
// writing the unchanged cells between again where that is no longer than a CUF. Cells
// the new text no longer reaches are erased with one EL.
void Renderer::send_status_changes(std::string_view text, std::string_view row,
                                   std::string& out) {
  std::size_t at = 0;  // where the terminal cursor stands on the row, once it is there
  bool on_row = false;
  const auto reach = [&](std::size_t i) {
    if (!on_row) {
      Bytes{}.add("\x1b[26;").number(static_cast<int>(i) + 1).add("H\x1b[m").append_to(out);
      on_row = true;
    } else if (i - at > 4) {
      csi(static_cast<int>(i - at), 'C').append_to(out);
    } else {
      out.append(text.substr(at, i - at));
    }
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i < row.size() && text[i] == row[i]) continue;
    if (i >= row.size() && text[i] == ' ') continue;
    reach(i);
    out += text[i];
    at = i + 1;
  }
  if (row.size() > text.size() &&
      row.find_first_not_of(' ', text.size()) != std::string_view::npos) {
    reach(text.size());
    out.append("\x1b[K");
  }
}
