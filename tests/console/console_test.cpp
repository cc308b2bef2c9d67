// The console in-process on a memory terminal: what a program sees (lines, key_waiting,
// pauses, exit status, the screen model) and what the terminal receives (read back
// through libvterm). Each test runs a small program, a lambda that gets the console, on a
// console of its own.
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/terminal/tty_terminal.h"

#include "console/program/program.h"
#include "console/screen/renderer.h"
#include "console/streams/io_error.h"
#include "console/streams/stream_set.h"
#include "console/streams/text_stream.h"
#include "console/terminal/break_request.h"
#include "console/text_console/console.h"
#include "tests/support/memory_terminal.h"
#include "tests/support/program_run.h"
#include "tests/support/scripted_clock.h"
#include "tests/support/signal_action.h"
#include "tests/support/vterm_screen.h"

namespace {

// Reads lines until end of input or `limit` lines, each without its CR LF; a line whose
// end is not CR LF is kept with a "!" mark so that the check fails visibly.
std::vector<std::string> read_lines(Console& console, int limit) {
  std::vector<std::string> lines;
  char out[console_line_room];
  for (int i = 0; i < limit; ++i) {
    const std::size_t length = console.read_line(out);
    if (length == 0) break;
    const std::string line(out, length);
    const bool crlf = length >= 2 && line.substr(length - 2) == "\r\n";
    lines.push_back(crlf ? line.substr(0, length - 2) : "!" + line);
  }
  return lines;
}

class ConsoleTest : public ::testing::Test {
 protected:
  ProgramRun run(const ConsoleRoutine& program) { return run_in_memory(program, terminal, clock); }
  // Runs `program` on a new console on `on` and `with`, kept until the next run so that
  // the test can read its screen.
  ProgramRun run_in_memory(const ConsoleRoutine& program, MemoryTerminal& on, ScriptedClock& with) {
    memory_.reset();
    memory_.emplace(on, with);
    return memory_->run(program);
  }
  const ScreenModel& console_screen() const { return memory_->screen(); }
  Console& last_console() { return memory_->console(); }
  std::string screen_row(int y) const { return ::screen_row(console_screen(), y); }
  uint8_t screen_attr(int x, int y) const { return console_screen().cell(x, y).attr; }

  // What a terminal shows after everything the console sent. A real terminal port sends
  // the enter sequence (autowrap off) first; the memory terminal does not. The terminal
  // has a row under the screen, so the fresh line of the end scrolls nothing away.
  std::string shown_row(int y) {
    VtermScreen vt(screen_rows + 1);
    vt.feed(tty_enter_sequence);
    vt.feed(terminal.output());
    return vt.row_text(y);
  }

