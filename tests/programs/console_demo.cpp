// A small console program for the end-to-end tests: it draws a fixed screen, reads one
// line, echoes it, and waits for a key. The e2e tests know this layout by heart, so it
// changes only together with tests/e2e/console_e2e_test.cpp:
//   row 1: the five block glyphs and one more, each in its own colour (table below)
//   row 2: an 80-column ruler "1234567890" x 8, which leaves the cursor at (1, 3)
//   row 25: "bottom row", written out of order to show what a short terminal hides
//   row 3: "Type a line: " and the line as it is edited
//   row 4: "Echo: " and the line read back
//   row 5: "Press a key", then the cursor waits at (1, 6)
// Ends with status 0 once a key is waiting (or input has ended, without a terminal).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/program/program.h"
#include "console/streams/text_stream.h"
#include "console/text_console/console.h"

namespace {

struct GlyphCell {
  uint8_t colour;  // PC text colour; 16 and above blink
  uint8_t glyph;   // code page 437
};

constexpr GlyphCell glyph_row[] = {
    {4, 0xB2},   // red, dark shade
    {1, 0xB0},   // blue, light shade
    {14, 0xB1},  // yellow, medium shade
    {19, 0xDB},  // blinking cyan, full block
    {15, 0xDD},  // white, left half block
    {8, 0xB2},   // dark grey, dark shade
};

constexpr uint8_t plain_colour = 7;
constexpr std::string_view ruler = "1234567890";
constexpr int ruler_repeats = 8;

void draw_screen(Console& console) {
  console.clear_screen();
  for (const GlyphCell& cell : glyph_row) {
    console.set_text_colour(cell.colour);
    write_char(console.standard_output(), cell.glyph);
  }
  console.set_text_colour(plain_colour);
  write_string(console.standard_output(), "\r\n");
  for (int i = 0; i < ruler_repeats; ++i) write_string(console.standard_output(), ruler);
  console.move_cursor(1, 25);
  write_string(console.standard_output(), "bottom row");
  console.move_cursor(1, 3);
  write_string(console.standard_output(), "Type a line: ");
  end_write(console.standard_output());
}

void echo_line(Console& console) {
  char line[line_text_max];
  const std::size_t length = read_line_text(console.standard_input(), line);
  end_line_read(console.standard_input());
  write_string(console.standard_output(), "Echo: ");
  write_string(console.standard_output(), std::string_view(line, length));
  write_string(console.standard_output(), "\r\nPress a key\r\n");
  end_write(console.standard_output());
}

int console_demo(Console& console) {
  console.start();
  draw_screen(console);
  echo_line(console);
  while (!console.key_waiting()) {
  }
  return 0;
}

}  // namespace

int main() { return run_console_program(console_demo); }
