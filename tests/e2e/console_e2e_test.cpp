// End-to-end tests of the console on a real pseudo terminal: tests/programs/console_demo
// runs as a separate process, its output goes through libvterm, and the tests read back
// cells, colours, the terminal's mode and the exit status. Colours on the emulated screen
// are ANSI indexes (PC 4 red shows as 1, PC 1 blue as 4, PC 8-15 as 8-15). Every wait is
// on a screen predicate with a time-out; nothing sleeps for a fixed time.
//
// The demo's layout (see its source): glyphs on row 1, an 80-column ruler on row 2, the
// line prompt on row 3, the echo on row 4, "Press a key" on row 5, the key wait at (1, 6),
// "bottom row" on row 25.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_mode.h"

namespace {

const std::string demo_program = PROGRAMS_DIR "/console_demo";
constexpr std::string_view prompt = "Type a line: ";
constexpr std::string_view key_prompt = "Press a key";
constexpr int key_wait_row = 6;
constexpr int break_status = 255;

std::string ruler(int columns) {
  std::string text;
  for (int x = 1; x <= columns; ++x) text += static_cast<char>('0' + x % 10);
  return text;
}

// A private mode (autowrap 7, cursor visibility 25) turned off while running must be
// turned on again after the last time it was turned off.
testing::AssertionResult mode_turned_back_on(const std::string& output, std::string_view mode,
                                             bool must_be_used) {
  const std::string off = "\x1b[?" + std::string(mode) + "l";
  const std::string on = "\x1b[?" + std::string(mode) + "h";
  const std::size_t last_off = output.rfind(off);
  if (last_off == std::string::npos) {
    if (!must_be_used) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "private mode " << mode << " was never turned off";
  }
  const std::size_t last_on = output.rfind(on);
  if (last_on == std::string::npos || last_on < last_off) {
    return testing::AssertionFailure() << "private mode " << mode << " is left off";
  }
  return testing::AssertionSuccess();
}

class ConsoleDemo : public testing::Test {
 protected:
  // Starts the demo and waits for its line prompt, so that the console's mode is set
  // before any key is typed (typed earlier, the driver would echo it itself).
  testing::AssertionResult start(PtySize size = {}) {
    pty_.emplace(demo_program, directory_.path(), size);
    return pty_->wait_for(row_is(3, "Type a line:"));
  }

  // Types a line and waits until the demo waits for a key.
  testing::AssertionResult enter_line(std::string_view keys) {
    pty_->type(keys);
    pty_->type("\r");
    return pty_->wait_for(row_is(5, key_prompt));
  }

  std::function<bool()> row_is(int y, std::string_view text) {
    return [this, y, text = std::string(text)] { return pty_->screen().row_text(y) == text; };
  }