  MemoryTerminal terminal;
  ScriptedClock clock;
  std::optional<MemoryConsole> memory_;
};

struct LineCase {
  const char* name;
  std::function<void(MemoryTerminal&)> script;
  std::vector<std::string> lines;
};

TEST_F(ConsoleTest, LineReadsFollowTheScript) {
  // "1", an Esc, a resize `ms` into the wait after it, then the rest of a cursor key's
  // sequence and "2".
  const auto esc_then_rest_after = [](int ms) {
    return [ms](MemoryTerminal& t) {
      t.type("1\x1b");
      t.resize_during_wait({80, 25}, std::chrono::milliseconds(ms));
      t.type("[A2\r");
    };
  };
  const LineCase cases[] = {
      {"cr ends a line", [](MemoryTerminal& t) { t.type("12\r"); }, {"12"}},
      {"cr lf is one enter", [](MemoryTerminal& t) { t.type("12\r\n34\n"); }, {"12", "34"}},
      {"lf of cr lf arriving late",
       [](MemoryTerminal& t) {
         t.type("12\r");
         t.pause_input();
         t.type("\n34\r");
       },
       {"12", "34"}},
      {"empty lines", [](MemoryTerminal& t) { t.type("\r\r"); }, {"", ""}},
      {"cursor key ignored", [](MemoryTerminal& t) { t.type("1\x1b[A2\r"); }, {"12"}},
      {"lone esc after a gap erases",
       [](MemoryTerminal& t) {
         t.type("xy\x1b");
         t.pause_input();
         t.type("z\r");
       },
       {"z"}},
      // A resize wakes the wait, but only the clock ends the Esc's 30 ms, counted from its
      // arrival: the rest of the sequence 3 or 29 ms on makes one (ignored) cursor key, not
      // Esc and "[A"; 30 ms on, the Esc was alone and erased the line, and "[A" is text.
      {"esc split by a resize", esc_then_rest_after(3), {"12"}},
      {"esc, 29 ms, then the rest: one key", esc_then_rest_after(29), {"12"}},
      {"esc, 30 ms, then the rest: a lone esc and text", esc_then_rest_after(30), {"[A2"}},
      {"esc, a resize, then nothing: a lone esc",
       [](MemoryTerminal& t) {
         t.type("1\x1b");
         t.resize_during_wait({80, 25}, std::chrono::milliseconds(3));
         t.pause_input();
         t.type("2\r");
       },
       {"2"}},
      {"backspace",
       [](MemoryTerminal& t) {
         t.type(
             "ab\x7f"
             "c\r");
       },
       {"ac"}},
      {"end of input keeps typed text", [](MemoryTerminal& t) { t.type("5\r67"); }, {"5", "67"}},
      {"end of input alone", [](MemoryTerminal&) {}, {}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    terminal = MemoryTerminal();
    c.script(terminal);
    std::vector<std::string> lines;
    const ProgramRun result = run([&](Console& console) {
      console.start();
      lines = read_lines(console, 5);
      return 0;
    });
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(result.status, 0);
  }
}

TEST_F(ConsoleTest, EchoIsDrawnInTheCurrentColoursAndReachesTheTerminal) {
  terminal.type("hello\r");
  run([](Console& console) {
    console.start();
    console.write("> ");
    console.set_text_colour(4);
    read_lines(console, 1);
    return 0;
  });
  EXPECT_EQ(screen_row(1), "> hello");
  EXPECT_EQ(screen_attr(3, 1), 0x04);
  EXPECT_EQ(screen_attr(1, 1), 0x07);
  EXPECT_EQ(last_console().cursor_column(), 1);
  EXPECT_EQ(last_console().cursor_row(), 2);
  EXPECT_EQ(shown_row(1), "> hello");
}

// A line that has run past column 80 goes on at column 1 of the next row; erasing back
// over that edge must clear the character at column 80 above, not a blank at column 1,
// and leave the cursor where the next typed character belongs.
TEST_F(ConsoleTest, ErasingBackOverTheRowEdgeClearsTheRowAbove) {
  const std::string before_79(78, ' ');
  const struct {
    const char* name;
    int start_row;  // the line starts at column 79 of this row
    std::function<void(MemoryTerminal&)> script;
    std::string line;
    int top;                        // the first row checked
    std::vector<std::string> rows;  // rows from `top` on
  } cases[] = {
      {"backspace",
       5,
       [](MemoryTerminal& t) { t.type("abcd\x7f\x7f\x7f"); },
       "a",
       4,
       {"", before_79 + "a", ""}},
      {"typing on after the erase",
       5,
       [](MemoryTerminal& t) { t.type("abcd\x7f\x7f\x7fZY"); },
       "aZY",
       4,
       {"", before_79 + "aZ", "Y"}},
      {"esc erases both rows",
       5,
       [](MemoryTerminal& t) {
         t.type("abcd\x1b");
         t.pause_input();
         t.type("Q");
       },
       "Q",
       4,
       {"", before_79 + "Q", ""}},
      {"ctrl-s after a scroll",
       25,
       [](MemoryTerminal& t) { t.type("abc\x13\x13Z"); },
       "aZ",
       22,
       {"", before_79 + "aZ", "", ""}},  // the line end scrolled once more
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    terminal = MemoryTerminal();
    // As tall as shown_row's mirror: a scroll is then the terminal's own on both, and the
    // fresh line at the end goes to row 26 without scrolling the screen.
    terminal.resize({screen_columns, screen_rows + 1});
    c.script(terminal);
    std::string line;
    run([&](Console& console) {
      console.start();
      console.move_cursor(79, static_cast<uint8_t>(c.start_row));
      char out[console_line_room];
      line.assign(out, console.read_line(out));
      return 0;
    });
    EXPECT_EQ(line, c.line + "\r\n");
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const int y = c.top + static_cast<int>(i);
      EXPECT_EQ(screen_row(y), c.rows[i]) << "row " << y;
      EXPECT_EQ(shown_row(y), c.rows[i]) << "terminal row " << y;
    }
  }
}

TEST_F(ConsoleTest, AKeySeenByKeyWaitingStaysQueuedForTheLineRead) {
  terminal.type("7\r");
  bool seen = false;
  std::string queued;
  std::vector<std::string> lines;
  run([&](Console& console) {
    console.start();
    seen = console.key_waiting();
    queued = terminal.pending_input();
    lines = read_lines(console, 1);
    return 0;
  });
  EXPECT_TRUE(seen);
  EXPECT_EQ(queued, "7\r");
  EXPECT_EQ(lines, std::vector<std::string>{"7"});
}

TEST_F(ConsoleTest, AWaitingEnterGivesAnEmptyLineAtOnce) {
  terminal.type("\r");
  terminal.type("next\r");
  std::vector<std::string> lines;
  run([&](Console& console) {
    console.start();
    while (!console.key_waiting()) {
    }
    lines = read_lines(console, 1);
    return 0;
  });
  EXPECT_EQ(lines, std::vector<std::string>{""});
  EXPECT_EQ(terminal.pending_input(), "next\r");
}

TEST_F(ConsoleTest, KeyWaitingIsFalseDuringAGapAndTrueAtEndOfInput) {
  terminal.pause_input();
  std::vector<bool> answers;
  run([&](Console& console) {
    console.start();
    answers.push_back(console.key_waiting());
    answers.push_back(console.key_waiting());
    return 0;
  });
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
}

TEST_F(ConsoleTest, BreakDuringALineReadShowsCaretCWhereTheCursorWas) {
  terminal.type("ab");
  terminal.press_break();
  terminal.type("cd\r");
  bool returned = false;
  const ProgramRun result = run([&](Console& console) {
    console.start();
    console.move_cursor(10, 5);
    console.write("Name? ");
    read_lines(console, 1);
    returned = true;
    return 0;
  });
  EXPECT_EQ(result.status, 255);
  EXPECT_FALSE(returned);
  EXPECT_EQ(screen_row(5), "         Name? ab^C");
  EXPECT_EQ(last_console().cursor_column(), 1);
  EXPECT_EQ(last_console().cursor_row(), 6);
  EXPECT_EQ(terminal.pending_input(), "") << "queued keys are dropped";
  EXPECT_EQ(shown_row(5), "         Name? ab^C");
  EXPECT_TRUE(result.report.empty());
}

TEST_F(ConsoleTest, BreakSeenByKeyWaitingIsCarriedOutAtTheNextWrite) {
  terminal.press_break();
  terminal.type("q");
  bool waited = false;
  bool after_write = false;
  const ProgramRun result = run([&](Console& console) {
    console.start();
    waited = console.key_waiting();
    console.write("x");
    after_write = true;
    return 0;
  });
  EXPECT_TRUE(waited);
  EXPECT_FALSE(after_write);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(screen_row(1), "x^C");
  EXPECT_EQ(terminal.pending_input(), "");
}

// The break ends the pause at once (the clock does not reach the deadline) but is
// carried out only at the next write, as if it had waited for the pause to end. A break
// already pending when a pause begins skips it.
TEST_F(ConsoleTest, BreakDuringAPauseEndsItAndIsCarriedOutAtTheNextWrite) {
  for (const bool before_the_pause : {false, true}) {
    SCOPED_TRACE(before_the_pause ? "pending before" : "inside the pause");
    clock = ScriptedClock();
    clock.on_pause = [](std::size_t) { request_break(); };
    std::vector<std::string> reached;
    ConsoleClock::time_point::duration paused{};
    const ProgramRun result = run([&](Console& console) {
      console.start();
      if (before_the_pause) request_break();
      const auto start = clock.now();
      console.pause_ms(18384);
      paused = clock.now() - start;
      reached.push_back("pause");
      console.write("after");
      reached.push_back("write");
      return 0;
    });
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(reached, std::vector<std::string>{"pause"});
    EXPECT_LT(paused, std::chrono::milliseconds(18384));
    EXPECT_EQ(screen_row(1), "after^C");
    EXPECT_EQ(clock.pauses.size(), before_the_pause ? 0u : 1u);
  }
}

// What makes the console repaint the whole screen: a resize (to 100x40) and a continue
// after a stop, which also sets the mode again and so leaves a second enter.
struct RepaintEvent {
  const char* name;
  void (*cause)(MemoryTerminal&);
  int enters;
};
constexpr RepaintEvent repaint_events[] = {
    {"resize",
     [](MemoryTerminal& t) {
       t.resize({100, 40});
     },
     1},
    {"continue", [](MemoryTerminal& t) { t.resume(); }, 2},
};

// A resize or a continue inside a pause is shown at once (a continue also sets the mode
// again), and the pause then sleeps on to the deadline it had: no shorter, no longer.
TEST_F(ConsoleTest, ResizeOrContinueInAPauseIsShownAndThePauseGoesOn) {
  for (const RepaintEvent& e : repaint_events) {
    SCOPED_TRACE(e.name);
    terminal = MemoryTerminal();
    clock = ScriptedClock();
    std::size_t output_at_wake = 0;
    clock.on_pause = [&](std::size_t) {
      e.cause(terminal);
      output_at_wake = terminal.output().size();
      clock.wake(std::chrono::milliseconds(5));
    };
    ConsoleClock::time_point::duration paused{};
    int enters_after_pause = 0;
    run([&](Console& console) {
      console.start();
      console.write("kept");
      const auto start = clock.now();
      console.pause_ms(18384);
      paused = clock.now() - start;
      enters_after_pause = terminal.enter_count();
      return 0;
    });
    EXPECT_EQ(paused, std::chrono::milliseconds(18384));
    ASSERT_EQ(clock.sleeps.size(), 2u);
    EXPECT_EQ(clock.sleeps[0], clock.sleeps[1]) << "the same absolute deadline";
    EXPECT_EQ(clock.pauses, std::vector<uint16_t>{18384});
    EXPECT_EQ(enters_after_pause, e.enters);
    VtermScreen vt(40, 100);
    vt.feed(terminal.output().substr(output_at_wake));
    EXPECT_EQ(vt.row_text(1), "kept") << "repainted inside the pause";
  }
}

TEST_F(ConsoleTest, BreakWaitsForTheEndWhileIoErrorIsSet) {
  bool ran_to_end = false;
  const ProgramRun result = run([&](Console& console) {
    console.start();
    latch_io_error(console.streams().latch, io_code::write_failed, "write", "x");
    request_break();
    console.write("still drawn");
    write_string(console.standard_output(), "silenced");
    end_line(console.standard_output());
    ran_to_end = true;
    return 0;
  });
  EXPECT_TRUE(ran_to_end);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(screen_row(1), "still drawn^C");
  EXPECT_FALSE(break_requested());
}

TEST_F(ConsoleTest, PendingBreakWinsOverTheErrorReport) {
  const ProgramRun result = run([](Console& console) {
    console.start();
    latch_io_error(console.streams().latch, io_code::write_failed, "write", "x");
    request_break();
    check_io_error(console);
    return 0;
  });
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.report, "");
  EXPECT_EQ(screen_row(1), "^C");
}

