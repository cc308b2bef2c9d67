// timeprobe's command line: what each set of arguments comes to, and that the numbers
// given as options leave the screen, the transcript and the input log exactly as the
// same words typed at the prompts.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/timeprobe/timeprobe_fixture.h"
#include "console/base/int_token.h"
#include "timeprobe/options.h"

namespace {

ParsedTimeprobeOptions parse(const std::vector<std::string>& words) {
  std::vector<const char*> arguments;
  arguments.reserve(words.size());
  for (const std::string& word : words) arguments.push_back(word.c_str());
  return parse_timeprobe_options(arguments);
}

constexpr const char* hint = "\nTry 'timeprobe --help' for more information.\n";

TEST(TimeprobeOptionsTest, EachCommandLineComesToItsStartOrItsRefusal) {
  struct Case {
    std::vector<std::string> words;
    int status;  // -1: it runs
    StartMode start;
    std::string err;  // for a refusal: all of standard error
  };
  const std::vector<std::string> numbers = {"--from", "0", "--to=65535", "--left", "127",
                                            "--right", "$1F"};
  const auto with_numbers = [&numbers](std::vector<std::string> words) {
    words.insert(words.end(), numbers.begin(), numbers.end());
    return words;
  };
  const std::vector<Case> cases = {
      {{}, -1, StartMode::Start, ""},
      {{"--"}, -1, StartMode::Start, ""},
      {{"--new"}, -1, StartMode::New, ""},
      {{"--resume"}, -1, StartMode::Resume, ""},
      {with_numbers({}), -1, StartMode::Start, ""},
      {with_numbers({"--new"}), -1, StartMode::New, ""},
      {with_numbers({"--start-or-resume"}), -1, StartMode::StartOrResume, ""},
      {{"--start-or-resume", "--help"}, 0, StartMode::Start, ""},
      {{"--start-or-resume"}, 2, StartMode::Start,
       std::string("timeprobe: --start-or-resume needs --from, --to, --left and --right") + hint},
      {{"--from", "1", "--right", "2"}, 2, StartMode::Start,
       std::string("timeprobe: --from, --to, --left and --right go together; missing --to, "
                   "--left") +
           hint},
      {with_numbers({"--resume"}), 2, StartMode::Start,
       std::string("timeprobe: --resume goes on with the run's own numbers; it takes no --from, "
                   "--to, --left or --right") +
           hint},
      {{"--new", "--resume"}, 2, StartMode::Start,
       std::string("timeprobe: only one of --resume, --new and --start-or-resume") + hint},
      {{"--from", "1", "--from", "2"}, 2, StartMode::Start,
       std::string("timeprobe: option '--from' given twice") + hint},
      {{"--to"}, 2, StartMode::Start, std::string("timeprobe: option '--to' needs a number") + hint},
      {{"--new", "x"}, 2, StartMode::Start,
       std::string("timeprobe: unexpected argument 'x'") + hint},
      {{"--fro", "1"}, 2, StartMode::Start,
       std::string("timeprobe: unrecognized option '--fro'") + hint},
      // A value the dialogue would refuse: one line naming it, however it is wrong.
      {{"--to", "l00"}, 2, StartMode::Start,
       "timeprobe: --to: 'l00' is not a number the dialogue takes\n"},
      {{"--left=99999999999"}, 2, StartMode::Start,
       "timeprobe: --left: '99999999999' is not a number the dialogue takes\n"},
      {{"--from", "12 34"}, 2, StartMode::Start,
       "timeprobe: --from: '12 34' is not a number the dialogue takes\n"},
      {{"--right", ""}, 2, StartMode::Start,
       "timeprobe: --right: '' is not a number the dialogue takes\n"},
      {{"--right", "\x1b[2J"}, 2, StartMode::Start,
       "timeprobe: --right: '\\x1b[2J' is not a number the dialogue takes\n"},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const std::string& w : c.words) trace += "[" + w + "]";
    SCOPED_TRACE(trace);
    const ParsedTimeprobeOptions p = parse(c.words);
    if (c.status < 0) {
      ASSERT_TRUE(p.run) << p.err;
      EXPECT_EQ(p.options.start, c.start);
      continue;
    }
    EXPECT_FALSE(p.run);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.err, c.err);
    if (c.status == 0) {
      EXPECT_EQ(p.out.rfind("Usage: timeprobe [--resume | --new | --start-or-resume]\n", 0), 0u);
    }
  }
  // The numbers as written and as the dialogue reads them.
  const ParsedTimeprobeOptions p = parse(with_numbers({}));
  ASSERT_TRUE(p.options.answers.has_value());
  EXPECT_EQ(p.options.answers->words, (std::array<std::string, 4>{"0", "65535", "127", "$1F"}));
  EXPECT_EQ(p.options.answers->values, (std::array<int32_t, 4>{0, 65535, 127, 31}));
  EXPECT_FALSE(parse({"--new"}).options.answers.has_value());
}

