#include "tests/support/fresh_line_checks.h"

#include <cctype>

#include "tests/support/vterm_screen.h"

namespace {

bool sgr_parameter(char ch) { return std::isdigit(static_cast<unsigned char>(ch)) || ch == ';'; }

}  // namespace

std::string last_colour_sequence(std::string_view output) {
  std::string last;
  for (std::size_t at = output.find("\x1b["); at != std::string_view::npos;
       at = output.find("\x1b[", at + 2)) {
    std::size_t end = at + 2;
    while (end < output.size() && sgr_parameter(output[end])) ++end;
    if (end < output.size() && output[end] == 'm') last = output.substr(at, end - at + 1);
  }
  return last;
}

testing::AssertionResult ends_on_fresh_line(Pty& pty, int row) {
  const VtermScreen& screen = pty.screen();
  if (screen.cursor_column() != 1 || screen.cursor_row() != row)
    return testing::AssertionFailure() << "cursor at (" << screen.cursor_column() << ", "
                                       << screen.cursor_row() << "), not (1, " << row << ")\n"
                                       << pty.screen_dump();
  if (last_row_with_text(screen) != row - 1)
    return testing::AssertionFailure()
           << "last row with text " << last_row_with_text(screen) << ", not " << row - 1 << "\n"
           << pty.screen_dump();
  const std::string colours = last_colour_sequence(pty.output());
  if (colours != "\x1b[0m")
    return testing::AssertionFailure() << "last colours sent: " << testing::PrintToString(colours);
  return testing::AssertionSuccess();
}
