#pragma once
// Where the shell's prompt (or a report) may start once the console lets the terminal go:
// column 1 of the first row under everything the screen shows, so that nothing runs on
// from the drawing. The console keeps these bytes in the terminal's exit prefix, which
// every way out writes, an ending signal's handler too.
#include <string>

#include "console/screen/screen_model.h"

// The last row that shows something: a glyph that is not blank, a background other than
// black, or the cursor standing past column 1; 0 when the screen shows nothing at all.
int last_drawn_row(const ScreenModel& model);

// Appends what leaves the cursor at column 1 of the row under row `last` (0: row 1) of a
// terminal that shows `shown_rows` rows of the screen, in the terminal's own colours, the
// rest of the terminal from there on erased (the status line or a notice under the
// screen goes with it). Past the last shown row the terminal scrolls by one line.
void append_fresh_line(int last, int shown_rows, std::string& out);
