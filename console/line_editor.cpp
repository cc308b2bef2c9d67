// The line editor. Invariants: the cursor always sits at the end of the line, so the
// echo of every edit is append-only (a character, or BS space BS per erased character)
// and what the screen shows past the prompt is exactly `line_`. The line never holds
// more than `capacity` bytes nor any byte below 20h. The previous line is the template
// for Ctrl-D and Ctrl-F: position i of it is recalled into position i of the new line.
#include "console/line_editor.h"

namespace {

constexpr uint8_t first_line_byte = 0x20;
constexpr uint8_t ctrl_a = 0x01;  // erase all
constexpr uint8_t ctrl_d = 0x04;  // recall one character
constexpr uint8_t ctrl_f = 0x06;  // recall the rest
constexpr uint8_t ctrl_s = 0x13;  // erase one character
constexpr std::string_view erase_echo = "\b \b";
constexpr std::string_view enter_echo = "\r\n";

}  // namespace

void LineEditor::start() { line_.clear(); }

std::string_view LineEditor::line() const { return line_; }

bool LineEditor::feed(const Key& key, std::string& echo) {
  switch (key.kind) {
    case KeyKind::character: add(key.value, echo); return false;
    case KeyKind::backspace: erase_one(echo); return false;
    case KeyKind::escape: erase_all(echo); return false;
    case KeyKind::control: apply_control(key.value, echo); return false;
    case KeyKind::enter:
      echo += enter_echo;
      previous_ = line_;
      return true;
    case KeyKind::no_character: return false;
  }
  return false;
}

// Ctrl-Z and every control key not listed here are ignored on purpose.
void LineEditor::apply_control(uint8_t code, std::string& echo) {
  switch (code) {
    case ctrl_s: erase_one(echo); break;
    case ctrl_a: erase_all(echo); break;
    case ctrl_d: recall_one(echo); break;
    case ctrl_f: recall_rest(echo); break;
    default: break;
  }
}

void LineEditor::add(uint8_t byte, std::string& echo) {
  if (byte < first_line_byte || line_.size() >= capacity) return;
  const char as_char = static_cast<char>(byte);
  line_ += as_char;
  echo += as_char;
}

void LineEditor::erase_one(std::string& echo) {
  if (line_.empty()) return;
  line_.pop_back();
  echo += erase_echo;
}

void LineEditor::erase_all(std::string& echo) {
  while (!line_.empty()) erase_one(echo);
}

bool LineEditor::recall_one(std::string& echo) {
  if (line_.size() >= previous_.size() || line_.size() >= capacity) return false;
  const char recalled = previous_[line_.size()];
  line_ += recalled;
  echo += recalled;
  return true;
}

void LineEditor::recall_rest(std::string& echo) {
  while (recall_one(echo)) {
  }
}
