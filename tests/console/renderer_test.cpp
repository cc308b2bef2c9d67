// The renderer against an emulated terminal: whatever the model goes through, the bytes
// sent make the terminal show the model's cells (glyph, colours, blink) and cursor, on a
// terminal of any size; and the bytes of small updates are the short ones we expect.
#include "console/screen/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "console/base/cp437.h"
#include "console/terminal/terminal_port.h"
#include "console/terminal/tty_terminal.h"
#include "tests/support/sgr_colours.h"
#include "tests/support/vterm_screen.h"

namespace {

// A model, its renderer and an emulated terminal of the given size, in console mode.
struct Rig {
  explicit Rig(TerminalSize terminal_size)
      : size(terminal_size), terminal(terminal_size.rows, terminal_size.columns) {
    terminal.feed(tty_enter_sequence);
    renderer.invalidate(terminal_size.columns, terminal_size.rows);
  }
  std::string frame() {
    std::string out;
    renderer.render(model, out);
    terminal.feed(out);
    return out;
  }
  TerminalSize size;
  ScreenModel model;
  Renderer renderer;
  VtermScreen terminal;
};

// What a terminal smaller than 80x25 shows on its last visible row of the screen.
std::string notice_text(TerminalSize size) {
  const std::string text = "terminal " + std::to_string(size.columns) + "x" +
                           std::to_string(size.rows) + ": needs 80x25";
  return text.substr(0, static_cast<std::size_t>(size.columns));
}

bool too_small(TerminalSize size) {
  return size.columns < screen_columns || size.rows < screen_rows;
}

// Without colour a cell shows the model's glyph and blink in the terminal's own colours.
bool shows_cell_without_colour(const VtCell& shown, const Cell& want) {
  return shown.ch == cp437_to_unicode(want.ch) && shown.fg == -1 && shown.bg == -1 &&
         shown.blink == attr_blinks(want.attr) && !shown.reverse;
}

// The notice row of a small terminal holds the notice in reverse video; every other
// visible cell is the model's (its glyph and blink only, without `colour`).
void expect_terminal_shows(const ScreenModel& model, const VtermScreen& terminal, TerminalSize size,
                           bool colour = true) {
  const int columns = std::min(size.columns, screen_columns);
  const int rows = std::min(size.rows, screen_rows);
  const int notice_row = too_small(size) ? rows : 0;
  if (notice_row != 0) {
    ASSERT_EQ(terminal.row_text(notice_row), notice_text(size));
    ASSERT_TRUE(terminal.cell(1, notice_row).reverse);
  }
  for (int y = 1; y <= rows; ++y) {
    if (y == notice_row) continue;
    for (int x = 1; x <= columns; ++x) {
      const Cell want = model.cell(x, y);
      const VtCell got = terminal.cell(x, y);
      ASSERT_TRUE(colour ? shows_cell(got, want) : shows_cell_without_colour(got, want))
          << "cell " << x << "," << y << ": want byte " << int{want.ch} << " attr "
          << int{want.attr} << ", got U+" << std::hex << static_cast<uint32_t>(got.ch) << std::dec
          << " fg " << got.fg << " bg " << got.bg << " blink " << got.blink << " reverse "
          << got.reverse;
    }
  }
  // The cursor stays where the model has it, on the notice row too.
  EXPECT_EQ(terminal.cursor_column(), std::min(model.column(), columns));
  EXPECT_EQ(terminal.cursor_row(), std::min(model.row(), rows));
}

// Random screen activity, weighted towards what the programs do: text, marks, cursor
// moves (some off screen), colour changes, runs long enough to wrap and scroll.
class Activity {
 public:
  explicit Activity(unsigned seed) : random_(seed) {}
  void step(ScreenModel& model) {
    switch (pick(12)) {
      case 0:
      case 1:
      case 2: model.put(any_byte()); break;
      case 3: model.put(mark()); break;
      case 4: model.put(control()); break;
      case 5: model.move_cursor(pick(83), pick(28)); break;
      case 6: model.set_text_colour(static_cast<uint8_t>(pick(32))); break;
      case 7: model.set_attribute(static_cast<uint8_t>(pick(256))); break;
      case 8:
        for (int n = pick(120); n > 0; --n) model.put(any_byte());
        break;
      case 9:
        if (pick(30) == 0) model.clear();
        break;
      default: model.put(static_cast<uint8_t>('a' + pick(26))); break;
    }
  }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

