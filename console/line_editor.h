#pragma once
// The console's line editor as a feed-one-key state machine. It owns the line being
// typed and the previous line (for Ctrl-D / Ctrl-F), and says what to echo; the console
// draws the echo in the current colours.
//   20h-FFh           added while fewer than 126 characters are held
//   BS, Ctrl-S        erase one character from line and screen (echo BS, space, BS)
//   Esc, Ctrl-A       erase all
//   Ctrl-D            bring back one character of the previous line past the cursor
//   Ctrl-F            bring back all characters of the previous line past the cursor
//   Enter             echo CR LF, the line is done
//   anything else     ignored (Ctrl-Z, other control keys, keys with no character)
#include <cstddef>
#include <string>
#include <string_view>

#include "console/key_decoder.h"

class LineEditor {
 public:
  static constexpr std::size_t capacity = 126;

  // Begins a new, empty line; the last finished line stays the previous line.
  void start();
  // Applies one key, appending the bytes to echo to `echo`. Returns true when Enter
  // finished the line.
  bool feed(const Key& key, std::string& echo);
  // The line so far (without CR LF).
  std::string_view line() const;

 private:
  void add(uint8_t byte, std::string& echo);
  void erase_one(std::string& echo);
  void erase_all(std::string& echo);
  bool recall_one(std::string& echo);
  void recall_rest(std::string& echo);
  void apply_control(uint8_t code, std::string& echo);

  // Both hold only bytes 20h-FFh and at most `capacity` of them. `line_` keeps the
  // finished line after Enter until the next start().
  std::string line_;
  std::string previous_;
};
