// The command-line answer in-process: which arguments run the program, which end it with
// the help or the version, which are refused and with what text, and that the texts
// really reach descriptors 1 and 2 (also when standard output cannot take them).
#include "console/program/command_line.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scratch_directory.h"

namespace {

constexpr ProgramDescription demo{"demo", "Does one thing.\n\nExit status: 0.\n"};

const std::string version_line = std::string("demo ") + EXPECTED_VERSION + "\n";
const std::string hint = "Try 'demo --help' for more information.\n";

CommandLineAnswer answer(const std::vector<const char*>& arguments) {
  return answer_arguments(arguments, demo);
}

bool is_help(const std::string& text) {
  const std::string usage = "Usage: demo [-h | --help] [-V | --version]\n\n";
  return text.rfind(usage + std::string(demo.about), 0) == 0 &&
         text.find("  -h, --help ") != std::string::npos &&
         text.find("  -V, --version ") != std::string::npos &&
         text.ends_with("demo(1) tells more.\n");
}

TEST(CommandLine, VersionIsTheProjectVersion) {
  EXPECT_EQ(program_version(), EXPECTED_VERSION);
  EXPECT_FALSE(program_version().empty());
}

TEST(CommandLine, NoArgumentOrOnlyTheEndOfOptionsRuns) {
  for (const auto& arguments : std::vector<std::vector<const char*>>{{}, {"--"}}) {
    const CommandLineAnswer a = answer(arguments);
    EXPECT_TRUE(a.run) << arguments.size();
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err, "");
  }
}