 private:
  uint8_t any_byte() { return static_cast<uint8_t>(pick(256)); }
  uint8_t mark() {
    constexpr uint8_t marks[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDD};
    return marks[pick(5)];
  }
  uint8_t control() {
    constexpr uint8_t controls[] = {'\r', '\n', '\b', '\a'};
    return controls[pick(4)];
  }
  std::mt19937 random_;
};

class RandomRoundTrip : public testing::TestWithParam<TerminalSize> {};

TEST_P(RandomRoundTrip, TerminalAlwaysShowsTheModel) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Rig rig(GetParam());
    Activity activity(seed);
    for (int frame = 0; frame < 150; ++frame) {
      for (int n = activity.pick(12); n >= 0; --n) activity.step(rig.model);
      // Now and then the terminal is forgotten, as after a resize or a resume.
      if (activity.pick(40) == 0) rig.renderer.invalidate(rig.size.columns, rig.size.rows);
      rig.frame();
      SCOPED_TRACE(testing::Message() << "frame " << frame);
      ASSERT_NO_FATAL_FAILURE(expect_terminal_shows(rig.model, rig.terminal, rig.size));
      ASSERT_EQ(rig.terminal.take_replies(), "") << "nothing we send asks the terminal anything";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TerminalSizes, RandomRoundTrip,
                         testing::Values(TerminalSize{80, 25}, TerminalSize{60, 20},
                                         TerminalSize{100, 30}, TerminalSize{20, 3},
                                         TerminalSize{1, 1}),
                         [](const testing::TestParamInfo<TerminalSize>& size) {
                           return std::to_string(size.param.columns) + "x" +
                                  std::to_string(size.param.rows);
                         });

// With colour off, the same activity leaves every cell with the model's glyph and blink
// in the terminal's own colours, the notice still reversed, and no frame sets a colour.
TEST_P(RandomRoundTrip, WithoutColourTheTerminalShowsTheGlyphsAndTheBlink) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Rig rig(GetParam());
    rig.renderer.set_colour(false);
    Activity activity(seed);
    for (int frame = 0; frame < 150; ++frame) {
      for (int n = activity.pick(12); n >= 0; --n) activity.step(rig.model);
      if (activity.pick(40) == 0) rig.renderer.invalidate(rig.size.columns, rig.size.rows);
      const std::string bytes = rig.frame();
      SCOPED_TRACE(testing::Message() << "frame " << frame);
      ASSERT_EQ(first_colour_sgr(bytes), "");
      ASSERT_NO_FATAL_FAILURE(expect_terminal_shows(rig.model, rig.terminal, rig.size, false));
    }
  }
}

struct UpdateCase {
  const char* name;
  void (*setup)(ScreenModel&);  // rendered first; its bytes are not looked at
  void (*update)(ScreenModel&);
  const char* bytes;
};

void nothing(ScreenModel&) {}
void write(ScreenModel& m, std::string_view text) {
  for (const char c : text) m.put(static_cast<uint8_t>(c));
}

