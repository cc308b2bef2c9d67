// Sampling passes run in-process with a scripted time of day: the event records, the
// marks on the screen, the eight byte files and the progress log, byte for byte, and
// what a failure in the middle of a run does to the files that follow it.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "console/streams/io_error.h"
#include "run_format/model/low_memory.h"
#include "run_format/model/output_files.h"
#include "tests/support/file_size_limit.h"
#include "tests/timeprobe/timeprobe_fixture.h"

namespace {

// The keys of a dialogue with these four answers, the key that leaves the notice, and
// the Enter of the closing screen.
std::string answers(int first, int last, int left, int right) {
  return std::to_string(first) + "\r" + std::to_string(last) + "\r" + std::to_string(left) + "\r" +
         std::to_string(right) + "\r\r\r";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

// Line 5 of every thirteen-line record in a list file.
std::vector<std::string> record_positions(const std::string& text) {
  const std::vector<std::string> lines = lines_of(text);
  EXPECT_EQ(lines.size() % 13, 0u);
  std::vector<std::string> positions;
  for (std::size_t i = 4; i < lines.size(); i += 13) positions.push_back(lines[i]);
  return positions;
}

using PassTest = TimeprobeTest;

TEST_F(PassTest, GreenExampleRecord) {
  // 14:03:09.37 with both shifts 0 sends both cursor moves off the screen, so the mark is
  // drawn where the exploration line ended: column 26 of row 1.
  time_of_day.readings = {{14, 3, 9, 37}};
  const ProgramRun result = run(answers(5, 5, 0, 0));
  EXPECT_EQ(file("GreenEvn.lst"),
            crlf_lines({"...Evnts num: 37...Counter: 5...Difference [+]: 32", "",
                        "...Difference 2 [-]: -32", "", "Coord Where X: 27...Coord Where Y: 1", "",
                        "Model map length: -4", "", "Delay / Speed value: 18379", "",
                        "Place in the argumentum: 9472", "", "Current time values: 143937"}));
  for (const char* other : {"BlackEvn.lst", "BlueEvn.lst", "RedEvn.lst", "WhiteEvn.lst"})
    EXPECT_EQ(file(other), "") << other;
  EXPECT_EQ(result.status, 0);
}

// Both shifts are 8, so each row target is spread_84 alone. Where both moves are off the
// screen the mark lands where the exploration line ended (column 26 of row 1); the
// record names the cell after it.
TEST_F(PassTest, MarkIsDrawnInTheClassColourWhereTheRecordSays) {
  struct Case {
    ClockSample clock;
    uint8_t mark;
    uint8_t attr;
    const char* list;
    int x, y;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, 0xB0, 0x08, "BlackEvn.lst", 27, 1},
      {{0, 0, 0, 99}, 0xB0, 0x08, "BlackEvn.lst", 27, 1},
      {{0, 0, 0, 11}, 0xB1, 0x01, "BlueEvn.lst", 27, 1},
      // Only the second move is on the screen: (22, 6).
      {{0, 0, 0, 12}, 0xB2, 0x04, "RedEvn.lst", 23, 6},
      {{0, 0, 0, 25}, 0xDB, 0x02, "GreenEvn.lst", 27, 1},
      {{0, 0, 0, 50}, 0xDD, 0x0F, "WhiteEvn.lst", 27, 1},
      // Only the first move: (70, 6), the second target (182, 174) ignored.
      {{0, 2, 0, 0}, 0xB0, 0x08, "BlackEvn.lst", 71, 6},
      {{0, 30, 15, 50}, 0xDD, 0x0F, "WhiteEvn.lst", 27, 1},
      // Both moves on the screen, (46, 6) and then (70, 18): the second one wins.
      {{0, 55, 0, 2}, 0xB1, 0x01, "BlueEvn.lst", 71, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list + std::string(" H ") + std::to_string(c.clock.hundredths));
    time_of_day.readings = {c.clock};
    time_of_day.next = 0;
    ScreenModel during{};
    ScriptedClock pauses;
    pauses.on_pause = [this, &during](std::size_t index) {
      if (index == 1) during = console_screen();
    };
    MemoryTerminal fresh;
    fresh.type(answers(0, 0, 8, 8));
    run_in_memory(timeprobe_program, fresh, pauses);
    const std::vector<std::string> lines = lines_of(file(c.list));
    ASSERT_EQ(lines.size(), 13u);
    int x = 0;
    int y = 0;
    ASSERT_EQ(std::sscanf(lines[4].c_str(), "Coord Where X: %d...Coord Where Y: %d", &x, &y), 2);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
    // The record names the cell after the mark; here no mark ends a row.
    EXPECT_EQ(during.column(), x);
    EXPECT_EQ(during.row(), y);
    EXPECT_EQ(during.cell(x - 1, y).ch, c.mark);
    EXPECT_EQ(during.cell(x - 1, y).attr, c.attr);
  }
}

TEST_F(PassTest, HundredthsOneRunsTheBlueActionTwice) {
  time_of_day.readings = {{0, 0, 0, 1}};
  ScreenModel during{};
  clock.on_pause = [this, &during](std::size_t index) {
    if (index == 1) during = console_screen();
  };
  run(answers(-1, -1, 0, 0));
  const std::vector<std::string> lines = lines_of(file("BlueEvn.lst"));
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[0], "...Evnts num: 1...Counter: -1...Difference [+]: 2");
  EXPECT_EQ(lines[4], "Coord Where X: 27...Coord Where Y: 1");
  EXPECT_EQ(lines[13], lines[0]);
  EXPECT_EQ(lines[17], "Coord Where X: 28...Coord Where Y: 1");
  for (int x : {26, 27}) {
    EXPECT_EQ(during.cell(x, 1).ch, 0xB1) << x;
    EXPECT_EQ(during.cell(x, 1).attr, 0x01) << x;
  }
}

