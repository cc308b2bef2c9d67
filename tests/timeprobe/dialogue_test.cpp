// The run driver, the parameter entry and the legend screen, run in-process on the
// memory terminal: the screen of a whole dialogue row by row, the input log, what each
// kind of entry stores, the loop and closing rules, and what a failure does to a run.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/streams/io_error.h"
#include "run_format/model/output_files.h"
#include "tests/timeprobe/timeprobe_fixture.h"

namespace {

struct ExpectedRow {
  std::string text;
  uint8_t attr;  // of every cell the text covers, leading spaces included
};

void expect_rows(const ScreenModel& screen, const std::vector<ExpectedRow>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const int y = static_cast<int>(i) + 1;
    EXPECT_EQ(screen_row(screen, y), rows[i].text) << "row " << y;
    for (int x = 1; x <= static_cast<int>(rows[i].text.size()); ++x)
      EXPECT_EQ(screen.cell(x, y).attr, rows[i].attr) << "row " << y << " column " << x;
    for (int x = static_cast<int>(rows[i].text.size()) + 1; x <= screen_columns; ++x)
      EXPECT_EQ(screen.cell(x, y).attr, light_grey_on_black) << "row " << y << " column " << x;
  }
}

using DialogueTest = TimeprobeTest;

TEST_F(DialogueTest, NormalDialogueFillsTwentyFourRows) {
  const ProgramRun result = run("5\r3\r127\r8\rk");
  ASSERT_TRUE(terminal.dialogue_screen.has_value());
  const ScreenModel& screen = *terminal.dialogue_screen;
  expect_rows(screen,
              {
                  {std::string(35, ' ') + "timeprobe", 0x0F},
                  {"           (Heap of research and data space-time intervention finder)", 0x07},
                  {"", 0x07},
                  {"Drawings from (0) ?: 5", 0x07},
                  {"Drawing to (65535) ?: 3", 0x07},
                  {"Left Shift Factor Number (127) [-] ?: 127", 0x07},
                  {"Right Shift Factor Number (127) [+] ?: 8", 0x07},
                  {"", 0x07},
                  {"Help for shapes:", 0x07},
                  {"", 0x07},
                  {"Black or zero events: \xB0", 0x08},
                  {"White or lighting events: \xDD", 0x0F},
                  {"Red or positive events: \xB2", 0x04},
                  {"Green or neutrality or natural events: \xDB", 0x02},
                  {"Blue or negative events: \xB1", 0x01},
                  {"", 0x07},
                  {"           ATTENTION! Your disk drive, and other different numerical", 0x0F},
                  {"              values like ASCII code,will be stored and written", 0x0F},
                  {"              to the hard disk program directory, files sorted", 0x0F},
                  {"                              under the progress.", 0x0F},
                  {"           Use of the data, deciphering and interpreting requires", 0x0F},
                  {"                     special knowledge and informations.", 0x0F},
                  {"", 0x07},
                  {std::string(timeprobe_notice_prompt), 0x07},
                  {"", 0x07},
              });
  EXPECT_EQ(screen.column(), static_cast<int>(timeprobe_notice_prompt.size()) + 1);
  EXPECT_EQ(screen.row(), 24);
  EXPECT_EQ(file("Inputval.lst"), input_log("5", "3", "127", "8"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.report, "");
}

TEST_F(DialogueTest, BlankLinesKeepTheReadWaitingWithoutANewPrompt) {
  run("  \r5\r3\r\r1\r2\rk");
  ASSERT_TRUE(terminal.dialogue_screen.has_value());
  // Two lines more than the 24 of a plain dialogue: the screen has scrolled once and
  // the waiting prompt is on the last row.
  const ScreenModel& screen = *terminal.dialogue_screen;
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen_row(screen, 1),
            "           (Heap of research and data space-time intervention finder)");
  EXPECT_EQ(screen_row(screen, 3), "Drawings from (0) ?:");
  EXPECT_EQ(screen_row(screen, 4), "5");
  EXPECT_EQ(screen_row(screen, 5), "Drawing to (65535) ?: 3");
  EXPECT_EQ(screen_row(screen, 6), "Left Shift Factor Number (127) [-] ?:");
  EXPECT_EQ(screen_row(screen, 7), "1");
  EXPECT_EQ(screen_row(screen, 8), "Right Shift Factor Number (127) [+] ?: 2");
  EXPECT_EQ(screen_row(screen, 9), "");
  EXPECT_EQ(screen_row(screen, 10), "Help for shapes:");
  EXPECT_EQ(file("Inputval.lst"), input_log("5", "3", "1", "2"));
}

