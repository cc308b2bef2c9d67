// Wraps libvterm's screen layer. libvterm keeps 0-based (row, column) positions; every
// public function here takes and returns 1-based (column, row). The emulator runs in
// UTF-8 mode, or multi-byte glyphs would be read as several Latin-1 characters.
#include "tests/support/vterm_screen.h"

#include <vterm.h>

#include "console/base/cp437.h"
#include "console/screen/pc_palette.h"
#include "console/screen/screen_model.h"

namespace {

// The default test comes first because a default colour in libvterm still carries an RGB or
// indexed value, which would otherwise be read as a colour that was set.
int colour_index(const VTermColor& colour, bool is_default) {
  if (is_default) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;  // an RGB colour: never produced by the console, shows up as a mismatch
}

// Each later byte carries six bits: U+2591 takes the three-byte branch and becomes E2 96 91.
void append_utf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool shows_cell(const VtCell& shown, const Cell& want) {
  return shown.ch == cp437_to_unicode(want.ch) &&
         shown.fg == pc_to_ansi(attr_foreground(want.attr)) &&
         shown.bg == pc_to_ansi(attr_background(want.attr)) &&
         shown.blink == attr_blinks(want.attr) && !shown.reverse;
}

// VTermPos takes the row first, so cell (3, 1) is asked for as {0, 2}.
VtCell vterm_cell(const VTermScreen* screen, int x, int y) {
  VTermScreenCell raw{};
  vterm_screen_get_cell(screen, VTermPos{y - 1, x - 1}, &raw);
  // An erased cell holds no character, only 0; it is read as a space so that it equals a written
  // one. Combining characters after the first are dropped.
  const char32_t ch = raw.chars[0] == 0 ? U' ' : static_cast<char32_t>(raw.chars[0]);
  return VtCell{ch, colour_index(raw.fg, VTERM_COLOR_IS_DEFAULT_FG(&raw.fg)),
                colour_index(raw.bg, VTERM_COLOR_IS_DEFAULT_BG(&raw.bg)), raw.attrs.blink != 0,
                raw.attrs.reverse != 0};
}

VtermScreen::VtermScreen(int rows, int columns)
    : vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
  vterm_set_utf8(vt_, 1);
  // libvterm keeps this pointer for its callback, so the object has to stay at its address;
  // copying is deleted in the class.
  vterm_output_set_callback(vt_, &VtermScreen::collect_reply, this);
  screen_ = vterm_obtain_screen(vt_);
  // As most terminals: a program that asks for the alternate screen gets one.
  vterm_screen_enable_altscreen(screen_, 1);
  // The screen layer has to be reset before the first bytes are fed.
  vterm_screen_reset(screen_, 1);
}

// This frees the screen layer too, so screen_ needs no release of its own.
VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::collect_reply(const char* bytes, size_t length, void* self) {
  static_cast<VtermScreen*>(self)->replies_.append(bytes, length);
}

// A sequence or glyph split between two calls is still read whole, since the parser keeps its
// state. Replies to queries are collected before this returns.
void VtermScreen::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

VtCell VtermScreen::cell(int x, int y) const { return vterm_cell(screen_, x, y); }

int VtermScreen::cursor_column() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int VtermScreen::cursor_row() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

std::string VtermScreen::row_text(int y) const {
  std::string text;
  // Counted in bytes, not cells: "a b" followed by blanks keeps 3, while one box glyph adds 3
  // alone. Blanks between words stay, and a blank with a coloured background is cut like any
  // other.
  std::size_t kept = 0;  // length of `text` up to its last non-blank cell
  for (int x = 1; x <= columns_; ++x) {
    const char32_t ch = cell(x, y).ch;
    append_utf8(ch, text);
    if (ch != U' ') kept = text.size();
  }
  text.resize(kept);
  return text;
}

std::string VtermScreen::take_replies() {
  std::string out;
  out.swap(replies_);
  return out;
}

bool shows_screen(const VtermScreen& vt, const ScreenModel& model, int rows) {
  // The width compared is the model's, so `vt` needs at least screen_columns columns and as many
  // rows as are compared.
  for (int y = 1; y <= rows && y <= screen_rows; ++y)
    for (int x = 1; x <= screen_columns; ++x)
      if (!shows_cell(vt.cell(x, y), model.cell(x, y))) return false;
  return true;
}

bool has_row_text(const VtermScreen& vt, std::string_view text) {
  // Rows are searched one by one, so text that wraps onto the next row is not found, nor is a
  // match that needs a row's trailing blanks.
  for (int y = 1; y <= vt.rows(); ++y)
    if (vt.row_text(y).find(text) != std::string::npos) return true;
  return false;
}

int last_row_with_text(const VtermScreen& vt) {
  for (int y = vt.rows(); y >= 1; --y)
    if (!vt.row_text(y).empty()) return y;
  return 0;
}