// 00:27:00.01 with left shift 8 moves the cursor to column 78 of row 6; its two Blue
// marks fill columns 78 and 79, and the next pass's mark (all targets off the screen)
// fills column 80, after which the cursor is at the start of row 7.
TEST_F(PassTest, MarkInColumnEightyRecordsTheNextRow) {
  time_of_day.readings = {{0, 27, 0, 1}, {0, 0, 0, 0}};
  run(answers(0, 1, 8, 8));
  EXPECT_EQ(record_positions(file("BlueEvn.lst")),
            (std::vector<std::string>{"Coord Where X: 79...Coord Where Y: 6",
                                      "Coord Where X: 80...Coord Where Y: 6"}));
  EXPECT_EQ(record_positions(file("BlackEvn.lst")),
            (std::vector<std::string>{"Coord Where X: 1...Coord Where Y: 7"}));
}

// 00:00:43.27 with right shift 1 moves the cursor to column 78 of row 25; two more
// passes that move nothing fill columns 79 and 80, and the last mark scrolls the screen.
TEST_F(PassTest, MarkAtTheBottomRightScrollsAndStaysOnTheLastRow) {
  time_of_day.readings = {{0, 0, 43, 27}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  ScreenModel last{};
  clock.on_pause = [this, &last](std::size_t index) {
    if (index == 3) last = console_screen();
  };
  run(answers(0, 2, 0, 1));
  EXPECT_EQ(record_positions(file("GreenEvn.lst")),
            (std::vector<std::string>{"Coord Where X: 79...Coord Where Y: 25"}));
  EXPECT_EQ(record_positions(file("BlackEvn.lst")),
            (std::vector<std::string>{"Coord Where X: 80...Coord Where Y: 25",
                                      "Coord Where X: 1...Coord Where Y: 25"}));
  EXPECT_EQ(last.cell(78, 24).ch, 0xDB);
  EXPECT_EQ(last.cell(79, 24).ch, 0xB0);
  EXPECT_EQ(last.cell(80, 24).ch, 0xB0);
  EXPECT_EQ(last.cell(80, 25).ch, ' ');
}

// The run of the low-memory view from `address`.
std::string low_memory_run(uint16_t address) {
  const uint8_t* run = read_low_memory_run(address);
  return run == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(run));
}