// After the first frame the terminal is blank light grey on black, cursor at (1,1).
const UpdateCase update_cases[] = {
    {"a mark somewhere: cursor position, foreground, glyph", nothing,
     [](ScreenModel& m) { m.move_cursor(10, 5), m.set_text_colour(14), m.put(0xDB); },
     "\x1b[5;10H\x1b[93m\xE2\x96\x88"},
    {"the next cell in the same colours: the glyph alone",
     [](ScreenModel& m) { m.move_cursor(10, 5), m.set_text_colour(14), m.put(0xDB); },
     [](ScreenModel& m) { m.put(0xB0); }, "\xE2\x96\x91"},
    {"column 1 leaves the column out", nothing,
     [](ScreenModel& m) { m.move_cursor(1, 7), write(m, "x"); }, "\x1b[7Hx"},
    {"further along the row: forward", [](ScreenModel& m) { m.move_cursor(10, 5), write(m, "a"); },
     [](ScreenModel& m) { m.move_cursor(20, 5), write(m, "b"); }, "\x1b[9Cb"},
    {"back along the row: to the column",
     [](ScreenModel& m) { m.move_cursor(30, 5), write(m, "a"); },
     [](ScreenModel& m) { m.move_cursor(3, 5), write(m, "b"); }, "\x1b[3Gb"},
    {"back to column 1: CR", [](ScreenModel& m) { m.move_cursor(30, 5), write(m, "a"); },
     [](ScreenModel& m) { m.move_cursor(1, 5), write(m, "b"); }, "\rb"},
    {"a one-cell gap in the pen's colours is written again",
     [](ScreenModel& m) { m.move_cursor(10, 5), write(m, "ab"); },
     [](ScreenModel& m) { m.move_cursor(13, 5), write(m, "c"); }, " c"},
    {"a gap in other colours is stepped over",
     [](ScreenModel& m) { m.move_cursor(11, 5), m.set_text_colour(14), write(m, "q"); },
     [](ScreenModel& m) {
       m.set_text_colour(7), m.move_cursor(10, 5), write(m, "a");
       m.move_cursor(12, 5), write(m, "b");
     },
     "\x1b[2D\x1b[37ma\x1b[Cb"},
    {"blinking red", nothing,
     [](ScreenModel& m) { m.set_text_colour(20), m.move_cursor(5, 5), write(m, "x"); },
     "\x1b[5;5H\x1b[31;5mx"},
    {"blink off alone",
     [](ScreenModel& m) { m.set_text_colour(20), m.move_cursor(5, 5), write(m, "x"); },
     [](ScreenModel& m) { m.set_text_colour(4), write(m, "y"); }, "\x1b[25my"},
    {"foreground and background", nothing,
     [](ScreenModel& m) { m.set_attribute(0x1E), write(m, "x"); }, "\x1b[93;44mx"},
    {"a reset when it is shorter than three changes",
     [](ScreenModel& m) { m.set_attribute(0x9E), write(m, "x"); },
     [](ScreenModel& m) { m.set_attribute(0x21), write(m, "y"); }, "\x1b[0;34;42my"},
    {"column 80: autowrap is off, the cursor follows the model", nothing,
     [](ScreenModel& m) { m.move_cursor(80, 5), write(m, "x"); }, "\x1b[5;80Hx\x1b[6H"},
    {"a cursor move alone", nothing, [](ScreenModel& m) { m.move_cursor(40, 12); }, "\x1b[12;40H"},
    {"nothing changed", [](ScreenModel& m) { m.move_cursor(5, 5), write(m, "x"); }, nothing, ""},
    {"a cell drawn again as it was", [](ScreenModel& m) { m.move_cursor(5, 5), write(m, "x"); },
     [](ScreenModel& m) { m.move_cursor(5, 5), write(m, "x"); }, ""},
    {"a clear in new colours", nothing, [](ScreenModel& m) { m.set_attribute(0x1E), m.clear(); },
     "\x1b[93;44m\x1b[2J"},
    {"a mark in the last cell: a line feed on row 25 scrolls, then the mark one row up", nothing,
     [](ScreenModel& m) { m.move_cursor(80, 25), m.set_text_colour(14), m.put(0xDB); },
     "\x1b[93m\x1b[25H\n\x1b[24;80H\xE2\x96\x88\x1b[25H"},
    {"a clear, then other colours for the text: the blanks are not sent again", nothing,
     [](ScreenModel& m) { m.clear(), m.set_text_colour(14), write(m, "hi"); }, "\x1b[2J\x1b[93mhi"},
};