TEST_F(ConsoleTest, ErrorReportGoesToTheSinkAfterTheTerminalIsRestored) {
  std::string report;
  bool mode_on_at_report = true;
  ConsolePlatform platform;
  platform.terminal = &terminal;
  platform.clock = &clock;
  platform.report = [&](std::string_view text) {
    mode_on_at_report = terminal.in_console_mode();
    report.append(text);
  };
  const int status = run_console_program(
      [](Console& console) {
        console.start();
        latch_io_error(console.streams().latch, io_code::write_failed, "write", "x");
        check_io_error(console);
        return 0;
      },
      platform);
  EXPECT_EQ(status, 101);
  EXPECT_EQ(report.rfind("Runtime error 101 at ", 0), 0u) << report;
  EXPECT_FALSE(mode_on_at_report);
  EXPECT_EQ(terminal.output().find("Runtime"), std::string::npos)
      << "the report is not screen output";
}

struct EndCase {
  const char* name;
  std::function<void(MemoryTerminal&)> script;
  int (*program)(Console&);
  int status;
};

TEST_F(ConsoleTest, TerminalIsRestoredOnEveryWayOut) {
  const EndCase cases[] = {
      {"normal return", [](MemoryTerminal&) {},
       [](Console& console) {
         console.start();
         return 3;
       },
       3},
      {"early end", [](MemoryTerminal&) {},
       [](Console& console) -> int {
         console.start();
         end_program(4);
       },
       4},
      {"break in a line read", [](MemoryTerminal& t) { t.press_break(); },
       [](Console& console) {
         console.start();
         char out[console_line_room];
         console.read_line(out);
         return 0;
       },
       255},
      {"error report", [](MemoryTerminal&) {},
       [](Console& console) {
         console.start();
         latch_io_error(console.streams().latch, io_code::access_denied, "create", "f");
         check_io_error(console);
         return 0;
       },
       5},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    terminal = MemoryTerminal();
    c.script(terminal);
    const ProgramRun result = run_in_memory(c.program, terminal, clock);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(terminal.enter_count(), 1);
    EXPECT_EQ(terminal.restore_count(), 1);
    EXPECT_FALSE(terminal.in_console_mode());
  }
}

