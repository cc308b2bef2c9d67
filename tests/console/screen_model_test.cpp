// The screen model's write rules: drawing, wrapping after column 80, scrolling below row
// 25, the control bytes, colours and blink, cursor bounds and change marks.
#include "console/screen/screen_model.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Background 1 in the high digit, foreground 14 in the low one. Both differ from
// light_grey_on_black, so a cell drawn or blanked in the wrong attribute fails its comparison.
constexpr uint8_t yellow_on_blue = 0x1E;

// A model with its change marks cleared, as right after a render.
class ScreenModelTest : public testing::Test {
 protected:
  ScreenModelTest() { model.clear_changes(); }
  void write(std::string_view bytes) {
    // Where char is signed, '\xDB' is -37; the cast makes it 0xDB again, the code the cells are
    // compared with.
    for (const char c : bytes) model.put(static_cast<uint8_t>(c));
  }
  void expect_cursor(int x, int y) {
    EXPECT_EQ(model.column(), x);
    EXPECT_EQ(model.row(), y);
  }
  ScreenModel model;
};

TEST_F(ScreenModelTest, StartsBlankLightGreyOnBlack) {
  expect_cursor(1, 1);
  EXPECT_EQ(model.attribute(), light_grey_on_black);
  EXPECT_EQ(model.cell(80, 25), (Cell{' ', light_grey_on_black}));
}

TEST_F(ScreenModelTest, DrawsInTheCurrentAttributeAndMovesOn) {
  model.set_attribute(yellow_on_blue);
  model.move_cursor(10, 3);
  write("A\xDB");
  EXPECT_EQ(model.cell(10, 3), (Cell{'A', yellow_on_blue}));
  EXPECT_EQ(model.cell(11, 3), (Cell{0xDB, yellow_on_blue}));
  // The cell now under the cursor must be untouched, so it still has the attribute from before the
  // change.
  EXPECT_EQ(model.cell(12, 3), (Cell{' ', light_grey_on_black}));
  expect_cursor(12, 3);
}

TEST_F(ScreenModelTest, ColumnEightyWrapsToTheNextRow) {
  model.move_cursor(79, 4);
  write("ab");
  EXPECT_EQ(model.cell(80, 4).ch, 'b');
  // The wrap happens as column 80 is drawn, not when the next byte arrives: the cursor is at (1,
  // 5) before 'c' is written.
  expect_cursor(1, 5);
  write("c");
  EXPECT_EQ(model.cell(1, 5).ch, 'c');
}

TEST_F(ScreenModelTest, WritingPastRowTwentyFiveScrollsWithTheNewRowInCurrentColours) {
  model.move_cursor(1, 1);
  write("top");
  model.move_cursor(1, 2);
  write("second");
  model.move_cursor(80, 25);
  // Set only after both texts are drawn, so yellow on blue in row 25 can come only from the
  // attribute in force when the scroll happens.
  model.set_attribute(yellow_on_blue);
  write("z");  // last cell: wraps, and the wrap scrolls
  expect_cursor(1, 25);
  // The two rows start with different letters: an 's' here shows that row 2 moved up and "top" was
  // dropped.
  EXPECT_EQ(model.cell(1, 1).ch, 's');
  EXPECT_EQ(model.cell(80, 24), (Cell{'z', yellow_on_blue}));
  for (int x = 1; x <= screen_columns; ++x) {
    ASSERT_EQ(model.cell(x, 25), (Cell{' ', yellow_on_blue})) << "column " << x;
  }
  for (int y = 1; y <= screen_rows; ++y) EXPECT_TRUE(model.row_dirty(y)) << "row " << y;
}

TEST_F(ScreenModelTest, LineFeedOnTheLastRowScrollsAndKeepsTheColumn) {
  model.move_cursor(7, 25);
  write("x\n");
  // 'x' moves the cursor from column 7 to 8; the line feed then scrolls without a carriage return,
  // so column 8 stays.
  expect_cursor(8, 25);
  EXPECT_EQ(model.cell(7, 24).ch, 'x');
  EXPECT_EQ(model.cell(7, 25).ch, ' ');
}

struct ControlCase {
  const char* name;
  int start_x, start_y;
  const char* bytes;
  int end_x, end_y;
};

