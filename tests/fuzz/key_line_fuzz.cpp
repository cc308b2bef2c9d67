// Fuzz target: the key decoder and the line editor, joined as the console joins them.
// The input is what a terminal sends; the byte FEh stands for a pause longer than the
// escape time-out instead (FEh can never be part of UTF-8, and FFh, which stays a plain
// input byte, behaves exactly as it would). After every byte:
// - each key is accounted for by the bytes just fed: a character is the UTF-8 form of
//   its code page 437 glyph, enter came from CR or LF, backspace from BS or DEL, a
//   control key carries the control byte itself, an escape came from ESC or a pause;
// - a byte between sequences, or one that breaks the sequence in progress (ASCII inside
//   a UTF-8 character, a control byte inside a key sequence), is decoded on its own, so a
//   broken sequence never swallows the key after it;
// - each key changes the line only as that key may, the line never holds more than 126
//   bytes nor any byte below 20h;
// - the echo, replayed on a screen of its own, shows exactly the line.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "console/base/cp437.h"
#include "console/input/key_decoder.h"
#include "console/input/line_editor.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr uint8_t pause_marker = 0xFE;
constexpr uint8_t ctrl_a = 0x01, ctrl_d = 0x04, ctrl_f = 0x06, ctrl_s = 0x13;
constexpr uint8_t escape_byte = 0x1B;

// The last few bytes fed, newest last, to hold a key against.
class RecentBytes {
 public:
  void push(uint8_t byte) {
    std::memmove(bytes_.data(), bytes_.data() + 1, bytes_.size() - 1);
    bytes_.back() = byte;
    if (count_ < bytes_.size()) ++count_;
  }
  void forget() { count_ = 0; }  // a pause: what came before no longer joins what follows
  uint8_t last() const { return count_ > 0 ? bytes_.back() : 0; }
  bool ends_with(std::string_view tail) const {
    return tail.size() <= count_ &&
           std::memcmp(bytes_.data() + bytes_.size() - tail.size(), tail.data(), tail.size()) == 0;
  }

 private:
  std::array<uint8_t, 4> bytes_{};
  std::size_t count_ = 0;
};

void check_key_from_bytes(const Key& key, const RecentBytes& recent) {
  const uint8_t byte = recent.last();
  switch (key.kind) {
    case KeyKind::Character: {
      char glyph[cp437_utf8_max];
      FUZZ_CHECK(recent.ends_with(cp437_to_utf8(key.value, glyph)));
      break;
    }
    case KeyKind::Enter: FUZZ_CHECK(byte == '\r' || byte == '\n'); break;
    case KeyKind::Backspace: FUZZ_CHECK(byte == 0x08 || byte == 0x7F); break;
    case KeyKind::Escape: FUZZ_CHECK(byte == escape_byte); break;
    case KeyKind::Control:
      FUZZ_CHECK(key.value == byte && byte < 0x20);
      FUZZ_CHECK(byte != '\r' && byte != '\n' && byte != 0x08 && byte != escape_byte);
      break;
    case KeyKind::NoCharacter: break;
  }
}

// What a byte decoded on its own (between sequences, or breaking the one in progress)
// must give. `after_cr`: the byte fed just before was a CR that gave an Enter (a pause in
// between does not matter), so an LF now is its second half.
void check_ground_key(uint8_t byte, bool after_cr, const std::optional<Key>& key) {
  if (byte >= 0x20 && byte < 0x7F) {
    FUZZ_CHECK(key && key->kind == KeyKind::Character && key->value == byte);
  } else if (byte == '\r' || (byte == '\n' && !after_cr)) {
    FUZZ_CHECK(key && key->kind == KeyKind::Enter);
  } else if (byte == '\n' || byte == escape_byte || byte >= 0x80) {
    FUZZ_CHECK(!key);
  } else if (byte == 0x08 || byte == 0x7F) {
    FUZZ_CHECK(key && key->kind == KeyKind::Backspace);
  } else {
    FUZZ_CHECK(key && key->kind == KeyKind::Control && key->value == byte);
  }
}