// Text that standard_output still buffers is drawn before the next colour, cursor or
// clear call acts, and cursor_column counts it.
TEST_F(ConsoleTest, StreamTextKeepsItsOrderWithConsoleCalls) {
  uint8_t column_after_text = 0;
  run([&](Console& console) {
    console.start();
    console.set_text_colour(4);
    write_char(console.standard_output(), 0xB2);
    console.set_text_colour(1);
    write_char(console.standard_output(), 0xB0);
    column_after_text = console.cursor_column();
    console.move_cursor(1, 25);
    write_string(console.standard_output(), "bottom");
    console.move_cursor(1, 3);
    write_string(console.standard_output(), "third");
    end_write(console.standard_output());
    return 0;
  });
  EXPECT_EQ(screen_row(1), "\xB2\xB0");
  EXPECT_EQ(screen_attr(1, 1), 0x04);
  EXPECT_EQ(screen_attr(2, 1), 0x01);
  EXPECT_EQ(column_after_text, 3);
  EXPECT_EQ(screen_row(25), "bottom");
  EXPECT_EQ(screen_row(3), "third");
  EXPECT_EQ(shown_row(3), "third");
}

TEST_F(ConsoleTest, OpenStreamsAreWrittenOutBeforeTheTerminalIsRestored) {
  const ProgramRun result = run([](Console& console) {
    console.start();
    write_string(console.standard_output(), "unfinished");
    return 0;
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(screen_row(1), "unfinished");
  EXPECT_EQ(shown_row(1), "unfinished");
}

TEST_F(ConsoleTest, BreakPendingAtTheEndFollowsTheLastOutput) {
  const ProgramRun result = run([](Console& console) {
    console.start();
    request_break();
    write_string(console.standard_output(), "tail");
    return 0;
  });
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(screen_row(1), "tail^C");
  EXPECT_EQ(shown_row(1), "tail^C");
}

TEST_F(ConsoleTest, PlainModeSendsTextWithoutEscapes) {
  terminal = MemoryTerminal(false);
  terminal.type("hi\r");
  run([](Console& console) {
    console.start();
    console.set_text_colour(20);
    console.move_cursor(30, 10);
    console.write("A\xdb\a\r\n");
    console.clear_screen();
    console.select_text_mode();
    read_lines(console, 1);
    console.write("bye");
    return 0;
  });
  EXPECT_EQ(terminal.output(), "A\u2588\nhi\nbye\n");
}

// A transcript cannot be cleared, but a new screen must not run on from the old one's
// last line: "prompt...During" would read as one line.
TEST_F(ConsoleTest, PlainModeStartsANewLineAtAClearOnlyWhenMidLine) {
  terminal = MemoryTerminal(false);
  run([](Console& console) {
    console.start();
    console.write("wait...");
    console.clear_screen();
    console.write("next\r\n");
    console.clear_screen();
    console.select_text_mode();
    console.write("end");
    return 0;
  });
  EXPECT_EQ(terminal.output(), "wait...\nnext\nend\n");
}

TEST_F(ConsoleTest, PlainModeBreaksItsLineWhereTheScreenWraps) {
  terminal = MemoryTerminal(false);
  run([](Console& console) {
    console.start();
    console.write(std::string(78, '-'));
    console.write("ab\x01z\r\n");  // b ends row 1; the control glyph starts row 2
    console.move_cursor(80, 3);
    console.write("\r*");  // a CR in column 80 is no wrap
    return 0;
  });
  EXPECT_EQ(terminal.output(), std::string(78, '-') + "ab\n\u263Az\n*\n");
}

TEST_F(ConsoleTest, PlainModeBreakAndEndOfInput) {
  terminal = MemoryTerminal(false);
  terminal.type("4");
  int32_t number = -1;
  bool waiting = false;
  const ProgramRun result = run([&](Console& console) {
    console.start();
    number = read_int32_or_refuse(console.standard_input()).value_or(-1);
    waiting = console.key_waiting();
    const std::optional<int32_t> after_end = read_int32_or_refuse(console.standard_input());
    if (after_end != 0 || console.io_error() != 0) return 1;
    request_break();
    console.write("x");
    return 0;
  });
  EXPECT_EQ(number, 4);
  EXPECT_TRUE(waiting);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(terminal.output(), "4\nx^C\n");
}

TEST_F(ConsoleTest, PausesGoToTheClockAfterTheOutputIsShown) {
  std::string shown_at_pause;
  clock.on_pause = [&](std::size_t) {
    VtermScreen vt;
    vt.feed(terminal.output());
    shown_at_pause = vt.row_text(1);
  };
  run([](Console& console) {
    console.start();
    console.write("before");
    console.pause_ms(18384);
    console.pause_ms(0);
    return 0;
  });
  EXPECT_EQ(clock.pauses, (std::vector<uint16_t>{18384, 0}));
  EXPECT_EQ(shown_at_pause, "before");
}

// Records what the terminal had received when the console first waited for input.
class WatchingTerminal : public MemoryTerminal {
 public:
  bool wait_input(int timeout_ms) override {
    if (!waited) output_at_wait = output();
    waited = true;
    return MemoryTerminal::wait_input(timeout_ms);
  }
  bool waited = false;
  std::string output_at_wait;
};

// A loop over key_waiting must sleep in the kernel: a zero time-out would be a busy loop.
// Calls that follow each other at once are a wait loop, whose slice doubles up to a
// bound (so that a long wait wakes rarely, and a "no" still comes); a call after a
// break in the loop starts again from the shortest slice, so a program that checks for
// a key now and then is never held up long.
TEST(ConsoleWaitTest, KeyWaitingSliceGrowsInAWaitLoopAndStartsOverAfterABreak) {
  WatchingTerminal terminal;
  ScriptedClock clock;
  for (int i = 0; i < 10; ++i) terminal.pause_input();
  int answers_no = 0;
  const auto body = [&](Console& console) {
    console.start();
    for (int i = 0; i < 8; ++i) answers_no += console.key_waiting() ? 0 : 1;
    clock.advance(std::chrono::milliseconds(5));
    for (int i = 0; i < 2; ++i) answers_no += console.key_waiting() ? 0 : 1;
    return 0;
  };
  run_in_memory(body, terminal, clock);
  EXPECT_EQ(answers_no, 10);
  EXPECT_EQ(terminal.wait_timeouts(),
            (std::vector<int>{10, 20, 40, 80, 160, 320, 500, 500, 10, 20}));
}

// The wait for a key asks the terminal for no time-out at all: it is woken only by what
// ends it (a key, which stays queued; a break, carried out later; the end of a plain
// input) or by a resize, which is shown before it waits on.
TEST(ConsoleWaitTest, WaitForKeyWakesOnlyForEvents) {
  struct WaitCase {
    const char* name;
    bool terminal;
    std::function<void(MemoryTerminal&)> script;
    std::vector<int> timeouts;
    const char* queued;
    bool break_pending;
    int repaints;  // screens cleared and drawn whole, the first included
  };
  const WaitCase cases[] = {
      {"a key after quiet spells",
       true,
       [](MemoryTerminal& t) {
         t.pause_input();
         t.pause_input();
         t.type("k\r");
       },
       {-1},
       "k\r",
       false,
       1},
      {"the break key", true, [](MemoryTerminal& t) { t.press_break(); }, {-1}, "", true, 1},
      {"a resize, then a key",
       true,
       [](MemoryTerminal& t) {
         t.resize_during_wait({100, 30}, std::chrono::milliseconds(40));
         t.type("x");
       },
       {-1, -1},
       "x",
       false,
       2},
      {"the end of a plain input", false, [](MemoryTerminal&) {}, {-1}, "", false, 0},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTerminal terminal(c.terminal);
    ScriptedClock clock;
    c.script(terminal);
    bool break_pending = false;
    const auto body = [&](Console& console) {
      console.start();
      console.write("waiting");
      console.wait_for_key();
      break_pending = break_requested();
      clear_break_request();
      return 0;
    };
    run_in_memory(body, terminal, clock);
    EXPECT_EQ(terminal.wait_timeouts(), c.timeouts);
    EXPECT_EQ(terminal.pending_input(), c.queued);
    EXPECT_EQ(break_pending, c.break_pending);
    std::size_t repaints = 0;
    for (std::size_t at = terminal.output().find("\x1b[2J"); at != std::string::npos;
         at = terminal.output().find("\x1b[2J", at + 1))
      ++repaints;
    EXPECT_EQ(repaints, static_cast<std::size_t>(c.repaints));
    if (c.terminal) {
      VtermScreen vt(30, 100);
      vt.feed(tty_enter_sequence);
      vt.feed(terminal.output());
      EXPECT_EQ(vt.row_text(1), "waiting");
    }
  }
}

TEST(ConsoleWaitTest, OutputIsShownBeforeAnyInputWait) {
  const std::function<void(Console&)> waits[] = {
      [](Console& console) { console.key_waiting(); },
      [](Console& console) {
        char out[console_line_room];
        console.read_line(out);
      },
  };
  for (const auto& wait : waits) {
    WatchingTerminal terminal;
    ScriptedClock clock;
    terminal.type("\r");
    const auto body = [&](Console& console) {
      console.start();
      console.move_cursor(1, 3);
      console.set_text_colour(14);
      console.write("prompt");
      wait(console);
      return 0;
    };
    run_in_memory(body, terminal, clock);
    VtermScreen vt;
    vt.feed(terminal.output_at_wait);
    EXPECT_EQ(vt.row_text(3), "prompt");
    EXPECT_EQ(vt.cell(1, 3).fg, 11) << "PC yellow is bright ANSI yellow";
    EXPECT_EQ(vt.cursor_column(), 7);
    EXPECT_EQ(vt.cursor_row(), 3);
  }
}

TEST_F(ConsoleTest, BellIsSentAtTheNextShowAndDrawsNothing) {
  std::string before_show;
  run([&](Console& console) {
    console.start();
    console.show();
    console.write("\a");
    before_show = terminal.output();
    console.show();
    return 0;
  });
  EXPECT_EQ(before_show.find('\a'), std::string::npos);
  EXPECT_NE(terminal.output().find('\a', before_show.size()), std::string::npos);
  EXPECT_EQ(screen_row(1), "");
  EXPECT_EQ(last_console().cursor_column(), 1);
}

TEST_F(ConsoleTest, ResizeAndResumeRepaintEverything) {
  for (const RepaintEvent& e : repaint_events) {
    SCOPED_TRACE(e.name);
    terminal = MemoryTerminal();
    std::string idle_frame;
    std::string repaint;
    run([&](Console& console) {
      console.start();
      console.write("kept");
      console.show();
      std::size_t mark = terminal.output().size();
      console.show();
      idle_frame = terminal.output().substr(mark);
      e.cause(terminal);
      mark = terminal.output().size();
      console.show();
      repaint = terminal.output().substr(mark);
      return 0;
    });
    EXPECT_EQ(idle_frame, "") << "nothing changed, nothing sent";
    VtermScreen vt;
    vt.feed(repaint);
    EXPECT_EQ(vt.row_text(1), "kept");
    EXPECT_EQ(terminal.enter_count(), e.enters);
  }
}

TEST_F(ConsoleTest, EachStartBeginsAfresh) {
  run([](Console& console) {
    console.start();
    console.set_text_colour(12);
    latch_io_error(console.streams().latch, io_code::write_failed, "write", "x");
    return 0;
  });
  terminal = MemoryTerminal();
  uint16_t error_at_start = 1;
  uint8_t attr_at_start = 0;
  request_break();
  const ProgramRun second = run([&](Console& console) {
    console.start();
    error_at_start = console.io_error();
    console.write("x");
    attr_at_start = screen_attr(1, 1);
    return 0;
  });
  EXPECT_EQ(second.status, 0) << "a break requested before the start is forgotten";
  EXPECT_EQ(error_at_start, 0);
  EXPECT_EQ(attr_at_start, 0x07);
}

void count_signal(int) {}

// SIGINT is the break key over a handler found at start. Once the break is carried out
// it is ignored, to the end of the process (a second Ctrl-C must not kill it before it
// exits with 255); the next start still finds the handler from before, and a run that
// ends without a break puts it back.
TEST_F(ConsoleTest, SigintIsTheBreakKeyAndIsIgnoredOnceTheBreakIsCarriedOut) {
  struct sigaction mine {};
  mine.sa_handler = count_signal;
  sigemptyset(&mine.sa_mask);
  struct sigaction before {};
  sigaction(SIGINT, &mine, &before);
  bool after_write = false;
  const ProgramRun broken = run([&](Console& console) {
    console.start();
    raise(SIGINT);
    console.write("x");
    after_write = true;
    return 0;
  });
  const auto after_break = signal_action(SIGINT).sa_handler;
  bool broke_again = false;
  const ProgramRun second = run([&](Console& console) {
    console.start();
    raise(SIGINT);
    broke_again = break_requested();
    clear_break_request();
    return 0;
  });
  const auto after_normal_end = signal_action(SIGINT).sa_handler;
  sigaction(SIGINT, &before, nullptr);
  EXPECT_EQ(broken.status, 255);
  EXPECT_FALSE(after_write);
  EXPECT_EQ(after_break, SIG_IGN);
  EXPECT_EQ(second.status, 0);
  EXPECT_TRUE(broke_again) << "the second start is the break key's again";
  EXPECT_EQ(after_normal_end, &count_signal);
}

// A signal ignored when the console starts (nohup's SIGHUP, a background job's SIGINT)
// stays ignored during the run and after it: no handler of ours goes over it.
TEST_F(ConsoleTest, SignalsFoundIgnoredStayIgnored) {
  for (const int signal_number : {SIGINT, SIGHUP, SIGTERM, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal_number));
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before {};
    sigaction(signal_number, &ignore, &before);
    void (*during)(int) = nullptr;
    bool broke = false;
    const ProgramRun result = run([&](Console& console) {
      console.start();
      during = signal_action(signal_number).sa_handler;
      raise(signal_number);
      broke = break_requested();
      return 0;
    });
    const auto after = signal_action(signal_number).sa_handler;
    sigaction(signal_number, &before, nullptr);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(during, SIG_IGN);
    EXPECT_FALSE(broke);
    EXPECT_EQ(after, SIG_IGN);
  }
}

// Without a terminal the report goes to standard output right after the transcript,
// which has ended its last line by then, so the report starts a line of its own as it
// is. On a terminal the report is not part of the screen's text and starts as it is.
TEST_F(ConsoleTest, TheReportStartsOnALineOfItsOwn) {
  const struct {
    const char* name;
    bool terminal;
    const char* last_text;
    const char* transcript;  // the whole plain output; null on a terminal
  } cases[] = {
      {"plain, mid-line", false, "Drawings from (0) ?: ", "Drawings from (0) ?: \n"},
      {"plain, after a line end", false, "done\r\n", "done\n"},
      {"plain, nothing written", false, "", ""},
      {"terminal, mid-line", true, "Drawings from (0) ?: ", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    terminal = MemoryTerminal(c.terminal);
    const std::string text = c.last_text;
    const ProgramRun result = run([&](Console& console) {
      console.start();
      console.write(text);
      latch_io_error(console.streams().latch, io_code::write_failed, "end_write", "console");
      check_io_error(console);
      return 0;
    });
    EXPECT_EQ(result.report.rfind("Runtime error 101 at ", 0), 0u) << result.report;
    if (c.transcript != nullptr) {
      EXPECT_EQ(terminal.output(), c.transcript);
    }
  }
}

// Smaller than 80x25 in either direction: the last visible row says so in reverse
// video, over the clipped screen; back at 80x25 the screen is repainted whole.
TEST_F(ConsoleTest, ATooSmallTerminalSaysSoUntilItIsLargeEnough) {
  std::string small_frame;
  std::string large_frame;
  run([&](Console& console) {
    console.start();
    console.move_cursor(1, 20);
    console.write("row twenty");
    console.move_cursor(1, 25);
    console.write("row twenty-five");
    console.show();
    terminal.resize({60, 20});
    std::size_t mark = terminal.output().size();
    console.show();
    small_frame = terminal.output().substr(mark);
    terminal.resize({80, 25});
    mark = terminal.output().size();
    console.show();
    large_frame = terminal.output().substr(mark);
    return 0;
  });
  VtermScreen small(20, 60);
  small.feed(tty_enter_sequence);
  small.feed(small_frame);
  EXPECT_EQ(small.row_text(20), "terminal 60x20: needs 80x25");
  EXPECT_TRUE(small.cell(1, 20).reverse);
  VtermScreen large;
  large.feed(tty_enter_sequence);
  large.feed(large_frame);
  EXPECT_EQ(large.row_text(20), "row twenty");
  EXPECT_EQ(large.row_text(25), "row twenty-five");
  EXPECT_FALSE(large.cell(1, 20).reverse);
}

// Each console is built fresh and shares nothing with another, whether that one lives
// beside it or came before it: a failure latched, the cursor and colour and a file left
// open by the first are not seen by the others.
TEST(ConsoleRuns, NoConsoleSeesAnothersState) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "console_runs";
  std::filesystem::create_directories(folder);
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  MemoryTerminal terminal;
  ScriptedClock clock;
  terminal.attach_clock(&clock);
  TextStream left_open;
  {
    Console first({&terminal, &clock, [](std::string_view) {}});
    first.start();
    first.set_text_colour(0x1E);
    first.move_cursor(40, 12);
    bind_stream(first.streams(), left_open, "left_open.lst");
    create_stream(left_open);
    latch_io_error(first.streams().latch, io_code::write_failed, "write", "first");
    ASSERT_EQ(first.io_error(), io_code::write_failed);
    {
      Console beside;
      EXPECT_EQ(beside.io_error(), 0);
      EXPECT_EQ(io_error_location(beside.streams().latch), "");
      EXPECT_EQ(beside.cursor_column(), 1);
      close_all_streams(beside.streams());
      EXPECT_EQ(left_open.state, StreamState::Writing) << "the first one's file is not its";
    }
    EXPECT_EQ(first.io_error(), io_code::write_failed);
    EXPECT_EQ(io_error_location(first.streams().latch), "write(first)");
  }
  Console second({&terminal, &clock, [](std::string_view) {}});
  EXPECT_EQ(second.io_error(), 0) << "before start, which resets nothing";
  EXPECT_EQ(second.cursor_column(), 1);
  EXPECT_EQ(second.cursor_row(), 1);
  second.start();
  write_string(second.standard_output(), "second");
  end_write(second.standard_output());
  EXPECT_EQ(second.io_error(), 0);
  EXPECT_EQ(second.screen().cell(1, 1).attr, light_grey_on_black);
  close_all_streams(second.streams());
  EXPECT_EQ(left_open.state, StreamState::Writing) << "the first run's file is not the second's";
  second.stop();
  close_stream(left_open);
  terminal.attach_clock(nullptr);
  std::filesystem::current_path(back);
  std::filesystem::remove_all(folder);
}

}  // namespace