TEST(RendererBytes, SmallUpdatesSendTheShortestSequences) {
  for (const UpdateCase& c : update_cases) {
    SCOPED_TRACE(c.name);
    Rig rig(TerminalSize{80, 25});
    rig.frame();
    c.setup(rig.model);
    rig.frame();
    c.update(rig.model);
    EXPECT_EQ(rig.frame(), c.bytes);
    expect_terminal_shows(rig.model, rig.terminal, rig.size);
  }
}

// Without colour the pen is only ever a reset (blink off) and the blink; a change of colour alone
// sends nothing, and turning colour off repaints the terminal without its colours.
TEST(RendererBytes, WithoutColourOnlyTheBlinkIsSent) {
  Rig rig(TerminalSize{80, 25});
  rig.model.set_attribute(0x1E);
  rig.frame();
  rig.renderer.set_colour(false);
  EXPECT_EQ(rig.frame(), "\x1b[r\x1b[0m\x1b[2J");
  rig.model.set_text_colour(20), rig.model.move_cursor(5, 5), write(rig.model, "x");
  EXPECT_EQ(rig.frame(), "\x1b[5;5H\x1b[5mx");
  rig.model.set_text_colour(14), write(rig.model, "y");
  EXPECT_EQ(rig.frame(), "\x1b[0my");
  rig.model.set_text_colour(2), write(rig.model, "z");
  EXPECT_EQ(rig.frame(), "z");
  expect_terminal_shows(rig.model, rig.terminal, rig.size, false);
}

// The scroll region is reset too, so that a line feed on row 25 of an 80x25 terminal is
// known to scroll the whole screen.
TEST(RendererBytes, FirstFrameClearsInTheScreenColoursAndHomesTheCursor) {
  Rig rig(TerminalSize{80, 25});
  EXPECT_EQ(rig.frame(), "\x1b[r\x1b[0;37;40m\x1b[2J\x1b[H");
  EXPECT_EQ(rig.frame(), "");
}

// Every cell of the model differs from its neighbours, so any cell sent to the wrong place
// (clamped at the edge, wrapped or scrolled) shows up as a mismatch.
TEST(RendererClipping, SmallTerminalShowsTheTopLeftPartAndNothingElse) {
  Rig rig(TerminalSize{60, 20});
  rig.frame();
  for (int y = 1; y <= screen_rows; ++y) {
    for (int x = 1; x <= screen_columns; ++x) {
      rig.model.move_cursor(x, y);
      rig.model.set_attribute(static_cast<uint8_t>((x + 3 * y) % 256));
      rig.model.put(static_cast<uint8_t>(0x21 + (x + y) % 94));
    }
  }
  rig.model.move_cursor(75, 24);
  const std::string bytes = rig.frame();
  expect_terminal_shows(rig.model, rig.terminal, rig.size);
  EXPECT_EQ(rig.terminal.cursor_column(), 60);
  EXPECT_EQ(rig.terminal.cursor_row(), 20);
  EXPECT_EQ(bytes.find('\n'), std::string::npos) << "a line feed could scroll";
}

// The notice takes the last visible row whichever way the terminal is too small, stays
// over model writes and clears of that row, and is gone once the terminal is large
// enough again (a resize invalidates, and the repaint shows the model's row).
TEST(RendererClipping, TooSmallTerminalShowsANoticeOnItsLastVisibleRow) {
  const TerminalSize sizes[] = {{60, 20}, {100, 20}, {60, 40}, {80, 24}, {79, 25}, {20, 3}};
  for (const TerminalSize size : sizes) {
    SCOPED_TRACE(testing::Message() << size.columns << "x" << size.rows);
    Rig rig(size);
    rig.frame();
    const int row = std::min(size.rows, screen_rows);
    EXPECT_EQ(rig.terminal.row_text(row), notice_text(size));
    rig.model.move_cursor(1, static_cast<uint8_t>(row));
    write(rig.model, "over the notice");
    rig.frame();
    expect_terminal_shows(rig.model, rig.terminal, size);
    rig.model.clear();
    write(rig.model, "cleared");
    rig.frame();
    expect_terminal_shows(rig.model, rig.terminal, size);
  }
  Rig rig(TerminalSize{60, 20});
  rig.model.move_cursor(1, 20);
  write(rig.model, "row twenty");
  rig.frame();
  rig.size = TerminalSize{80, 25};
  VtermScreen large;  // the terminal after the resize, blank as a resized emulator starts
  large.feed(tty_enter_sequence);
  rig.renderer.invalidate(80, 25);
  std::string out;
  rig.renderer.render(rig.model, out);
  large.feed(out);
  EXPECT_EQ(large.row_text(20), "row twenty");
  EXPECT_FALSE(large.cell(1, 20).reverse);
  expect_terminal_shows(rig.model, large, rig.size);
}

