// Fuzz target: the screen model and the renderer against libvterm, on a terminal whose
// size the input picks and changes. The input is a list of operations on the model
// (text, marks, controls, cursor moves on and off the screen, colours, clears), frames,
// resizes and forgotten terminals (a resume). After every frame the terminal shows the
// model: every cell of the part that fits with its glyph, colours and blink (a terminal
// smaller than 80x25 gives its last such row to a notice of its size instead), the cursor
// clipped to that part, blanks outside the 80x25 area, and the bytes never moved lines
// but by the terminal's own scroll of rows 1-25, nor asked it anything; the model's
// change marks are cleared. A status line now and then tells a row under the screen,
// which no scroll may take along.
#include <string>

#include "console/screen/renderer.h"
#include "console/screen/screen_model.h"
#include "console/terminal/tty_terminal.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/vterm_mirror.h"

namespace {

constexpr uint8_t marks[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDD};
constexpr uint8_t controls[] = {'\r', '\n', '\b', '\a'};

struct Rig {
  explicit Rig(TerminalSize size) : terminal(size) {
    terminal.feed(tty_enter_sequence);
    renderer.invalidate(size.columns, size.rows);
  }
  void frame() {
    out.clear();
    renderer.render(model, out);
    terminal.feed(out);
    for (int y = 1; y <= screen_rows; ++y) FUZZ_CHECK(!model.row_dirty(y));
    FUZZ_CHECK(!model.cleared());
    FUZZ_CHECK(renderer.notice_row() == terminal.notice_row());
    terminal.check_shows(model);
  }
  // What the console does when the terminal reports a new size or a resume.
  void repaint_at(TerminalSize size) {
    renderer.invalidate(size.columns, size.rows);
    model.mark_all_dirty();
  }

  ScreenModel model;
  Renderer renderer;
  VtermMirror terminal;
  std::string out;
};

void step(Rig& rig, FuzzInput& in) {
  ScreenModel& model = rig.model;
  switch (in.below(16)) {
    case 0:
    case 1:
    case 2: model.put(in.next()); break;
    case 3: model.put(marks[in.below(5)]); break;
    case 4: model.put(controls[in.below(4)]); break;
    case 5: model.move_cursor(in.below(83), in.below(28)); break;
    case 6: model.set_text_colour(static_cast<uint8_t>(in.below(32))); break;
    case 7: model.set_attribute(in.next()); break;
    case 8: {
      // A run long enough to wrap and scroll, from few input bytes.
      const int count = in.below(200);
      const uint8_t first = in.next();
      for (int i = 0; i < count; ++i) model.put(static_cast<uint8_t>(first + i));
      break;
    }
    case 9: model.clear(); break;
    case 10: model.reset(in.next()); break;
    case 11: {
      const TerminalSize size = any_size(in);
      rig.terminal.resize(size);
      rig.repaint_at(size);
      break;
    }
    case 12: rig.repaint_at(rig.terminal.size()); break;
    case 13: {
      // A line of 1-100 characters, as a run's progress line changes.
      std::string text(static_cast<std::size_t>(1 + in.below(100)), ' ');
      const auto first = static_cast<std::size_t>(in.below(94));
      for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(0x21 + (first + i) % 94);
      rig.renderer.set_status(text);
      rig.terminal.set_status(text);
      break;
    }
    default: rig.frame(); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  Rig rig(any_size(in));
  rig.frame();
  while (!in.empty()) step(rig, in);
  rig.frame();
  return 0;
}
