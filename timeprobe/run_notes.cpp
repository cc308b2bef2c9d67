// The console draws on the controlling terminal (/dev/tty); tcgetsid answers only for a
// descriptor of that one, so standard error on another terminal is not taken for it.
#include "timeprobe/run_notes.h"

#include <termios.h>
#include <unistd.h>

#include "console/base/descriptor_io.h"

bool standard_error_is_screen() { return ::tcgetsid(STDERR_FILENO) != -1; }

void note_on_standard_error(RunNotes& notes, std::string_view line) {
  std::string text(line);
  text += '\n';
  if (notes.hold) {
    notes.held += text;
    return;
  }
  write_all(STDERR_FILENO, text);
}

void write_held_notes(RunNotes& notes) {
  write_all(STDERR_FILENO, notes.held);
  notes.held.clear();
}