constexpr ControlCase control_cases[] = {
    {"CR to column 1", 40, 7, "\r", 1, 7},
    {"LF down, same column", 40, 7, "\n", 40, 8},
    {"CR LF", 40, 7, "\r\n", 1, 8},
    {"BS one left", 40, 7, "\b", 39, 7},
    {"BS stops at column 1", 1, 7, "\b\b", 1, 7},
    {"BS does not go up a row", 1, 8, "\b", 1, 8},
    {"BEL does not move", 40, 7, "\a", 40, 7},
};

TEST_F(ScreenModelTest, ControlBytesMoveTheCursorAndDrawNothing) {
  for (const ControlCase& c : control_cases) {
    SCOPED_TRACE(c.name);
    // The order matters: clear() is itself a change and homes the cursor, so the marks are dropped
    // after it and the start position is set last.
    model.clear();
    model.clear_changes();
    model.move_cursor(c.start_x, c.start_y);
    write(c.bytes);
    expect_cursor(c.end_x, c.end_y);
    // No case starts on row 25, where a line feed would scroll and mark every row, so a mark here
    // means that a control byte was drawn.
    for (int y = 1; y <= screen_rows; ++y) {
      EXPECT_FALSE(model.row_dirty(y)) << "row " << y;
      for (int x = 1; x <= screen_columns; ++x) ASSERT_EQ(model.cell(x, y).ch, ' ');
    }
  }
}

TEST_F(ScreenModelTest, OnlyBelReportsABell) {
  EXPECT_EQ(model.put('\a'), WriteEffect::Bell);
  // 0x87 is BEL with the top bit set; it must count as a character, so the byte may not be cut to
  // seven bits before the test for BEL.
  for (const uint8_t byte :
       {uint8_t{'\r'}, uint8_t{'\n'}, uint8_t{'\b'}, uint8_t{'A'}, uint8_t{0x87}}) {
    EXPECT_EQ(model.put(byte), WriteEffect::None) << int{byte};
  }
}

// The low four bits of the value give the foreground, and the values above 15 in the table blink:
// 19 is 16 + 3, so colour 3 blinking, and 255 gives 15 blinking.
struct ColourCase {
  uint8_t value;
  uint8_t foreground;
  bool blink;
};

constexpr ColourCase colour_cases[] = {
    {0, 0, false}, {7, 7, false}, {15, 15, false}, {16, 0, true},
    {19, 3, true}, {20, 4, true}, {31, 15, true},  {255, 15, true},
};

TEST_F(ScreenModelTest, TextColourSetsForegroundAndBlinkAndKeepsTheBackground) {
  for (const ColourCase& c : colour_cases) {
    SCOPED_TRACE(int{c.value});
    // Blink starts on, so values up to 15 must switch it off, not merely leave it alone;
    // background 5 is nonzero, so losing it would show.
    model.set_attribute(0x50 | attr_blink);  // magenta background, blinking
    model.set_text_colour(c.value);
    EXPECT_EQ(attr_foreground(model.attribute()), c.foreground);
    EXPECT_EQ(attr_blinks(model.attribute()), c.blink);
    EXPECT_EQ(attr_background(model.attribute()), 5);
  }
}

struct MoveCase {
  int x, y;
  bool moves;
};

// The refused moves include one step past each edge: column 0 or 81, row 0 or 26.
constexpr MoveCase move_cases[] = {
    {1, 1, true},   {80, 25, true}, {80, 1, true},  {1, 25, true},     {0, 5, false},
    {81, 5, false}, {5, 0, false},  {5, 26, false}, {255, 255, false},
};

TEST_F(ScreenModelTest, MoveCursorOnlyWithinTheScreen) {
  for (const MoveCase& c : move_cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // No case targets (40, 12), so a refused move that still shifted the cursor, or an accepted
    // one that did not, is caught.
    model.move_cursor(40, 12);
    EXPECT_EQ(model.move_cursor(c.x, c.y), c.moves);
    expect_cursor(c.moves ? c.x : 40, c.moves ? c.y : 12);
  }
}

TEST_F(ScreenModelTest, ClearBlanksInTheCurrentAttributeAndHomesTheCursor) {
  write("hello");
  // Away from the home position, so that (1, 1) afterwards is the work of clear().
  model.move_cursor(30, 20);
  model.set_attribute(yellow_on_blue);
  model.clear();
  expect_cursor(1, 1);
  EXPECT_TRUE(model.cleared());
  EXPECT_EQ(model.cell(1, 1), (Cell{' ', yellow_on_blue}));
  EXPECT_EQ(model.cell(80, 25), (Cell{' ', yellow_on_blue}));
}