TEST_F(PassTest, ByteFilesOfFivePassesFollowEachOther) {
  struct Pass {
    ClockSample clock;
    std::string bytes[8];
  };
  const Pass passes[] = {
      {{0, 0, 0, 0},
       {bytes_of({0, 0, 0, 0}), bytes_of({0xD0, 0xD2, 0xD4, 0xD6}), "", "",
        bytes_of({0xB6, 0xB6, 0xB6, 0xB6}), bytes_of({6, 6, 6, 6}),
        bytes_of({0xD0, 0xD0, 0xD0, 0xD0}), bytes_of({0xB6, 0x06, 0xD0, 0xB6})}},
      {{23, 59, 59, 99},
       {bytes_of({0x17, 0x3B, 0x3B, 0x63}), bytes_of({0xD0, 0xD2, 0xD4, 0xD6}),
        low_memory_run(23) + low_memory_run(59) + low_memory_run(59) + low_memory_run(99),
        bytes_of({0x17, 0x3B, 0x3B, 0x63}), bytes_of({0x2E, 0x4E, 0x4E, 0x8E}),
        bytes_of({0x92, 0x62, 0x62, 0x82}), bytes_of({0xFE, 0x46, 0x46, 0x96}),
        bytes_of({0x2E, 0x62, 0x46, 0x8E})}},
      {{14, 3, 9, 37},
       {bytes_of({14, 3, 9, 37}), bytes_of({0xD0, 0xD2, 0xD4, 0xD6}),
        low_memory_run(14) + low_memory_run(3) + low_memory_run(9) + low_memory_run(37),
        bytes_of({14, 3, 9, 37}), bytes_of({0xA6, 0x8E, 0x3E, 0x1E}),
        bytes_of({0x9E, 0x02, 0xFA, 0x2A}), bytes_of({0xEC, 0xD6, 0xE2, 0x1A}),
        bytes_of({0xA6, 0x02, 0xE2, 0x1E})}},
      {{0, 5, 0, 7},
       {bytes_of({0, 5, 0, 7}), bytes_of({0xD0, 0xD2, 0xD4, 0xD6}),
        low_memory_run(5) + low_memory_run(7), bytes_of({5, 7}), bytes_of({0xB6, 0x1E, 0xB6, 0xAE}),
        bytes_of({0x06, 0xAA, 0x06, 0x52}), bytes_of({0xD0, 0xDA, 0xD0, 0xDE}),
        bytes_of({0xB6, 0xAA, 0xD0, 0xAE})}},
      {{0, 0, 0, 24},
       {bytes_of({0, 0, 0, 24}), bytes_of({0xD0, 0xD2, 0xD4, 0xD6}), low_memory_run(24),
        bytes_of({24}), bytes_of({0xB6, 0xB6, 0xB6, 0x76}), bytes_of({6, 6, 6, 0xE6}),
        bytes_of({0xD0, 0xD0, 0xD0, 0x00}), bytes_of({0xB6, 0x06, 0xD0, 0x76})}},
  };
  time_of_day.readings.clear();
  for (const Pass& p : passes) time_of_day.readings.push_back(p.clock);
  EXPECT_FALSE(low_memory_run(5).empty());
  run(answers(1, 5, 0, 0));
  for (std::size_t f = 0; f < data_file_count; ++f) {
    std::string expected;
    for (const Pass& p : passes) expected += p.bytes[f];
    EXPECT_EQ(file(std::string(output_files[f])), expected) << output_files[f];
  }
}

TEST_F(PassTest, NoPassLeavesTheByteFilesAndTheLogEmpty) {
  run(answers(1, 0, 0, 0));
  for (std::size_t f = 0; f < data_file_count; ++f)
    EXPECT_EQ(file(std::string(output_files[f])), "") << output_files[f];
  EXPECT_EQ(file("bcounter.lst"), "");
}