TEST(RendererRepaint, InvalidateRepaintsTheWholeModelOnAFreshTerminal) {
  Rig rig(TerminalSize{80, 25});
  Activity activity(7);
  for (int n = 0; n < 400; ++n) activity.step(rig.model);
  rig.frame();
  rig.renderer.invalidate(rig.size.columns, rig.size.rows);
  VtermScreen fresh;
  fresh.feed(tty_enter_sequence);
  std::string out;
  rig.renderer.render(rig.model, out);
  fresh.feed(out);
  expect_terminal_shows(rig.model, fresh, rig.size);
}

// A screen full of different cells, so that a row sent to the wrong place shows; another
// `pattern` gives other cells. The last cell stays as it was: a write there scrolls.
void fill_distinct(ScreenModel& model, int pattern = 0) {
  for (int y = 1; y <= screen_rows; ++y) {
    for (int x = 1; x <= screen_columns; ++x) {
      if (x == screen_columns && y == screen_rows) break;
      model.move_cursor(x, y);
      model.set_attribute(static_cast<uint8_t>((x + 3 * y) % 128));
      model.put(static_cast<uint8_t>(0x21 + (x + 7 * y + pattern) % 94));
    }
  }
  model.set_attribute(light_grey_on_black);
}

struct ScrollCase {
  const char* name;
  void (*scroll)(ScreenModel&);
  bool terminal_scrolls;   // else the scroll does not pay, or a clear is shorter
  std::size_t most_bytes;  // a rewrite of the moved rows would take thousands
};

const ScrollCase scroll_cases[] = {
    {"a mark in the last cell",
     [](ScreenModel& m) { m.move_cursor(80, 25), m.set_text_colour(14), m.put(0xDB); }, true, 60},
    {"a line feed on the last row",
     [](ScreenModel& m) { m.move_cursor(5, 25), write(m, "end\r\n"); }, true, 60},
    {"text that runs off the last row, twice",
     [](ScreenModel& m) { m.move_cursor(70, 25), write(m, std::string(100, 'x')); }, true, 200},
    {"several scrolls in one frame",
     [](ScreenModel& m) { m.move_cursor(1, 25), write(m, "a\r\nb\r\nc\r\nd\r\n"); }, true, 80},
    {"a scroll, then a whole screen drawn over it",
     [](ScreenModel& m) { m.move_cursor(1, 25), write(m, "\n"), fill_distinct(m, 1); }, false,
     std::string::npos},
    // A clear, and the status line again.
    {"more scrolls than rows", [](ScreenModel& m) { write(m, std::string(30, '\n')); }, false, 80},
};