TEST_F(ScreenModelTest, ChangeMarksCoverExactlyTheRowsDrawnOn) {
  EXPECT_FALSE(model.cleared());
  model.move_cursor(80, 3);
  write("ab");  // row 3 and, after the wrap, row 4
  model.move_cursor(1, 10);
  // From (1, 10) this goes down to row 11, and the backspace stops at column 1; neither row may be
  // marked, since nothing is drawn.
  write("\r\n\b");
  for (int y = 1; y <= screen_rows; ++y) {
    EXPECT_EQ(model.row_dirty(y), y == 3 || y == 4) << "row " << y;
  }
  model.clear_changes();
  EXPECT_FALSE(model.row_dirty(3));
}

// The renderer looks only at the marked columns, so a span that misses a drawn cell
// would leave it unsent.
TEST_F(ScreenModelTest, ChangeMarksSpanTheColumnsDrawnOn) {
  model.move_cursor(40, 5);
  write("x");
  // Left of the earlier mark, so the span has to grow backwards: 'x' at 40, then 'y' and 'z' at 12
  // and 13, give 12 to 40, with the undrawn columns between included.
  model.move_cursor(12, 5);
  write("yz");
  model.move_cursor(79, 6);
  write("ab");  // columns 79 and 80 of row 6
  EXPECT_EQ(model.dirty_first(5), 12);
  EXPECT_EQ(model.dirty_last(5), 40);
  EXPECT_EQ(model.dirty_first(6), 79);
  EXPECT_EQ(model.dirty_last(6), 80);
  write("\n");  // a scroll from row 25 marks every column of every row
  // The wrap after "ab" left the cursor on row 7, so the line feed above only reached row 8; the
  // one below, from row 25, is the one that scrolls.
  model.move_cursor(1, 25);
  write("\n");
  for (int y = 1; y <= screen_rows; ++y) {
    EXPECT_EQ(model.dirty_first(y), 1) << "row " << y;
    EXPECT_EQ(model.dirty_last(y), screen_columns) << "row " << y;
  }
}

// A free function because the table below holds plain function pointers: its lambdas can capture
// nothing, so the fixture's write() is out of their reach.
void put_all(ScreenModel& model, std::string_view bytes) {
  for (const char c : bytes) model.put(static_cast<uint8_t>(c));
}

// The renderer moves the terminal's rows by the count, so it must be exactly the rows the
// screen moved since the last render, and nothing once a clear or a whole repaint says
// nothing of how rows moved.
TEST_F(ScreenModelTest, ScrolledCountsTheRowsMovedSinceTheLastRender) {
  const struct {
    const char* name;
    void (*change)(ScreenModel&);
    int scrolled;
  } cases[] = {
      {"nothing", [](ScreenModel&) {}, 0},
      {"a line feed above the last row",
       [](ScreenModel& m) { m.move_cursor(1, 24), put_all(m, "\n"); }, 0},
      {"a mark in the last cell", [](ScreenModel& m) { m.move_cursor(80, 25), put_all(m, "x"); },
       1},
      {"three line feeds on the last row",
       [](ScreenModel& m) { m.move_cursor(1, 25), put_all(m, "\n\n\n"); }, 3},
      {"more than a screen of them",
       [](ScreenModel& m) { m.move_cursor(1, 25), put_all(m, std::string(40, '\n')); },
       screen_rows},
      {"a scroll, then a clear",
       [](ScreenModel& m) { m.move_cursor(1, 25), put_all(m, "\n"), m.clear(); }, 0},
      {"a clear, then a scroll",
       [](ScreenModel& m) { m.clear(), m.move_cursor(1, 25), put_all(m, "\n"); }, 0},
      {"a scroll, then everything marked",
       [](ScreenModel& m) { m.move_cursor(1, 25), put_all(m, "\n"), m.mark_all_dirty(); }, 0},
      {"a scroll, then a render, then another",
       [](ScreenModel& m) {
         // clear_changes() stands for the render and starts the count again, while the cursor
         // stays on row 25; the second line feed therefore gives 1, not 2.
         m.move_cursor(1, 25), put_all(m, "\n"), m.clear_changes(), put_all(m, "\n");
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    model.reset(light_grey_on_black);
    // A clear or whole repaint still pending from the case before would hold the count at 0, so
    // the marks are dropped before the change under test.
    model.clear_changes();
    c.change(model);
    EXPECT_EQ(model.scrolled(), c.scrolled);
  }
}

}  // namespace