using GivenAnswersTest = TimeprobeTest;

// The numbers as options against the same words typed: the dialogue's screen (the legend
// is left by the break key, so it stays on the screen), the plain transcript and the
// input log are the same, byte for byte and cell for cell.
TEST_F(GivenAnswersTest, NumbersGivenAsOptionsAreTheSameWordsTyped) {
  const std::vector<std::array<std::string, 4>> answer_sets = {
      {"0", "65535", "127", "127"}, {"5", "3", "300", "-1"},   {"+5", "$1f", "$1F", "8"},
      {"70000", "-32769", "256", "511"}, {"-32768", "32767", "0", "0"},
  };
  for (const auto& words : answer_sets) {
    SCOPED_TRACE(words[0] + " " + words[1] + " " + words[2] + " " + words[3]);
    GivenAnswers given;
    given.words = words;
    for (std::size_t i = 0; i < words.size(); ++i)
      given.values[i] = *parse_int32_token(words[i]);
    std::string typed;
    for (const std::string& word : words) typed += word + "\r";

    // On a terminal, ended by the break key at the legend.
    const auto on_terminal = [&](const GivenAnswers* answers, const std::string& keys) {
      tested_run.answers = answers;
      MemoryTerminal keyboard;
      keyboard.type(keys);
      keyboard.press_break();
      ScriptedClock pauses;
      const ProgramRun result = run_in_memory(timeprobe_program, keyboard, pauses);
      EXPECT_EQ(result.status, 255);
      std::vector<std::string> rows;
      for (int y = 1; y <= screen_rows; ++y) {
        std::string row = screen_row(y);
        for (int x = 1; x <= screen_columns; ++x) row += static_cast<char>(screen_attr(x, y));
        rows.push_back(row);
      }
      return std::make_pair(rows, file("Inputval.lst"));
    };
    const auto typed_screen = on_terminal(nullptr, typed);
    const auto given_screen = on_terminal(&given, "");
    EXPECT_EQ(given_screen.first, typed_screen.first);
    EXPECT_EQ(given_screen.second, typed_screen.second);

    // Without a terminal: the whole transcript, to the end of input.
    const auto plain = [&](const GivenAnswers* answers, const std::string& keys) {
      tested_run.answers = answers;
      MemoryTerminal input(false);
      input.type(keys);
      ScriptedClock pauses;
      const ProgramRun result = run_in_memory(timeprobe_program, input, pauses);
      return std::make_pair(input.output(), result.status);
    };
    std::string lines;
    for (const std::string& word : words) lines += word + "\n";
    const auto typed_plain = plain(nullptr, lines);
    const std::string typed_log = file("Inputval.lst");
    const auto given_plain = plain(&given, "");
    EXPECT_EQ(given_plain.first, typed_plain.first);
    EXPECT_EQ(given_plain.second, typed_plain.second);
    EXPECT_EQ(file("Inputval.lst"), typed_log);
    EXPECT_EQ(typed_log, given_screen.second);
  }
  tested_run.answers = nullptr;
}

}  // namespace