TEST_F(PassTest, CounterLogBlocks) {
  struct Case {
    int16_t counter;
    uint16_t second, hundredths;
    const char* lines[4];
  };
  const Case cases[] = {
      {-2, 7, 45, {"...-2", "...FFFE", "...   7", "...  2D"}},
      {-1, 59, 99, {"...-1", "...FFFF", "...  3B", "...  63"}},
      {-32768, 0, 0, {"...-32768", "...8000", "...   0", "...   0"}},
      {32767, 0, 10, {"...32767", "...7FFF", "...   0", "...   A"}},
      {4096, 30, 1, {"...4096", "...1000", "...  1E", "...   1"}},
      {10, 16, 24, {"...10", "...   A", "...  10", "...  18"}},
      {0, 0, 0, {"...0", "...   0", "...   0", "...   0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    time_of_day.readings = {{1, 2, c.second, c.hundredths}};
    MemoryTerminal fresh;
    fresh.type(answers(c.counter, c.counter, 0, 0));
    ScriptedClock pauses;
    run_in_memory(timeprobe_program, fresh, pauses);
    EXPECT_EQ(file("bcounter.lst"),
              crlf_lines({std::string("Counter progress value in decimal: ") + c.lines[0],
                          std::string("Counter progress value in hexa: ") + c.lines[1],
                          std::string("Time (Second) progress value in hexa: ") + c.lines[2],
                          std::string("Time (Second 100) progress value in hexa: ") + c.lines[3]}));
  }
}

TEST_F(PassTest, RecordsAtTheEndsOfTheCounterRange) {
  struct Case {
    int16_t counter;
    const char* first_line;
    const char* map;
    const char* delay;
  };
  const Case cases[] = {
      {-32768, "...Evnts num: 0...Counter: -32768...Difference [+]: 32768",
       "Model map length: -32767", "Delay / Speed value: 51152"},
      {32767, "...Evnts num: 0...Counter: 32767...Difference [+]: -32767",
       "Model map length: -32766", "Delay / Speed value: -14383"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    MemoryTerminal fresh;
    fresh.type(answers(c.counter, c.counter, 0, 0));
    ScriptedClock pauses;
    run_in_memory(timeprobe_program, fresh, pauses);
    const std::vector<std::string> lines = lines_of(file("BlackEvn.lst"));
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], c.first_line);
    EXPECT_EQ(lines[2], "...Difference 2 [-]: " + std::to_string(c.counter));
    EXPECT_EQ(lines[6], c.map);
    EXPECT_EQ(lines[8], c.delay);
    EXPECT_EQ(lines[12], "Current time values: 0000");
  }
}

// A byte file removed after the first pass: the second pass writes the files before it
// and then fails to open it (it is not created again). The run ends right there with the
// report; no pause follows, and every file keeps what the passes before wrote, so the
// last counter in the progress log names the last complete pass.
TEST_F(PassTest, ADataFileDeletedMidRunEndsTheRunAtThatFile) {
  time_of_day.readings = {{0, 5, 0, 7}};
  clock.on_pause = [](std::size_t index) {
    if (index == 1) std::filesystem::remove("tdatheap.da3");
  };
  const ProgramRun result = run(answers(1, 3, 0, 0));
  EXPECT_EQ(clock.pauses, pauses_of(1));
  EXPECT_EQ(result.report,
            "Runtime error 002 at append_stream(tdatheap.da3).\r\n"
            "tdatheap.da3: No such file or directory\r\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_FALSE(std::filesystem::exists("tdatheap.da3"));
  const std::string one_pass_da0 = bytes_of({0, 5, 0, 7});
  EXPECT_EQ(file("tdatheap.da0"), one_pass_da0 + one_pass_da0);
  EXPECT_EQ(file("tdatheap.da1").size(), 8u);
  EXPECT_EQ(file("tdatheap.da2"),
            (low_memory_run(5) + low_memory_run(7)) + (low_memory_run(5) + low_memory_run(7)));
  for (const char* after : {"tdatheap.da4", "tdatheap.da5", "tdatheap.da6", "tdatmxdh.dat"})
    EXPECT_EQ(file(after).size(), 4u) << after;
  const std::vector<std::string> log = lines_of(file("bcounter.lst"));
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "Counter progress value in decimal: ...1");
  EXPECT_EQ(lines_of(file("BlueEvn.lst")).size(), 26u);  // list files come before the byte files
}

// A disk that fills: the second pass's record does not fit. The file is cut back to its
// first record, nothing after it is written, the run ends with the report, which says
// the file was cut back, and no pause follows.
TEST_F(PassTest, AFullDiskEndsTheRunWithWholeRecordsOnly) {
  time_of_day.readings = {{14, 3, 9, 37}};  // one Green record per pass
  ProgramRun result{};
  {
    const FileSizeLimit disk(400);  // room for one record, not two
    result = run(answers(1, 3, 0, 0));
  }
  EXPECT_EQ(clock.pauses, pauses_of(1));
  EXPECT_EQ(result.status, io_code::write_failed);
  EXPECT_EQ(result.report.rfind("Runtime error 101 at close_stream(GreenEvn.lst).\r\n", 0), 0u)
      << result.report;
  EXPECT_NE(result.report.find("cut back"), std::string::npos) << result.report;
  EXPECT_EQ(lines_of(file("GreenEvn.lst")).size(), 13u);
  EXPECT_EQ(record_positions(file("GreenEvn.lst")).size(), 1u);
  EXPECT_EQ(lines_of(file("bcounter.lst")).size(), 4u);
  EXPECT_EQ(file("tdatheap.da0"), bytes_of({14, 3, 9, 37}));
}

}  // namespace