// Whatever scrolled the model, the terminal shows it afterwards, on a terminal of 80x25
// and on larger ones with the status line under the screen, which stays as it was; a
// renderer that was just invalidated repaints whole instead. The scroll itself is the
// terminal's own and costs a few bytes.
TEST(RendererScroll, TheTerminalScrollsRowsOneToTwentyFiveAndShowsTheModel) {
  const TerminalSize sizes[] = {{80, 25}, {80, 26}, {100, 30}};
  for (const TerminalSize size : sizes) {
    for (const ScrollCase& c : scroll_cases) {
      for (const bool invalidated : {false, true}) {
        SCOPED_TRACE(testing::Message() << size.columns << "x" << size.rows << ", " << c.name
                                        << (invalidated ? ", after an invalidate" : ""));
        Rig rig(size);
        rig.renderer.set_status("pass 3 of 9  next pass 10:00:18");
        fill_distinct(rig.model);
        rig.frame();
        if (invalidated) rig.renderer.invalidate(size.columns, size.rows);
        c.scroll(rig.model);
        const std::string bytes = rig.frame();
        ASSERT_NO_FATAL_FAILURE(expect_terminal_shows(rig.model, rig.terminal, rig.size));
        if (size.rows > screen_rows) {
          EXPECT_EQ(rig.terminal.row_text(26), "pass 3 of 9  next pass 10:00:18");
        }
        // Only a scroll sends a line feed; with a row under the screen it needs the region.
        const bool terminal_scrolled = bytes.find('\n') != std::string::npos;
        EXPECT_EQ(terminal_scrolled, c.terminal_scrolls && !invalidated);
        const bool region_set = bytes.find("\x1b[1;25r") != std::string::npos;
        EXPECT_EQ(region_set, terminal_scrolled && size.rows > screen_rows);
        if (!invalidated) {
          EXPECT_LE(bytes.size(), c.most_bytes);
        }
        // A second frame finds nothing left to send.
        EXPECT_EQ(rig.frame(), "");
      }
    }
  }
}

// The emulator itself reads back what we rely on: default colours as -1, SGR indexes,
// blink, blanks as spaces, the cursor, and its answers to queries.
TEST(VtermScreenFixture, ReadsBackCellsCursorAndReplies) {
  VtermScreen terminal(5, 10);
  terminal.feed("\x1b[0;94;41;5m\xE2\x96\x88\x1b[0mA\x1b[3;4H\x1b[6n");
  const VtCell block = terminal.cell(1, 1);
  EXPECT_EQ(block.ch, U'\u2588');
  EXPECT_EQ(block.fg, 12);
  EXPECT_EQ(block.bg, 1);
  EXPECT_TRUE(block.blink);
  const VtCell plain = terminal.cell(2, 1);
  EXPECT_EQ(plain.ch, U'A');
  EXPECT_EQ(plain.fg, -1);
  EXPECT_EQ(plain.bg, -1);
  EXPECT_FALSE(plain.blink);
  EXPECT_EQ(terminal.cell(5, 5).ch, U' ');
  EXPECT_EQ(terminal.row_text(1),
            "\xE2\x96\x88"
            "A");
  EXPECT_EQ(terminal.row_text(2), "");
  EXPECT_EQ(terminal.cursor_column(), 4);
  EXPECT_EQ(terminal.cursor_row(), 3);
  EXPECT_EQ(terminal.take_replies(), "\x1b[3;4R");
  EXPECT_EQ(terminal.take_replies(), "");
}

}  // namespace

namespace {

// The status line lives on row 26 only while the terminal has it: a resize to 80x25
// takes it out of every frame, a resize back repaints it with the screen, and its text
// is cut to a narrow terminal's width. The screen's own cells and cursor stay right.
TEST(RendererStatusLine, FollowsTheTerminalsSizeAndLeavesTheScreenAlone) {
  struct Step {
    TerminalSize size;
    std::string row_26;
    bool shown;
  };
  const Step steps[] = {
      {{80, 26}, "pass 1 of 2  next pass 10:00:18", true},
      {{80, 25}, "", false},
      {{100, 30}, "pass 1 of 2  next pass 10:00:18", true},
      {{20, 26}, "pass 1 of 2  next pa", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.size.columns) + "x" + std::to_string(step.size.rows));
    Rig rig(step.size);
    rig.model.put('A');
    rig.renderer.set_status("pass 1 of 2  next pass 10:00:18");
    const std::string out = rig.frame();
    EXPECT_EQ(rig.renderer.status_shown(), step.shown);
    if (step.size.rows > 25) {
      EXPECT_EQ(rig.terminal.row_text(26).substr(0, step.row_26.size()), step.row_26);
    } else {
      EXPECT_EQ(out.find("pass"), std::string::npos);
    }
    EXPECT_EQ(rig.terminal.row_text(1).substr(0, 1), "A");
    EXPECT_EQ(rig.terminal.cursor_column(), 2);
    EXPECT_EQ(rig.terminal.cursor_row(), 1);
    // Nothing more is sent for an unchanged line; the clear takes it off, cursor kept.
    EXPECT_EQ(rig.frame().find("pass"), std::string::npos);
    rig.terminal.feed(Renderer::status_clear_sequence());
    if (step.size.rows > 25) {
      EXPECT_EQ(rig.terminal.row_text(26), "");
    }
    EXPECT_EQ(rig.terminal.cursor_column(), 2);
    EXPECT_EQ(rig.terminal.cursor_row(), 1);
  }
}

}  // namespace

