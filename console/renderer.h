#pragma once
// The one place that turns the screen model into terminal bytes. It keeps a shadow of
// what the terminal shows (cells, last colours, cursor) and sends only what differs:
// cells of dirty rows that changed, a cursor move only where the next changed cell is
// not adjacent, colour codes only where they change, then the cursor to the model's
// cursor. A cleared model is sent as one clear of the whole terminal in its colours.
// Cells outside the terminal's size are not sent, so a small terminal shows the part
// that fits and never wraps or scrolls (autowrap is off while the console runs).
#include <string>

#include "console/screen_model.h"
#include "console/terminal_port.h"

class Renderer {
 public:
  // Forgets the shadow: the next render repaints everything (start, resize, resume).
  void invalidate(TerminalSize size);
  // Appends the bytes that make the terminal show `model` to `out` and clears the
  // model's change marks.
  void render(ScreenModel& model, std::string& out);

  // Escape sequences the terminal port sends around a run of the console.
  static const char* enter_sequence();    // autowrap off
  static const char* restore_sequence();  // colours reset, autowrap on, cursor visible

 private:
  // Owned by the renderer's implementation.
  struct Shadow;
  // (fields added by the implementation)
};
