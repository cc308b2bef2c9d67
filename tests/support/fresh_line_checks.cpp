/*
 * Checks the emulated screen first and then the raw output, stopping at the first mismatch, whose
 * failure message says what was found.
 */
#include "tests/support/fresh_line_checks.h"

#include "tests/support/sgr_colours.h"
#include "tests/support/vterm_screen.h"

testing::AssertionResult ends_on_fresh_line(Pty& pty, int row) {
  const VtermScreen& screen = pty.screen();
  if (screen.cursor_column() != 1 || screen.cursor_row() != row)
    return testing::AssertionFailure() << "cursor at (" << screen.cursor_column() << ", "
                                       << screen.cursor_row() << "), not (1, " << row << ")\n"
                                       << pty.screen_dump();
  // For row 3 the last text must be on row 2: text beside or below the cursor fails, and so does a
  // blank row above it.
  if (last_row_with_text(screen) != row - 1)
    return testing::AssertionFailure()
           << "last row with text " << last_row_with_text(screen) << ", not " << row - 1 << "\n"
           << pty.screen_dump();
  const std::vector<std::string> sequences = sgr_sequences(pty.output());
  // Output with no colour sequence at all leaves this empty and fails too, so the reset must
  // really have been sent, and sent last.
  const std::string colours = sequences.empty() ? "" : "\x1b[" + sequences.back() + "m";
  if (colours != "\x1b[0m")
    return testing::AssertionFailure() << "last colours sent: " << testing::PrintToString(colours);
  return testing::AssertionSuccess();
}