namespace {

// A resize is an invalidate: down to 80x25 the line leaves the frames (and the restore),
// back at 80x26 the repaint brings it with the screen.
TEST(RendererStatusLine, AResizeDownAndBackKeepsItRight) {
  Rig rig({80, 26});
  rig.model.put('A');
  rig.renderer.set_status("pass 1 of 2");
  rig.frame();
  ASSERT_TRUE(rig.renderer.status_shown());
  rig.renderer.invalidate(80, 25);
  rig.model.mark_all_dirty();
  EXPECT_EQ(rig.frame().find("pass"), std::string::npos);
  EXPECT_FALSE(rig.renderer.status_shown());
  rig.renderer.invalidate(80, 26);
  rig.model.mark_all_dirty();
  rig.renderer.set_status("pass 2 of 2");
  rig.frame();
  EXPECT_TRUE(rig.renderer.status_shown());
  EXPECT_EQ(rig.terminal.row_text(26), "pass 2 of 2");
  EXPECT_EQ(rig.terminal.row_text(1), "A");
}

}  // namespace

namespace {

// From one progress line to the next on 80x26, after a mark: only the cells that changed
// go out, between a save and a restore of the cursor, so that the screen's cursor and
// pen are the terminal's again (the next mark in the same colour needs no colour at
// all). What the line no longer reaches is erased; every cell of the row is in the
// terminal's own colours and the row shows exactly the new text.
TEST(RendererStatusLine, SendsOnlyTheCellsThatChangedAndKeepsThePen) {
  struct Change {
    const char* to;
    std::string bytes;  // the line's part of the frame
  };
  const std::string from = "pass 8 of 10  next pass 10:00:18  end 10:02:08";
  const Change changes[] = {
      {"pass 9 of 10  next pass 10:00:36  end 10:02:08",
       "\x1b" "7\x1b[26;6H\x1b[m9\x1b[24C36\x1b" "8"},
      {"pass 10 of 10  all passes done  end 10:02:08",
       "\x1b" "7\x1b[26;6H\x1b[m10 of 10  all\x1b[5Ces done  end 10:02:08\x1b[K\x1b" "8"},
      {"pass 8 of 10", "\x1b" "7\x1b[26;13H\x1b[m\x1b[K\x1b" "8"},
      {"pass 8 of 10  next pass 10:00:18  end 10:02:08  and on",
       "\x1b" "7\x1b[26;49H\x1b[mand on\x1b" "8"},
      {"pass 8 of 10  next pass 10:00:18  end 10:02:08", ""},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.to);
    Rig rig({80, 26});
    rig.model.set_text_colour(4);
    rig.model.put(0xDB);
    rig.renderer.set_status(from);
    rig.frame();
    rig.renderer.set_status(change.to);
    const std::string bytes = rig.frame();
    EXPECT_EQ(bytes, change.bytes);
    EXPECT_EQ(rig.terminal.row_text(26), change.to);
    for (int x = 1; x <= 80; ++x) {
      ASSERT_EQ(rig.terminal.cell(x, 26).fg, -1) << x;
      ASSERT_EQ(rig.terminal.cell(x, 26).bg, -1) << x;
    }
    EXPECT_EQ(rig.terminal.cursor_column(), 2);
    EXPECT_EQ(rig.terminal.cursor_row(), 1);
    rig.model.put(0xDB);
    EXPECT_EQ(rig.frame(), "\xE2\x96\x88");
    EXPECT_EQ(rig.terminal.cell(2, 1).fg, 1);
  }
}

}  // namespace