// Someone else changes a run file in the pause after the first of three passes: the
// next pass ends the run at that file's step with code 20 (19 for a FIFO put in its
// place), with no pause after it, and the file keeps exactly what the outsider left.
TEST_F(PassTest, AFileChangedFromOutsideEndsTheRunAtItsNextStep) {
  struct Change {
    const char* what;
    const char* name;
    void (*change)(const char* name);
    int code;
  };
  static constexpr Change changes[] = {
      {"appended to", "bcounter.lst",
       [](const char* name) { std::ofstream(name, std::ios::app | std::ios::binary) << "x"; }, 20},
      {"emptied", "tdatheap.da4", [](const char* name) { std::filesystem::resize_file(name, 0); },
       20},
      {"replaced", "GreenEvn.lst",
       [](const char* name) {
         write_file("new", "someone else's\r\n");
         std::filesystem::rename("new", name);
       },
       20},
      {"replaced by a FIFO", "tdatheap.da2",
       [](const char* name) {
         std::filesystem::remove(name);
         ::mkfifo(name, 0600);
       },
       19},
  };
  time_of_day.readings = {{14, 3, 9, 37}};  // one Green record per pass
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path own = directory_ / c.name;
    std::filesystem::create_directory(own.string() + ".run");
    std::filesystem::current_path(own.string() + ".run");
    std::string left;
    DialogueTerminal keys;
    keys.type(answers(1, 3, 0, 0));
    ScriptedClock pauses;
    pauses.on_pause = [&](std::size_t index) {
      if (index != 1) return;
      c.change(c.name);
      if (std::filesystem::is_regular_file(c.name)) left = file(c.name);
    };
    const ProgramRun result = run_in_memory(timeprobe_program, keys, pauses);
    EXPECT_EQ(pauses.pauses, pauses_of(1));
    EXPECT_EQ(result.report, "Runtime error 0" + std::to_string(c.code) + " at append_stream(" +
                                 c.name + ").\r\n");
    EXPECT_EQ(result.status, c.code);
    if (c.code == io_code::not_regular) {
      EXPECT_TRUE(std::filesystem::is_fifo(c.name));
    } else {
      EXPECT_EQ(file(c.name), left);
    }
    // The second pass wrote the files before that step and none after it.
    const bool first_step = std::string_view(c.name) == "GreenEvn.lst";
    EXPECT_EQ(lines_of(file("GreenEvn.lst")).size(), first_step ? 1u : 26u);
    EXPECT_EQ(file("tdatheap.da0").size(), first_step ? 4u : 8u);
    if (std::string_view(c.name) != "bcounter.lst") {
      EXPECT_EQ(lines_of(file("bcounter.lst")).size(), 4u);
    }
    std::filesystem::current_path(directory_);
  }
}
