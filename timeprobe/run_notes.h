#pragma once
// The lines a run owes standard error while it runs (a refused answer, a range that plans
// no pass). Where standard error is the terminal the screen is on, a line written there
// would land inside the drawing, so it is held until the terminal has been restored, and
// main writes it then; anywhere else (a file, the journal, a pipe) it goes out at once.
#include <string>
#include <string_view>

struct RunNotes {
  bool hold = false;  // standard error is the screen's terminal
  std::string held;   // the held lines, each ended by "\n"
};

// Whether standard error is the process's controlling terminal, the one the console draws
// on. False without one.
bool standard_error_is_screen();

// `line` (without its "\n") on standard error now, or held.
void note_on_standard_error(RunNotes& notes, std::string_view line);

// Writes the held lines; main calls it once the program's end has restored the terminal.
void write_held_notes(RunNotes& notes);