// Whether `byte` cannot go on with the sequence in progress (`pending`, empty between
// sequences), so that the decoder must drop that sequence and decode the byte as if none
// had begun: an ASCII byte inside a UTF-8 character, and a control byte, DEL or a
// non-ASCII byte inside a CSI or SS3 key sequence. Other cases (a lone Esc, Alt with a
// UTF-8 character) are not judged here.
bool breaks_sequence(const std::string& pending, uint8_t byte) {
  if (pending.empty()) return false;
  if (static_cast<uint8_t>(pending[0]) >= 0x80) return byte < 0x80;
  const bool key_sequence =
      pending.size() >= 2 && pending[0] == escape_byte && (pending[1] == '[' || pending[1] == 'O');
  return key_sequence && (byte < 0x20 || byte >= 0x7F);
}

// The editor under test, the previous finished line, and the echo replayed on a screen.
struct LineRun {
  LineEditor editor;
  std::string previous;
  std::string screen;

  void feed(const Key& key) {
    const std::string before(editor.line());
    const LineEcho echo = editor.feed(key);
    const std::string_view line = editor.line();
    FUZZ_CHECK(line.size() <= LineEditor::capacity);
    for (const char c : line) FUZZ_CHECK(static_cast<uint8_t>(c) >= 0x20);
    check_change(key, before, line);

    // At most one kind of change per key.
    FUZZ_CHECK((echo.erased > 0) + !echo.appended.empty() + echo.ended <= 1);
    FUZZ_CHECK(echo.erased <= screen.size());
    screen.resize(screen.size() - echo.erased);
    screen.append(echo.appended);
    FUZZ_CHECK(screen == line);
    FUZZ_CHECK(echo.ended == (key.kind == KeyKind::Enter));
    if (echo.ended) {
      previous = line;
      editor.start();
      screen.clear();
      FUZZ_CHECK(editor.line().empty());
    }
  }

  // What each key may do to the line, from the keys' own rules.
  void check_change(const Key& key, const std::string& before, std::string_view after) const {
    const bool full = before.size() >= LineEditor::capacity;
    const auto recalled = [&](std::size_t most) {
      if (before.size() >= previous.size()) return before;
      const std::size_t room = LineEditor::capacity - before.size();
      return before + previous.substr(before.size(),
                                      std::min({most, room, previous.size() - before.size()}));
    };
    std::string want = before;
    switch (key.kind) {
      case KeyKind::Character:
        if (key.value >= 0x20 && !full) want += static_cast<char>(key.value);
        break;
      case KeyKind::Backspace:
        if (!want.empty()) want.pop_back();
        break;
      case KeyKind::Escape: want.clear(); break;
      case KeyKind::Control:
        if (key.value == ctrl_s && !want.empty()) want.pop_back();
        if (key.value == ctrl_a) want.clear();
        if (key.value == ctrl_d) want = recalled(1);
        if (key.value == ctrl_f) want = recalled(LineEditor::capacity);
        break;
      case KeyKind::Enter:
      case KeyKind::NoCharacter: break;
    }
    FUZZ_CHECK(after == want);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  LineRun run;
  RecentBytes recent;
  std::string pending;  // the bytes of the sequence in progress
  bool after_cr = false;
  for (std::size_t i = 0; i < size; ++i) {
    const uint8_t byte = data[i];
    std::optional<Key> key;
    if (byte == pause_marker) {
      key = decoder.expire();
      FUZZ_CHECK(!decoder.waiting_for_more());
      if (key) FUZZ_CHECK(key->kind == KeyKind::Escape && recent.last() == escape_byte);
      recent.forget();
      pending.clear();
    } else {
      const bool breaks = breaks_sequence(pending, byte);
      const bool from_ground = !decoder.waiting_for_more() || breaks;
      recent.push(byte);
      key = decoder.feed(byte);
      if (from_ground) check_ground_key(byte, after_cr, key);
      if (key) check_key_from_bytes(*key, recent);
      // Only a CR that was an Enter pairs with the LF after it; a CR that ended an
      // escape sequence was no line end.
      after_cr = byte == '\r' && key && key->kind == KeyKind::Enter;
      if (!decoder.waiting_for_more()) {
        pending.clear();
      } else if (breaks || key) {
        pending.assign(1, static_cast<char>(byte));  // it begins a sequence of its own
      } else {
        pending += static_cast<char>(byte);
      }
    }
    if (key) run.feed(*key);
  }
  return 0;
}
