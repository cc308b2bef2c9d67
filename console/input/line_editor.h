#pragma once
// The console's line editor as a feed-one-key state machine. It owns the line being
// typed and the previous line (for Ctrl-D / Ctrl-F) and reports what each key did to the
// line as data; the console draws that in the current colours. What each editing key
// does is written once, for its users, in docs/keys/timeprobe.txt; feed() is that list
// in code. Characters 20h-FFh are added while fewer than `capacity` are held, and every
// other key is ignored (Ctrl-Z, other control keys, keys with no character).
#include <cstddef>
#include <string>
#include <string_view>

#include "console/input/key_decoder.h"

// What one key did: `erased` characters taken off the end of the line, then `appended`
// put at its end (a view into the line, valid until the next feed or start), or the
// line ended. A key changes the line in one of these ways at most; an ignored key
// reports none.
struct LineEcho {
  std::size_t erased = 0;
  std::string_view appended;
  bool ended = false;
  bool empty() const { return erased == 0 && appended.empty() && !ended; }
};

class LineEditor {
 public:
  static constexpr std::size_t capacity = 126;

  // Begins a new, empty line; the last finished line stays the previous line.
  void start();
  // Applies one key and says what it did.
  LineEcho feed(const Key& key);
  // The line so far (without CR LF).
  std::string_view line() const;

 private:
  LineEcho add(uint8_t byte);
  LineEcho erase(std::size_t count);
  LineEcho recall(std::size_t count);
  LineEcho apply_control(uint8_t code);

  // Both hold only bytes 20h-FFh and at most `capacity` of them. `line_` keeps the
  // finished line after Enter until the next start().
  std::string line_;
  std::string previous_;
};
