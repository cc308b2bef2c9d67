// The line editor. Invariants: the cursor always sits at the end of the line, so every
// edit only erases from the end or appends to it, and what the screen shows past the
// prompt is exactly `line_`. The line never holds more than `capacity` bytes nor any byte
// below 20h. The previous line is the template for Ctrl-D and Ctrl-F: position i of it
// is recalled into position i of the new line.
#include "console/input/line_editor.h"

#include <algorithm>

namespace {

constexpr uint8_t first_line_byte = 0x20;
constexpr uint8_t ctrl_a = 0x01;  // erase all
constexpr uint8_t ctrl_d = 0x04;  // recall one character
constexpr uint8_t ctrl_f = 0x06;  // recall the rest
constexpr uint8_t ctrl_s = 0x13;  // erase one character

LineEcho erased(std::size_t count) {
  LineEcho echo;
  echo.erased = count;
  return echo;
}

LineEcho appended(std::string_view text) {
  LineEcho echo;
  echo.appended = text;
  return echo;
}

LineEcho ended() {
  LineEcho echo;
  echo.ended = true;
  return echo;
}

}  // namespace

void LineEditor::start() { line_.clear(); }

std::string_view LineEditor::line() const { return line_; }

LineEcho LineEditor::feed(const Key& key) {
  switch (key.kind) {
    case KeyKind::Character: return add(key.value);
    case KeyKind::Backspace: return erase(1);
    case KeyKind::Escape: return erase(line_.size());
    case KeyKind::Control: return apply_control(key.value);
    case KeyKind::Enter: previous_ = line_; return ended();
    case KeyKind::NoCharacter: return {};
  }
  return {};
}

// Ctrl-Z and every control key not listed here are ignored on purpose.
LineEcho LineEditor::apply_control(uint8_t code) {
  switch (code) {
    case ctrl_s: return erase(1);
    case ctrl_a: return erase(line_.size());
    case ctrl_d: return recall(1);
    case ctrl_f: return recall(previous_.size());
    default: return {};
  }
}

LineEcho LineEditor::add(uint8_t byte) {
  if (byte < first_line_byte || line_.size() >= capacity) return {};
  line_ += static_cast<char>(byte);
  return appended(std::string_view(line_).substr(line_.size() - 1));
}

LineEcho LineEditor::erase(std::size_t count) {
  count = std::min(count, line_.size());
  line_.resize(line_.size() - count);
  return erased(count);
}

// Up to `count` characters of the previous line from the cursor's position on, as far as
// the previous line reaches and the line has room.
LineEcho LineEditor::recall(std::size_t count) {
  const std::size_t at = line_.size();
  if (at >= previous_.size()) return {};
  count = std::min({count, previous_.size() - at, capacity - at});
  line_.append(previous_, at, count);
  return appended(std::string_view(line_).substr(at));
}
