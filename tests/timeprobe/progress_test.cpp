// The progress line under the 80x25 screen: its text (a pure function of the counts and
// the times), and its place on a terminal with a 26th row, updated at every pass and gone
// at the end; an 80x25 terminal gets nothing of it.
#include <cstdlib>
#include <ctime>

#include "run_format/model/progress_line.h"
#include "tests/support/utc_time_zone.h"
#include "tests/support/vterm_screen.h"
#include "tests/timeprobe/timeprobe_fixture.h"

namespace {

std::tm at(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(ProgressLineTest, NamesThePassesTheNextPassAndTheEnd) {
  struct Case {
    uint32_t done, planned;
    std::tm next, end;
    std::string_view text;
  };
  const Case cases[] = {
      {3, 10, at(2026, 12, 24, 21, 45, 2), at(2026, 12, 25, 2, 17, 40),
       "pass 3 of 10  next pass 21:45:02  end 2026-12-25 02:17:40"},
      {10, 10, at(2026, 12, 24, 21, 45, 2), at(2026, 1, 5, 0, 0, 9),
       "pass 10 of 10  all passes done  end 2026-01-05 00:00:09"},
      {65535, 65536, at(2027, 1, 7, 23, 59, 59), at(2027, 1, 7, 23, 59, 59),
       "pass 65535 of 65536  next pass 23:59:59  end 2027-01-07 23:59:59"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(progress_line(c.done, c.planned, c.next, c.end).view(), c.text);
}

// Each pass is its pause after the line is made; the end is when the closing screen comes,
// after the last pass's pause.
TEST(ProgressLineTest, TimesCountEveryPauseStillToCome) {
  const ProgressTimes one_left = progress_times(1000, 9, 10);
  EXPECT_EQ(one_left.next_pass, 1018);  // one pause on, to the second below
  EXPECT_EQ(one_left.end, 1036);        // two pauses: this one and the last pass's
  EXPECT_EQ(progress_times(1000, 10, 10).end, 1018);
  EXPECT_EQ(progress_times(0, 0, 65536).end, 65537LL * 18384 / 1000);
}

// Wall-clock seconds that go on by the pause with every reading.
// A clock whose readings and seconds agree, as the real one's do: the line counts from
// the pass's reading, placed on the day the seconds tell.
class SteppingTimeOfDay : public ScriptedTimeOfDay {
 public:
  std::time_t now = 1'766'620'800;  // 2025-12-25 00:00:00 UTC
  std::time_t seconds() override { return now; }
  ClockSample read() override {
    const long of_day = static_cast<long>(now % (24 * 60 * 60));
    return {static_cast<uint16_t>(of_day / 3600), static_cast<uint16_t>(of_day / 60 % 60),
            static_cast<uint16_t>(of_day % 60), 0};
  }
};

class ProgressRunTest : public TimeprobeTest {
 protected:
  void SetUp() override {
    TimeprobeTest::SetUp();
    tested_run.time_of_day = &stepping_;
  }

  // What the terminal showed at each pause, read through libvterm.
  std::vector<std::string> rows_26_at_pauses(int rows) {
    std::vector<std::string> seen;
    clock.on_pause = [&](std::size_t index) {
      VtermScreen screen(rows, 80);
      screen.feed(terminal.output());
      seen.push_back(rows > 25 ? screen.row_text(26) : "");
      if (index > 0) stepping_.now += 18;
    };
    EXPECT_EQ(run("1\r3\r0\r0\r\r\r").status, 0);
    return seen;
  }

  UtcTimeZone utc_;
  SteppingTimeOfDay stepping_;
};

TEST_F(ProgressRunTest, OnATerminalWithA26thRowTheLineFollowsEveryPassAndGoesAtTheEnd) {
  terminal.resize({80, 26});
  const std::vector<std::string> rows = rows_26_at_pauses(26);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], "");  // the exploration line's pause: no pass yet
  EXPECT_EQ(rows[1], "pass 1 of 3  next pass 00:00:18  end 2025-12-25 00:00:55");
  EXPECT_EQ(rows[2], "pass 2 of 3  next pass 00:00:36  end 2025-12-25 00:00:54");
  EXPECT_EQ(rows[3], "pass 3 of 3  all passes done  end 2025-12-25 00:00:54");
  VtermScreen after(26, 80);
  after.feed(terminal.output());
  EXPECT_EQ(after.row_text(26), "");
  // The shell's prompt comes on a fresh line under the screen's text.
  EXPECT_EQ(after.cursor_row(), last_row_with_text(after) + 1);
  EXPECT_EQ(after.cursor_column(), 1);
}

TEST_F(ProgressRunTest, AnEightyByTwentyFiveTerminalGetsNothingOfIt) {
  rows_26_at_pauses(25);
  const std::string& out = terminal.output();
  EXPECT_EQ(out.find("pass 1 of"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[26"), std::string::npos);
  EXPECT_EQ(out.find("\x1b"
                     "7"),
            std::string::npos);
}

TEST_F(ProgressRunTest, WithoutATerminalNothingOfItIsPrinted) {
  MemoryTerminal plain(false);
  plain.type("1\r3\r0\r0\r\r\r");
  EXPECT_EQ(run_in_memory(timeprobe_program, plain, clock).status, 0);
  EXPECT_EQ(plain.output().find("pass "), std::string::npos);
}

}  // namespace
