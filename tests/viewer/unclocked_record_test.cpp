// A pass whose clock never reached the byte files (the run failed at the clock file)
// leaves records that only their own numbers tell about. Every field of such a record is
// still checked: what its counter and hundredths fix, the ranges of the rest, the list
// file its hundredths choose and how many records that pass makes.
#include <algorithm>
#include <functional>
#include <string>

#include "run_format/model/counter_log_text.h"
#include "run_format/model/output_files.h"
#include "run_format/run_texts.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/run_report.h"

namespace {

constexpr int first_counter = -3;

// The offset just past `lines` line ends from `start`.
std::size_t line_start_after(const std::string& text, std::size_t start, int lines) {
  for (int n = 0; n < lines; ++n) start = text.find('\n', start) + 1;
  return start;
}

constexpr int last_counter = 20;

class UnclockedRecordTest : public ViewerRunTest {
 protected:
  // A run whose clock file is taken away in pause `after_pass`: the next pass writes its
  // records and fails at the clock file, which is then put back as it was.
  void make_unclocked_run(std::size_t after_pass) {
    const std::string clock_file(output_files[0]);
    std::string kept;
    const ProgramRun result = make_run(first_counter, last_counter, [&](std::size_t index) {
      if (index != after_pass) return;
      kept = file(clock_file);
      std::filesystem::remove(clock_file);
    });
    ASSERT_NE(result.status, 0);
    write_file(clock_file, kept);
  }

  // The line number of the first line of the record of `counter` in `list`.
  static int record_line(const std::string& list, int counter) {
    const std::string text = file(list);
    const std::size_t at = text.find("...Counter: " + std::to_string(counter) + "...");
    EXPECT_NE(at, std::string::npos);
    return 1 + static_cast<int>(
                   std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  }

  static std::vector<Difference> differences() {
    CollectingSink sink;
    check_run(RunDirectory("."), &sink);
    return sink.all;
  }
};

// Pass 5 (counter 1) reads 00:55:00.02, one Blue record:
//   ...Evnts num: 2...Counter: 1...Difference [+]: 1
//   ...Difference 2 [-]: -1
//   Coord Where X: ..  ...Coord Where Y: ..
//   Model map length: 0
//   Delay / Speed value: 18383
//   Place in the argumentum: 512
//   Current time values: 05502
constexpr std::size_t failing_after = 4;
constexpr int failing_counter = 1;
const std::string blue = "BlueEvn.lst";

TEST_F(UnclockedRecordTest, TheRecordAsWrittenIsConsistent) {
  make_unclocked_run(failing_after);
  CollectingSink sink;
  const CheckResult r = check_run(RunDirectory("."), &sink);
  for (const Difference& d : sink.all) ADD_FAILURE() << d.file << ":" << d.place << ": " << d.text;
  EXPECT_EQ(r.end, RunEnd::InsidePass);
  EXPECT_EQ(r.complete_passes, failing_after);
}

// Each field changed alone, in the record's line where it stands (0-based in the record).
TEST_F(UnclockedRecordTest, EachFieldChangedAloneIsADifferenceAtItsLine) {
  make_unclocked_run(failing_after);
  save_run();
  struct Case {
    const char* what;
    int line;
    std::string from;
    std::string to;
  };
  const Case cases[] = {
      {"hundredths", 0, "num: 2.", "num: 3."},
      {"hundredths with a leading zero", 0, "num: 2.", "num: 02."},
      {"counter with a leading zero", 0, "Counter: 1.", "Counter: 01."},
      {"difference plus", 0, "[+]: 1", "[+]: 2"},
      {"difference minus", 2, "[-]: -1", "[-]: 1"},
      {"column out of range", 4, "X: ", "X: 9"},
      {"column with a plus sign", 4, "X: ", "X: +"},
      {"column with a leading zero", 4, "X: ", "X: 0"},
      {"row out of range", 4, "Y: ", "Y: 9"},
      {"row as -0", 4, "Y: ", "Y: -0"},
      {"model map length", 6, "length: 0", "length: 1"},
      {"model map length as -0", 6, "length: 0", "length: -0"},
      {"delay", 8, "value: 18383", "value: 1"},
      {"place", 10, "argumentum: 512", "argumentum: 513"},
      {"hour out of range", 12, "values: 0", "values: 99"},
      {"minute out of range", 12, "values: 055", "values: 099"},
      {"time not ending in the hundredths", 12, "05502", "05503"},
      {"a caption", 8, "Delay /", "Delay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore_run();
    const int first = record_line(blue, failing_counter);
    std::string text = file(blue);
    const std::size_t record = text.find("...Counter: " + std::to_string(failing_counter) + ".");
    const std::size_t at = text.find(c.from, text.rfind('\n', record) + 1);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    write_file(blue, text);
    const std::vector<Difference> found = differences();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].file, blue);
    EXPECT_EQ(found[0].place, std::to_string(first + c.line)) << found[0].text;
  }
}

TEST_F(UnclockedRecordTest, MadeUpRecordsAreDifferences) {
  make_unclocked_run(failing_after);
  save_run();
  auto record_of = [](const std::string& list) {
    const std::string text = file(list);
    const std::size_t start = text.rfind('\n', text.find("...Counter: 1.")) + 1;
    return text.substr(start, line_start_after(text, start, 13) - start);
  };
  // Coord Where X: 999 and a delay of 1.
  {
    std::string text = file(blue);
    const std::string record = record_of(blue);
    std::string made_up = record;
    made_up.replace(made_up.find("X: ") + 3,
                    made_up.find("...Coord Where Y") - made_up.find("X: ") - 3, "999");
    made_up.replace(made_up.find("value: ") + 7, 5, "1");
    text.replace(text.find(record), record.size(), made_up);
    write_file(blue, text);
    const std::vector<Difference> found = differences();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].place, std::to_string(record_line(blue, failing_counter) + 4));
    EXPECT_NE(found[0].text.find("<1-80>"), std::string::npos) << found[0].text;
  }
  // A copy in every other list file: each belongs in BlueEvn.lst.
  restore_run();
  const std::string record = record_of(blue);
  for (std::size_t f = first_list_file; f < counter_log_file; ++f) {
    const std::string list(output_files[f]);
    if (list != blue) write_file(list, file(list) + record);
  }
  std::vector<Difference> found = differences();
  ASSERT_EQ(found.size(), 4u);
  for (const Difference& d : found) {
    EXPECT_NE(d.file, blue);
    EXPECT_NE(d.text.find("which belongs in BlueEvn.lst"), std::string::npos) << d.text;
  }
  // A second copy in its own file: hundredths 2 make one record.
  restore_run();
  write_file(blue, file(blue) + record);
  found = differences();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].file, blue);
  EXPECT_NE(found[0].text.find("which makes 1 record"), std::string::npos) << found[0].text;
}