  const ScratchDirectory directory_{"console_e2e"};
  std::optional<Pty> pty_;
};

TEST_F(ConsoleDemo, GlyphsShowInTheirColoursOnAnExplicitBlackBackground) {
  ASSERT_TRUE(start());
  Pty& pty = *pty_;
  struct Expected {
    int x;
    char32_t ch;
    int fg;  // ANSI index
    bool blink;
  };
  static constexpr Expected glyphs[] = {
      {1, U'\u2593', 1, false},   // PC 4 red
      {2, U'\u2591', 4, false},   // PC 1 blue
      {3, U'\u2592', 11, false},  // PC 14 yellow
      {4, U'\u2588', 6, true},    // 19: PC 3 cyan, blinking
      {5, U'\u258C', 15, false},  // PC 15 white
      {6, U'\u2593', 8, false},   // PC 8 dark grey
  };
  for (const Expected& want : glyphs) {
    SCOPED_TRACE(testing::Message() << "column " << want.x);
    const VtCell cell = pty.screen().cell(want.x, 1);
    EXPECT_EQ(cell.ch, want.ch);
    EXPECT_EQ(cell.fg, want.fg);
    EXPECT_EQ(cell.bg, 0);
    EXPECT_EQ(cell.blink, want.blink);
  }
  // Cleared cells carry the background too, up to the far corner.
  static constexpr int blank_cells[][2] = {{7, 1}, {80, 1}, {40, 12}, {1, 24}, {80, 25}};
  for (const auto& xy : blank_cells) {
    EXPECT_EQ(pty.screen().cell(xy[0], xy[1]).bg, 0) << "at (" << xy[0] << ", " << xy[1] << ")";
  }
  EXPECT_EQ(pty.screen().row_text(2), ruler(80));
  EXPECT_EQ(pty.screen().row_text(25), "bottom row");
  EXPECT_EQ(pty.screen().cursor_column(), static_cast<int>(prompt.size()) + 1);
  EXPECT_EQ(pty.screen().cursor_row(), 3);
}

TEST_F(ConsoleDemo, TypedLineIsEchoedAndReadBack) {
  struct Case {
    const char* keys;
    const char* line;  // as the screen shows it, UTF-8
  };
  static constexpr Case cases[] = {
      {"hello", "hello"},
      {"helo\x7f"
       "lo",
       "hello"},                       // DEL, what Backspace sends, erases one
      {"caf\xc3\xa9", "caf\xc3\xa9"},  // UTF-8 in, code page 437 82h, UTF-8 out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ASSERT_TRUE(start());
    Pty& pty = *pty_;
    pty.type(c.keys);
    ASSERT_TRUE(pty.wait_for(row_is(3, std::string(prompt) + c.line)));
    pty.type("\r");
    ASSERT_TRUE(pty.wait_for(row_is(5, key_prompt)));
    EXPECT_EQ(pty.screen().row_text(4), std::string("Echo: ") + c.line);
    EXPECT_EQ(pty.screen().cursor_column(), 1);
    EXPECT_EQ(pty.screen().cursor_row(), key_wait_row);
    pty.type("k");
    EXPECT_EQ(pty.wait_exit(), 0);
  }
}

TEST_F(ConsoleDemo, BreakKeyShowsCaretCAtTheCursorAndEndsWith255) {
  struct Case {
    const char* name;
    const char* line;  // entered before the break; null: the break comes in the line read
    const char* typed_before_break;
    int row;
    const char* row_before;
    const char* row_after;
  };
  static constexpr Case cases[] = {
      {"during the key wait", "abc", "", key_wait_row, "", "^C"},
      {"during the line read", nullptr, "ab", 3, "Type a line: ab", "Type a line: ab^C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(start());
    Pty& pty = *pty_;
    if (c.line != nullptr) {
      ASSERT_TRUE(enter_line(c.line));
    }
    pty.type(c.typed_before_break);
    ASSERT_TRUE(pty.wait_for(row_is(c.row, c.row_before)));
    pty.type("\x03");
    EXPECT_EQ(pty.wait_exit(), break_status);
    // The "^C" scrolled nothing; the end's fresh line under "bottom row" (row 25) moved
    // the whole screen up by exactly that one line.
    EXPECT_EQ(pty.screen().row_text(c.row - 1), c.row_after) << pty.screen_dump();
    EXPECT_EQ(pty.screen().row_text(1), ruler(80));
    EXPECT_EQ(pty.screen().row_text(24), "bottom row");
  }
}

// However the demo ends, the terminal is left in the mode it was found in.
TEST_F(ConsoleDemo, EveryExitRestoresTheTerminal) {
  struct Case {
    const char* name;
    const char* keys;   // typed at the key wait, or
    int signal;         // sent there (0: none)
    bool in_line_read;  // act while the line is being read instead
    int status;
  };
  static constexpr Case cases[] = {
      {"key", "k", 0, false, 0},
      {"break at the key wait", "\x03", 0, false, break_status},
      {"break in the line read", "\x03", 0, true, break_status},
      {"SIGTERM", "", SIGTERM, false, 128 + SIGTERM},
      {"SIGHUP", "", SIGHUP, false, 128 + SIGHUP},
      {"SIGQUIT", "", SIGQUIT, true, 128 + SIGQUIT},
      {"SIGUSR1", "", SIGUSR1, false, 128 + SIGUSR1},
      {"SIGALRM", "", SIGALRM, true, 128 + SIGALRM},
      {"SIGXCPU", "", SIGXCPU, false, 128 + SIGXCPU},
      {"SIGSEGV", "", SIGSEGV, true, 128 + SIGSEGV},
      {"SIGABRT", "", SIGABRT, false, 128 + SIGABRT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer handles the faults itself, and a handler already in the
    // process is left to it: its report is what a sanitizer build is for.
    if (c.signal == SIGSEGV) continue;
#endif
    ASSERT_TRUE(start());
    Pty& pty = *pty_;
    if (!c.in_line_read) {
      ASSERT_TRUE(enter_line("x"));
    }
    pty.type(c.keys);
    if (c.signal != 0) pty.send_signal(c.signal);
    EXPECT_EQ(pty.wait_exit(), c.status);
    EXPECT_EQ(pty.exit_signal(), c.signal != 0 ? std::optional<int>(c.signal) : std::nullopt);
    // The comparison means something only if the program found the usual line mode.
    EXPECT_EQ(pty.initial_mode().c_lflag & (ICANON | ECHO), tcflag_t{ICANON | ECHO});
    EXPECT_TRUE(same_terminal_mode(pty.initial_mode(), pty.current_mode()));
    EXPECT_TRUE(mode_turned_back_on(pty.output(), "7", true));
    EXPECT_TRUE(mode_turned_back_on(pty.output(), "25", false));
  }
}

TEST_F(ConsoleDemo, RunsWithTheConsoleModeSet) {
  ASSERT_TRUE(start());
  Pty& pty = *pty_;
  const termios mode = pty.current_mode();
  struct Flag {
    const char* name;
    tcflag_t termios::*field;
    tcflag_t bit;
    bool set;
  };
  static constexpr Flag flags[] = {
      {"ICANON", &termios::c_lflag, ICANON, false}, {"ECHO", &termios::c_lflag, ECHO, false},
      {"ISIG", &termios::c_lflag, ISIG, true},      {"NOFLSH", &termios::c_lflag, NOFLSH, true},
      {"ICRNL", &termios::c_iflag, ICRNL, false},   {"IXON", &termios::c_iflag, IXON, false},
  };
  for (const Flag& flag : flags) {
    EXPECT_EQ((mode.*flag.field & flag.bit) != 0, flag.set) << flag.name;
  }
  EXPECT_EQ(mode.c_cc[VINTR], 0x03);
  ASSERT_TRUE(enter_line(""));
  pty.type("k");
  EXPECT_EQ(pty.wait_exit(), 0);
}

// Ctrl-Z, Ctrl-\, Ctrl-S and Ctrl-Q are keys: no stop, no quit, no flow control. Each
// ends the key wait as any key does.
TEST_F(ConsoleDemo, ControlKeysThatTerminalsTrapAreOrdinaryKeys) {
  static constexpr const char* keys[] = {"\x1a", "\x1c", "\x13", "\x11"};
  for (const char* key : keys) {
    SCOPED_TRACE(testing::Message() << "key " << int{key[0]});
    ASSERT_TRUE(start());
    ASSERT_TRUE(enter_line("x"));
    pty_->type(key);
    EXPECT_EQ(pty_->wait_exit(), 0);
    EXPECT_EQ(pty_->exit_signal(), std::nullopt);
  }
}

// Keys typed for the program are the program's: what it leaves queued (here the rest of
// what ended the key wait) is dropped when it ends, so that none of it reaches the shell.
TEST_F(ConsoleDemo, KeysQueuedAtTheEndAreDropped) {
  ASSERT_TRUE(start());
  Pty& pty = *pty_;
  ASSERT_TRUE(enter_line("x"));
  pty.type("yz");
  EXPECT_EQ(pty.wait_exit(), 0);
  EXPECT_EQ(pty.take_unread_input(), "");
}

// A terminal smaller than 80x25 shows the part of the screen that fits, its last row
// given to a notice in reverse video.
TEST_F(ConsoleDemo, SmallTerminalShowsThePartThatFitsWithoutWrapping) {
  ASSERT_TRUE(start({60, 20}));
  Pty& pty = *pty_;
  EXPECT_EQ(pty.screen().row_text(1).substr(0, 3), "\u2593");
  EXPECT_EQ(pty.screen().row_text(2), ruler(60));
  for (int y = 4; y <= 19; ++y) EXPECT_EQ(pty.screen().row_text(y), "") << "row " << y;
  EXPECT_EQ(pty.screen().row_text(20), "terminal 60x20: needs 80x25");
  EXPECT_TRUE(pty.screen().cell(1, 20).reverse);
  ASSERT_TRUE(enter_line("fits"));
  EXPECT_EQ(pty.screen().row_text(4), "Echo: fits");
  pty.type("k");
  EXPECT_EQ(pty.wait_exit(), 0);
}

TEST_F(ConsoleDemo, ResizeRepaintsForTheNewSize) {
  ASSERT_TRUE(start());
  Pty& pty = *pty_;
  pty.resize({60, 20});
  ASSERT_TRUE(pty.wait_for([&] {
    return pty.screen().row_text(2) == ruler(60) && pty.screen().row_text(3) == "Type a line:" &&
           pty.screen().row_text(20) == "terminal 60x20: needs 80x25";
  }));
  EXPECT_EQ(pty.screen().cell(4, 1).ch, U'\u2588');
  EXPECT_TRUE(pty.screen().cell(1, 20).reverse);
  pty.resize({100, 24});
  ASSERT_TRUE(pty.wait_for(row_is(24, "terminal 100x24: needs 80x25")));
  EXPECT_EQ(pty.screen().row_text(2), ruler(80));
  pty.resize({80, 25});
  ASSERT_TRUE(pty.wait_for(row_is(25, "bottom row")));
  EXPECT_EQ(pty.screen().row_text(2), ruler(80));
  EXPECT_EQ(pty.screen().row_text(20), "");
  EXPECT_EQ(pty.screen().row_text(24), "");
  ASSERT_TRUE(enter_line("after"));
  EXPECT_EQ(pty.screen().row_text(4), "Echo: after");
  pty.type("k");
  EXPECT_EQ(pty.wait_exit(), 0);
}

TEST(ConsoleWithoutTerminal, RunsAsPlainTextOnStandardInputAndOutput) {
  struct Case {
    const char* input;
    const char* echo;  // the line as read back
  };
  static constexpr Case cases[] = {
      {"hello\n", "Echo: hello"},
      {"one\r\ntwo\n", "Echo: one"},  // input left over ends the key wait as a key
      {"", "Echo: "},                 // end of input: an empty line, then the wait ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const ScratchDirectory directory{"console_e2e"};
    const PlainRun run = run_without_terminal(demo_program, directory.path(), c.input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.echo), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\u2593\u2591\u2592\u2588\u258C"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(prompt), std::string::npos) << run.output;
  }
}

}  // namespace