TEST(CommandLine, HelpAndVersionEndWithStatusZero) {
  struct Case {
    std::vector<const char*> arguments;
    bool help;  // else the version line
  };
  const Case cases[] = {
      {{"-h"}, true},         {{"--help"}, true},           {{"-V"}, false},
      {{"--version"}, false}, {{"--version", "-h"}, false}, {{"-h", "--version"}, true},
      {{"-h", "-h"}, true},   {{"-V", "--"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(
        testing::PrintToString(std::vector<std::string>(c.arguments.begin(), c.arguments.end())));
    const CommandLineAnswer a = answer(c.arguments);
    EXPECT_FALSE(a.run);
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.err, "");
    if (c.help)
      EXPECT_TRUE(is_help(a.out)) << a.out;
    else
      EXPECT_EQ(a.out, version_line);
  }
}

TEST(CommandLine, AnyOtherArgumentIsRefusedWithStatusTwo) {
  struct Case {
    std::vector<const char*> arguments;
    std::string first_line;
  };
  const Case cases[] = {
      {{"--bogus"}, "demo: unrecognized option '--bogus'\n"},
      {{"-x"}, "demo: unrecognized option '-x'\n"},
      {{"-hV"}, "demo: unrecognized option '-hV'\n"},
      {{"--help=yes"}, "demo: unrecognized option '--help=yes'\n"},
      {{"--HELP"}, "demo: unrecognized option '--HELP'\n"},
      {{"--hel"}, "demo: unrecognized option '--hel'\n"},
      {{"report.txt"}, "demo: unexpected argument 'report.txt'\n"},
      {{"-"}, "demo: unexpected argument '-'\n"},
      {{""}, "demo: unexpected argument ''\n"},
      {{"--", "-h"}, "demo: unexpected argument '-h'\n"},
      {{"--", "--"}, "demo: unexpected argument '--'\n"},
      // A bad argument anywhere wins over a help or version before it.
      {{"--help", "--bogus"}, "demo: unrecognized option '--bogus'\n"},
      {{"-V", "extra"}, "demo: unexpected argument 'extra'\n"},
      // Control bytes, a C1 control in UTF-8 and a backslash are escaped; other UTF-8 stays.
      {{"\x1b]0;x\a"}, "demo: unexpected argument '\\x1b]0;x\\x07'\n"},
      {{"--\r\x7f"}, "demo: unrecognized option '--\\x0d\\x7f'\n"},
      {{"\xc2\x9b\\\xc3\xa9"}, "demo: unexpected argument '\\xc2\\x9b\\\\\xc3\xa9'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first_line);
    const CommandLineAnswer a = answer(c.arguments);
    EXPECT_FALSE(a.run);
    EXPECT_EQ(a.status, usage_error_status);
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err, c.first_line + hint);
  }
}

// getopt keeps its place between calls; each answer starts afresh, also after one that
// stopped inside a word ("-Vh" is refused at its first letter) or before an operand.
TEST(CommandLine, EachAnswerStartsAfresh) {
  for (const auto& before : std::vector<std::vector<const char*>>{
           {"-hV"}, {"-Vh"}, {"-h", "extra", "-V"}, {"--", "x"}, {"--bogus", "-h"}}) {
    SCOPED_TRACE(before[0]);
    EXPECT_FALSE(answer(before).run);
    EXPECT_EQ(answer({"-V"}).out, version_line);
    EXPECT_TRUE(answer({}).run);
  }
}

// Points descriptors 1 and 2 at files (or at a given device for 1) for one call, then
// puts them back, so that what answer_command_line wrote can be read.
class WrittenAnswer : public testing::Test {
 protected:
  std::optional<int> call(std::vector<const char*> argv, const char* stdout_path = nullptr) {
    const std::string out_path = stdout_path ? stdout_path : (directory_.path() / "out").string();
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open((directory_.path() / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(out, 0);
    EXPECT_GE(err, 0);
    std::fflush(stdout);
    std::fflush(stderr);
    const int saved_out = dup(STDOUT_FILENO);
    const int saved_err = dup(STDERR_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    argv.push_back(nullptr);
    bool run_option = false;
    const std::optional<int> status =
        answer_command_line(static_cast<int>(argv.size() - 1), argv.data(), demo, run_option);
    dup2(saved_out, STDOUT_FILENO);
    dup2(saved_err, STDERR_FILENO);
    for (int fd : {out, err, saved_out, saved_err}) close(fd);
    return status;
  }

  std::string read(const char* name) const {
    std::ifstream in(directory_.path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  const ScratchDirectory directory_{"command_line"};
};

TEST_F(WrittenAnswer, EachTextGoesToItsDescriptor) {
  EXPECT_EQ(call({"demo", "--version"}), 0);
  EXPECT_EQ(read("out"), version_line);
  EXPECT_EQ(read("err"), "");

  EXPECT_EQ(call({"demo", "--help"}), 0);
  EXPECT_TRUE(is_help(read("out")));
  EXPECT_EQ(read("err"), "");

  EXPECT_EQ(call({"demo", "--bogus"}), usage_error_status);
  EXPECT_EQ(read("out"), "");
  EXPECT_EQ(read("err"), "demo: unrecognized option '--bogus'\n" + hint);
}

TEST_F(WrittenAnswer, RunningWritesNothing) {
  EXPECT_EQ(call({"demo"}), std::nullopt);
  EXPECT_EQ(call({}), std::nullopt);  // argc 0: no argv[0] at all
  EXPECT_EQ(read("out"), "");
  EXPECT_EQ(read("err"), "");
}

TEST_F(WrittenAnswer, AnUnwritableStandardOutputIsAnError) {
  EXPECT_EQ(call({"demo", "--help"}, "/dev/full"), write_error_status);
  EXPECT_EQ(read("err"), "demo: write error: No space left on device\n");
}

}  // namespace

namespace {

constexpr ProgramDescription with_option{"demo", "Does one thing.\n", "--again",
                                         "      --again    does it again\n"};

// The run option runs the program with it noted, in any place before "--"; after "--",
// or for a program that has none, it is refused like any other argument.
TEST(CommandLine, TheRunOptionRunsWithItNoted) {
  struct Case {
    const ProgramDescription* program;
    std::vector<const char*> arguments;
    bool run;
    bool noted;
  };
  const Case cases[] = {
      {&with_option, {"--again"}, true, true},
      {&with_option, {}, true, false},
      {&with_option, {"--again", "--"}, true, true},
      {&with_option, {"--", "--again"}, false, false},
      {&with_option, {"--again", "-x"}, false, false},
      {&demo, {"--again"}, false, false},
  };
  for (const Case& c : cases) {
    const CommandLineAnswer a = answer_arguments(c.arguments, *c.program);
    EXPECT_EQ(a.run, c.run) << c.arguments.size();
    EXPECT_EQ(a.run_option, c.noted) << c.arguments.size();
    if (!c.run) {
      EXPECT_EQ(a.status, usage_error_status);
    }
  }
  const CommandLineAnswer help =
      answer_arguments(std::vector<const char*>{"--again", "-h"}, with_option);
  EXPECT_EQ(help.out.rfind("Usage: demo [--again] [-h | --help] [-V | --version]\n", 0), 0u);
  EXPECT_NE(help.out.find("      --again    does it again\n"), std::string::npos);
}

constexpr ProgramDescription with_short_option{"demo", "Does one thing.\n", "--again",
                                               "  -a, --again    does it again\n", 'a'};

// A short form of the run option counts as the long one, alone and written out in full
// only; the usage line names both.
TEST(CommandLine, TheRunOptionsShortFormCountsAsTheLongOne) {
  const struct {
    std::vector<const char*> arguments;
    bool run;
    bool noted;
  } cases[] = {
      {{"-a"}, true, true},    {{"-a", "--again"}, true, true}, {{}, true, false},
      {{"-ah"}, false, false}, {{"-a", "x"}, false, false},
  };
  for (const auto& c : cases) {
    const CommandLineAnswer a = answer_arguments(c.arguments, with_short_option);
    EXPECT_EQ(a.run, c.run) << testing::PrintToString(c.arguments);
    EXPECT_EQ(a.run_option, c.noted) << testing::PrintToString(c.arguments);
  }
  EXPECT_FALSE(answer_arguments(std::vector<const char*>{"-a"}, with_option).run)
      << "no short form without one given";
  const CommandLineAnswer help =
      answer_arguments(std::vector<const char*>{"-a", "--help"}, with_short_option);
  EXPECT_EQ(help.out.rfind("Usage: demo [-a | --again] [-h | --help] [-V | --version]\n", 0), 0u)
      << help.out;
}

}  // namespace