// A log block for that pass, appended by hand: only its own fields are its differences
// (the byte files it shows the pass was meant to reach are others').
TEST_F(UnclockedRecordTest, ALogBlockOfThePassIsCheckedFieldByField) {
  make_unclocked_run(failing_after);
  save_run();
  StringSink made;
  format_counter_log(failing_counter, ClockSample{0, 55, 0, 2}, made);
  const std::string block(made.view());
  struct Case {
    const char* what;
    int line;  // in the block, from 0, where the change is; -1: none
    std::string from;
    std::string to;
  };
  const Case cases[] = {
      {"as the pass writes it", -1, "", ""},
      {"the counter with a leading zero", 0, "...1", "...01"},
      {"the hexadecimal counter", 1, "   1", "   2"},
      {"a second past 59", 2, "   0", "  3C"},
      {"other hundredths than the record's", 3, "   2", "   3"},
  };
  const std::string log = file("bcounter.lst");
  const int first = 1 + static_cast<int>(std::count(log.begin(), log.end(), '\n'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore_run();
    std::string appended = block;
    if (c.line >= 0) {
      const std::size_t at = appended.find(c.from, line_start_after(appended, 0, c.line));
      appended.replace(at, c.from.size(), c.to);
    }
    write_file("bcounter.lst", log + appended);
    std::vector<Difference> in_log;
    for (const Difference& d : differences())
      if (d.file == "bcounter.lst") in_log.push_back(d);
    if (c.line < 0) {
      EXPECT_TRUE(in_log.empty()) << in_log.front().place << ": " << in_log.front().text;
      continue;
    }
    ASSERT_EQ(in_log.size(), 1u);
    EXPECT_EQ(in_log[0].place, std::to_string(first + c.line)) << in_log[0].text;
  }
}

// Pass 4 (counter 0) reads 00:00:00.01: two Blue records, and a third is one too many.
TEST_F(UnclockedRecordTest, HundredthsOneMakesTwoRecordsAndNoMore) {
  make_unclocked_run(3);
  EXPECT_TRUE(differences().empty());
  const std::string text = file(blue);
  const std::size_t start = text.rfind('\n', text.find("...Counter: 0.")) + 1;
  write_file(blue, text + text.substr(start, line_start_after(text, start, 13) - start));
  const std::vector<Difference> found = differences();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_NE(found[0].text.find("record 3 of pass 4 (counter 0) with hundredths 1, which makes 2"),
            std::string::npos)
      << found[0].text;
}

}  // namespace
