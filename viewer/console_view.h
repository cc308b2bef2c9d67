#pragma once
// What the replay and the follow share on the console: the console as a screen for the
// drawing routine, the key answer, and the summary page.
#include <cstdint>
#include <string_view>

#include "console/text_console/console.h"
#include "run_format/run_check.h"
#include "viewer/pass_timing.h"

// The console as a screen for draw_pass.
struct ConsoleScreen {
  Console& console;
  void clear() { console.clear_screen(); }
  void set_text_colour(uint8_t c) { console.set_text_colour(c); }
  void move_cursor(uint8_t x, uint8_t y) { console.move_cursor(x, y); }
  void put(uint8_t byte) {
    const char c = static_cast<char>(byte);
    console.write({&c, 1});
  }
  int column() const { return console.cursor_column(); }
  int row() const { return console.cursor_row(); }
};

enum class KeyAnswer { Other, Quit };

// q, Q and Esc quit, and so does the end of input; any other key is just a key.
KeyAnswer key_answer(const std::optional<Key>& key);
// Waits for a key and answers it.
KeyAnswer take_key(Console& console);

// One screen of summary, then "Press a key to end.", shown.
void show_summary(Console& console, const CheckResult& result, const PassTiming& timing,
                  std::string_view directory);