TEST_F(DialogueTest, EntriesAreCutToTheirStoredWidth) {
  struct Case {
    const char* keys;
    RunParameters stored;
    const char* log[4];
  };
  const Case cases[] = {
      {"0\r65535\r0\r0\r", {0, -1, 0, 0}, {"0", "-1", "0", "0"}},
      {"5\r3\r300\r-1\r", {5, 3, 44, 255}, {"5", "3", "44", "255"}},
      {"5\r3\r127\r$1F\r", {5, 3, 127, 31}, {"5", "3", "127", "31"}},
      {"+5\r3\r$1f\r+5\r", {5, 3, 31, 5}, {"5", "3", "31", "5"}},
      {"12 34\r3\r0\r0\r", {12, 3, 0, 0}, {"12", "3", "0", "0"}},
      {"70000\r3\r0\r0\r", {4464, 3, 0, 0}, {"4464", "3", "0", "0"}},
      {"-70000\r-32769\r256\r511\r", {-4464, 32767, 0, 255}, {"-4464", "32767", "0", "255"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    MemoryTerminal fresh;
    fresh.type(c.keys);
    fresh.type("k\r\r");
    ScriptedClock pauses;
    const ProgramRun result = run_in_memory(timeprobe_program, fresh, pauses);
    const RunParameters& p = tested_run.parameters;
    EXPECT_EQ(p.first_drawing, c.stored.first_drawing);
    EXPECT_EQ(p.last_drawing, c.stored.last_drawing);
    EXPECT_EQ(p.left_shift, c.stored.left_shift);
    EXPECT_EQ(p.right_shift, c.stored.right_shift);
    EXPECT_EQ(file("Inputval.lst"), input_log(c.log[0], c.log[1], c.log[2], c.log[3]));
    EXPECT_EQ(result.status, 0);
  }
}

// A token that is no valid integer is refused at every prompt: the prompt comes again on
// the next row, nothing is stored or logged for it, and the run goes on as if only the
// good lines had been typed.
TEST_F(DialogueTest, ABadNumberIsAskedAgainAtEachPrompt) {
  const ProgramRun result = run("abc\r5\r99999999999\r3\r12abc\r$\r127\r-\r8\rk");
  ASSERT_TRUE(terminal.dialogue_screen.has_value());
  const ScreenModel& screen = *terminal.dialogue_screen;
  // Five refused lines make five rows more than a plain dialogue: four scrolled away.
  const char* const rows[] = {
      "Drawings from (0) ?: 5",
      "Drawing to (65535) ?: 99999999999",
      "Drawing to (65535) ?: 3",
      "Left Shift Factor Number (127) [-] ?: 12abc",
      "Left Shift Factor Number (127) [-] ?: $",
      "Left Shift Factor Number (127) [-] ?: 127",
      "Right Shift Factor Number (127) [+] ?: -",
      "Right Shift Factor Number (127) [+] ?: 8",
      "",
      "Help for shapes:",
  };
  for (int i = 0; i < 10; ++i) EXPECT_EQ(screen_row(screen, i + 1), rows[i]) << "row " << i + 1;
  const RunParameters& p = tested_run.parameters;
  EXPECT_EQ(p.first_drawing, 5);
  EXPECT_EQ(p.last_drawing, 3);
  EXPECT_EQ(p.left_shift, 127);
  EXPECT_EQ(p.right_shift, 8);
  EXPECT_EQ(file("Inputval.lst"), input_log("5", "3", "127", "8"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.report, "");
}

// The log as it stands whenever the program takes a key, so that what a signal or a
// crash at that key would leave can be read back.
class LogAtEveryKey : public MemoryTerminal {
 public:
  int read_byte() override {
    std::ifstream in("Inputval.lst", std::ios::binary);
    logs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return MemoryTerminal::read_byte();
  }
  std::vector<std::string> logs;
};

// Each number's line is in the file once the number is accepted, before the next prompt
// takes a key: a refused word or the next number typed finds it there. The file's bytes
// for the whole dialogue are those of one log written in one go.
TEST_F(DialogueTest, EachLineReachesTheLogWhenItsNumberIsAccepted) {
  LogAtEveryKey keys;
  keys.type("5\rx\r3\r300\r8\rk");
  const ProgramRun result = run_in_memory(timeprobe_program, keys, clock);
  const std::string whole = input_log("5", "3", "44", "8");
  const auto lines = [&whole](int n) {
    std::size_t end = 0;
    for (int i = 0; i < n; ++i) end = whole.find("\r\n", end) + 2;
    return whole.substr(0, end);
  };
  // The keys in the order read: 5 CR, x CR (refused), 3 CR, 3 0 0 CR, 8 CR.
  const std::vector<std::string> expected = {
      lines(0), lines(0), lines(1), lines(1), lines(1), lines(1),
      lines(2), lines(2), lines(2), lines(2), lines(3), lines(3),
  };
  ASSERT_GE(keys.logs.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(keys.logs[i], expected[i]) << "at key " << i;
  EXPECT_EQ(file("Inputval.lst"), whole);
  EXPECT_EQ(result.status, 0);
}

// A word longer than the longest token is refused whole, however it starts, and asked
// again like any bad word; one of exactly 32 bytes is still a number.
TEST_F(DialogueTest, AWordLongerThan32BytesIsRefusedWhole) {
  const std::string long_one = "00000000000000000000000000000001234";  // 35 bytes
  const std::string longest = "00000000000000000000000000000003";      // 32 bytes
  const ProgramRun result = run(long_one + "\r5\r" + longest + "\r0\r0\rk");
  ASSERT_TRUE(terminal.dialogue_screen.has_value());
  const ScreenModel& screen = *terminal.dialogue_screen;
  EXPECT_EQ(screen_row(screen, 4), "Drawings from (0) ?: " + long_one);
  EXPECT_EQ(screen_row(screen, 5), "Drawings from (0) ?: 5");
  EXPECT_EQ(screen_row(screen, 6), "Drawing to (65535) ?: " + longest);
  EXPECT_EQ(screen_row(screen, 7), "Left Shift Factor Number (127) [-] ?: 0");
  const RunParameters& p = tested_run.parameters;
  EXPECT_EQ(p.first_drawing, 5);
  EXPECT_EQ(p.last_drawing, 3);
  EXPECT_EQ(file("Inputval.lst"), input_log("5", "3", "0", "0"));
  EXPECT_EQ(result.status, 0);
}

// The keys after the four numbers: the one that leaves the notice, then two lines. What
// is left unread tells how many closing reads there were, and whether the notice key
// was the first key of the first one.
TEST_F(DialogueTest, LoopAndClosingRules) {
  struct Case {
    const char* bounds;
    const char* notice_key;
    std::size_t passes;
    bool closing_screen;
    const char* unread;
  };
  const Case cases[] = {
      {"5\r0\r", "\r", 0, true, "two\r"}, {"5\r3\r", "\r", 0, false, "one\rtwo\r"},
      {"7\r7\r", "\r", 1, true, "two\r"}, {"-2\r1\r", "\r", 4, true, "two\r"},
      {"0\r0\r", "\r", 1, true, "two\r"}, {"0\r0\r", "k", 1, true, ""},
      {"5\r3\r", "k", 0, false, "two\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bounds) + " key " + c.notice_key);
    MemoryTerminal fresh;
    fresh.type(c.bounds);
    fresh.type("0\r0\r");
    fresh.type(c.notice_key);
    fresh.type("one\rtwo\r");
    ScriptedClock pauses;
    const ProgramRun result = run_in_memory(timeprobe_program, fresh, pauses);
    EXPECT_EQ(pauses.pauses, pauses_of(c.passes));
    EXPECT_EQ(fresh.pending_input(), c.unread);
    if (c.closing_screen) {
      EXPECT_EQ(screen_row(1), "                            End of the process!");
      EXPECT_EQ(screen_row(2),
                "       Press \"ENTER\" key to exit and view your research informations...");
      EXPECT_EQ(screen_attr(29, 1), 0x0F);
      EXPECT_EQ(screen_attr(8, 2), attr_blink | 0x04);
    } else {
      EXPECT_EQ(screen_row(1).rfind("During the exploration...", 0), 0u) << screen_row(1);
      EXPECT_EQ(screen_attr(1, 1), attr_blink | 0x03);
    }
    EXPECT_EQ(result.status, 0);
  }
}

// The legend screen sleeps until its key comes, however long that takes: no wait of the
// whole dialogue asks for a time-out, and the key that ends the screen is the next read's.
TEST_F(DialogueTest, TheLegendScreenWaitsForItsKeyWithoutATimeOut) {
  terminal.type("5\r3\r127\r8\r");
  terminal.pause_input();
  terminal.pause_input();
  const ProgramRun result = run("k");
  ASSERT_TRUE(terminal.dialogue_screen.has_value());
  EXPECT_FALSE(terminal.wait_timeouts().empty());
  for (const int timeout : terminal.wait_timeouts()) EXPECT_EQ(timeout, -1);
  EXPECT_EQ(terminal.pending_input(), "");
  EXPECT_EQ(screen_row(1).rfind("During the exploration...", 0), 0u) << screen_row(1);
  EXPECT_EQ(result.status, 0);
}

TEST_F(DialogueTest, ExistingOutputFilesAreEmptiedAtTheStart) {
  write_file("Inputval.lst", std::string(5000, 'i'));
  for (std::size_t i = 0; i < output_files.size(); ++i)
    write_file(std::string(output_files[i]), std::string(1 + i * 7919, 'x'));
  run("5\r3\r0\r0\rk\r");
  for (std::string_view name : output_files) EXPECT_EQ(file(std::string(name)), "") << name;
  EXPECT_EQ(file("Inputval.lst"), input_log("5", "3", "0", "0"));
}

// Where the run's files cannot be created the program says so before it asks for
// anything: no prompt, no pause, the report of the first file that failed, and that
// code as the status.
TEST_F(DialogueTest, FilesThatCannotBeCreatedAreReportedBeforeTheDialogue) {
  struct Place {
    const char* what;
    void (*prepare)();
    const char* report;
    int status;
  };
  const Place places[] = {
      {"each name a directory",
       [] {
         for (std::string_view name : output_files) std::filesystem::create_directory(name);
       },
       "Runtime error 019 at create_stream(tdatheap.da0).\r\n", 19},
      {"a deleted directory",
       [] {
         std::filesystem::create_directory("gone");
         std::filesystem::current_path("gone");
         std::filesystem::remove("../gone");
       },
       "Runtime error 003 at create_stream(tdatheap.da0).\r\n"
       "tdatheap.da0: No such file or directory\r\n",
       3},
      {"one list file's name taken by a directory",
       [] { std::filesystem::create_directory("RedEvn.lst"); },
       "Runtime error 019 at create_stream(RedEvn.lst).\r\n", 19},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.what);
    const std::filesystem::path own = directory_ / place.what;
    std::filesystem::create_directory(own);
    std::filesystem::current_path(own);
    place.prepare();
    MemoryTerminal fresh;
    fresh.type("7\r8\r9\r9\rk\rone\r");
    ScriptedClock pauses;
    const ProgramRun result = run_in_memory(timeprobe_program, fresh, pauses);
    EXPECT_TRUE(pauses.pauses.empty());
    EXPECT_EQ(fresh.output().find("Drawings"), std::string::npos);
    EXPECT_EQ(result.report, place.report);
    EXPECT_EQ(result.status, place.status);
    std::filesystem::current_path(directory_);
  }
}

// A log that cannot be created is found before the first prompt.
TEST_F(DialogueTest, AnInputLogThatCannotBeCreatedEndsTheRunBeforeThePrompts) {
  std::filesystem::create_directory("Inputval.lst");
  const ProgramRun result = run("7\r8\r9\r9\rk\rone\r");
  EXPECT_EQ(terminal.output().find("Drawings"), std::string::npos);
  EXPECT_TRUE(clock.pauses.empty());
  EXPECT_EQ(result.report, "Runtime error 019 at create_stream(Inputval.lst).\r\n");
  EXPECT_EQ(result.status, 19);
}

}  // namespace
