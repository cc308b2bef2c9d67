// What TERM and NO_COLOR do to the real programs in a pseudo terminal. Under TERM=dumb
// the bytes on the terminal are a plain transcript, without a single escape sequence,
// and the keys still come from the terminal one by one: line editing, the notice's key,
// irqmask's key and the break key. Under NO_COLOR no SGR sequence sets a colour, while
// the marks keep their characters and the closing screen its blink. Every key is typed
// only once the text that asks for it has arrived, so the driver never echoes one.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/sgr_colours.h"
#include "tests/support/terminal_mode.h"
#include "tests/support/timeprobe_dialogue.h"
#include "tests/support/warped_clock.h"

namespace {

const EnvironmentChanges dumb_terminal = {"TERM=dumb"};
const EnvironmentChanges no_colour = {"NO_COLOR=1"};

class TerminalLookE2e : public testing::Test {
 protected:
  std::string file(const std::string& name) const {
    std::ifstream in(directory_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  const ScratchDirectory scratch_{"terminal_look_e2e"};
  const std::filesystem::path& directory_ = scratch_.path();
};

// Waits until the output after `from` holds `text`; gives where it ends.
testing::AssertionResult wait_for_text(Pty& pty, std::string_view text, std::size_t& from) {
  std::size_t found = std::string::npos;
  testing::AssertionResult seen = pty.wait_for([&] {
    found = pty.output().find(text, from);
    return found != std::string::npos;
  });
  if (!seen) return seen << "\nwaiting for \"" << text << "\" in: " << pty.output();
  from = found + text.size();
  return seen;
}

// irqmask's transcript: the number and its line end, which the terminal's own output
// processing turns into CR LF.
bool shows_plain_mask(const std::string& output) {
  const std::size_t end = output.find("\r\n");
  if (end == std::string::npos || end == 0 || end > 3 || end + 2 != output.size()) return false;
  return output.substr(0, end).find_first_not_of("0123456789") == std::string::npos;
}

TEST_F(TerminalLookE2e, DumbTerminalGetsATranscriptAndItsKeysStillCount) {
  Pty pty(TIMEPROBE_PATH, directory_.string(), {}, {}, ErrorOutput::terminal, dumb_terminal);
  const struct {
    std::string_view prompt;
    std::string_view keys;  // DEL erases, as on any terminal
  } answers[] = {{"Drawings from (0) ?: ", "5"},
                 {"Drawing to (65535) ?: ", "39\x7f"},
                 {"Left Shift Factor Number (127) [-] ?: ", "127"},
                 {"Right Shift Factor Number (127) [+] ?: ", "8"}};
  std::size_t from = 0;
  for (const auto& answer : answers) {
    ASSERT_TRUE(wait_for_text(pty, answer.prompt, from));
    pty.type(std::string(answer.keys) + "\r");
  }
  ASSERT_TRUE(wait_for_text(pty, timeprobe_notice_prompt, from));
  pty.type("\r");
  EXPECT_EQ(pty.wait_exit(), 0) << pty.output();
  EXPECT_EQ(pty.output().find('\x1b'), std::string::npos) << pty.output();
  EXPECT_NE(pty.output().find("Drawings from (0) ?: 5\r\n"), std::string::npos) << pty.output();
  EXPECT_EQ(file("Inputval.lst"),
            "Current Drawings From (0) ?: 5\r\n"
            "Current Drawings To (65535) ?: 3\r\n"
            "Current Left Shift Factor Number (127) [-] ?: 127\r\n"
            "Current Right Shift Factor Number (127) [+] ?: 8\r\n");
  EXPECT_TRUE(same_terminal_mode(pty.initial_mode(), pty.current_mode()));
}

TEST_F(TerminalLookE2e, IrqmaskOnADumbTerminalEndsByAKeyOrTheBreakKey) {
  const struct {
    const char* key;
    int status;
    const char* after_number;
  } cases[] = {{"q", 0, ""}, {"\x03", 255, "^C\r\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    Pty pty(IRQMASK_PATH, directory_.string(), {}, {}, ErrorOutput::terminal, dumb_terminal);
    ASSERT_TRUE(pty.wait_for([&] { return shows_plain_mask(pty.output()); })) << pty.output();
    const std::string number = pty.output();
    pty.type(c.key);
    EXPECT_EQ(pty.wait_exit(), c.status) << pty.output();
    EXPECT_EQ(pty.output(), number + c.after_number);
    EXPECT_EQ(pty.take_unread_input(), "");
    EXPECT_TRUE(same_terminal_mode(pty.initial_mode(), pty.current_mode()));
  }
}

// One pass, so that the run reaches its blinking closing screen; the warped clock lets
// its pause go at once.
TEST_F(TerminalLookE2e, NoColourSendsNoColourButKeepsTheMarksAndTheBlink) {
  WarpedClock clock;
  EnvironmentChanges environment = clock.environment();
  environment.insert(environment.end(), no_colour.begin(), no_colour.end());
  Pty pty(TIMEPROBE_PATH, directory_.string(), {}, {}, ErrorOutput::terminal, environment);
  ASSERT_TRUE(answer_dialogue(pty, {"1", "1", "0", "0"}));
  clock.let_pause_go();
  const struct {
    int y;
    char32_t mark;
  } legend[] = {
      {11, U'\u2591'}, {12, U'\u258C'}, {13, U'\u2593'}, {14, U'\u2588'}, {15, U'\u2592'}};
  for (const auto& row : legend) {
    int last = 80;
    while (last > 1 && pty.screen().cell(last, row.y).ch == U' ') --last;
    EXPECT_EQ(pty.screen().cell(last, row.y).ch, row.mark) << pty.screen().row_text(row.y);
    EXPECT_EQ(pty.screen().cell(last, row.y).fg, -1) << pty.screen().row_text(row.y);
  }
  pty.type("\r");
  const std::string prompt = "       Press \"ENTER\" key to exit";
  ASSERT_TRUE(pty.wait_for([&] { return pty.screen().row_text(2).rfind(prompt, 0) == 0; }))
      << pty.screen_dump();
  EXPECT_TRUE(pty.screen().cell(8, 2).blink);
  EXPECT_FALSE(pty.screen().cell(8, 1).blink);
  pty.type("\r");
  EXPECT_EQ(pty.wait_exit(), 0) << pty.screen_dump();
  EXPECT_EQ(first_colour_sgr(pty.output()), "");
  EXPECT_TRUE(turns_blink_on(pty.output()));
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x <= 80; ++x) {
      ASSERT_EQ(pty.screen().cell(x, y).fg, -1) << x << "," << y;
      ASSERT_EQ(pty.screen().cell(x, y).bg, -1) << x << "," << y;
    }
}

}  // namespace
