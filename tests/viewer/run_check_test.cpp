// The viewer reads back runs that the real timeprobe made in-process: complete, cut
// short by the break key and cut short by a failure. Each is consistent, rebuilt to the
// screen timeprobe showed after its last pass, and each kind of damage to its files is
// reported at the place it was done.
#include <optional>

#include "console/streams/io_error.h"
#include "console/terminal/break_request.h"
#include "run_format/model/count_text.h"
#include "run_format/model/output_files.h"
#include "tests/support/file_size_limit.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/run_report.h"

namespace {

constexpr int first_counter = -3;
constexpr int last_counter = 20;  // 24 passes: the readings twice over
constexpr uint32_t passes = 24;

TEST_F(ViewerRunTest, CompleteRunIsConsistentAndRebuildsTheLastScreen) {
  const ProgramRun result = make_run(first_counter, last_counter);
  ASSERT_EQ(result.status, 0) << result.report;
  ASSERT_EQ(screens.size(), passes + 1);
  CollectingSink sink;
  const CheckResult r = check_run(RunDirectory("."), &sink);
  for (const Difference& d : sink.all) ADD_FAILURE() << d.file << ":" << d.place << ": " << d.text;
  EXPECT_TRUE(r.consistent());
  EXPECT_EQ(r.end, RunEnd::Complete);
  EXPECT_EQ(r.planned, passes);
  EXPECT_EQ(r.complete_passes, passes);
  EXPECT_EQ(r.drawn_passes, passes);
  // Two readings of twelve have hundredths 1.
  EXPECT_EQ(r.records, passes + 4);
  EXPECT_EQ(check_verdict(r), "ok: 24 passes, 28 records");
  // Four readings are Blue, two of them with hundredths 1.
  EXPECT_EQ(r.marks[static_cast<std::size_t>(EventClass::Blue)], 2u * 6);
  expect_same_screen(r.screen, screens.back());
  // The run scrolled: the exploration line has left the screen.
  EXPECT_NE(r.screen.cell(1, 1).ch, 'D');
}

TEST_F(ViewerRunTest, BreakMidRunLeavesAConsistentRunCutBeforeAPass) {
  constexpr std::size_t last_complete = 9;
  const ProgramRun result = make_run(first_counter, last_counter, [](std::size_t index) {
    if (index == last_complete) request_break();
  });
  ASSERT_EQ(result.status, 255);
  const CheckResult r = check();
  EXPECT_TRUE(r.consistent()) << r.first_difference->file << ":" << r.first_difference->text;
  EXPECT_EQ(r.end, RunEnd::BeforePass);
  EXPECT_EQ(r.complete_passes, last_complete);
  EXPECT_EQ(r.drawn_passes, last_complete);
  expect_same_screen(r.screen, screens[last_complete]);
  EXPECT_EQ(run_end_text(r),
            "cut short after pass 9 (counter 5), the last complete pass (the break key, or a "
            "failure at the start of the next)");
}

// A file fails inside a pause: the next pass writes everything before that file and
// nothing after it, and timeprobe ends there with its report.
enum class Failure {
  // The disk fills: a file-size limit a few bytes past the file's end stops the pass's
  // write to it part-way, and the stream cuts the file back to what it held. The limit
  // holds for every file, so each file the pass writes first must end below it: only a
  // file larger than those can fail this way.
  DiskFull,
  // The file is taken away, and the append, which never creates a file, fails at the
  // open. It is put back afterwards with what it held, for the viewer to read.
  FileRemoved,
};

struct FailureCase {
  std::size_t file;
  std::size_t after_pass;
  Failure failure;
  RunEnd end;
  bool clock_on_disk;  // the failing pass's clock reached tdatheap.da0
  friend void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << (c.failure == Failure::DiskFull ? "disk full at " : "removed ") << output_files[c.file]
        << " after pass " << c.after_pass;
  }
};

class FailureMidRunTest : public ViewerRunTest,
                          public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureMidRunTest, LeavesAConsistentRunCutAtTheFailingFile) {
  const FailureCase c = GetParam();
  const std::string name(output_files[c.file]);
  std::string kept;
  std::optional<FileSizeLimit> disk;
  const ProgramRun result = make_run(first_counter, last_counter, [&](std::size_t index) {
    if (index != c.after_pass) return;
    kept = file(name);
    if (c.failure == Failure::DiskFull)
      disk.emplace(kept.size() + 10);
    else
      std::filesystem::remove(name);
  });
  disk.reset();
  ASSERT_FALSE(kept.empty()) << "the hook did not run, or the file was empty";
  if (c.failure == Failure::DiskFull) {
    EXPECT_EQ(result.status, io_code::write_failed) << result.report;
    EXPECT_EQ(result.report.rfind("Runtime error 101 at close_stream(" + name + ").\r\n", 0), 0u)
        << result.report;
    EXPECT_NE(result.report.find("cut back"), std::string::npos) << result.report;
    // Ten bytes of the pass's step got through before the limit; none of them stays.
    EXPECT_EQ(file(name), kept);
  } else {
    EXPECT_EQ(result.status, io_code::file_not_found) << result.report;
    EXPECT_EQ(result.report, "Runtime error 002 at append_stream(" + name + ").\r\n" + name +
                                 ": No such file or directory\r\n");
    EXPECT_FALSE(std::filesystem::exists(name));
    write_file(name, kept);
  }
  const CheckResult r = check();
  EXPECT_TRUE(r.consistent()) << r.first_difference->file << ":" << r.first_difference->place
                              << ": " << r.first_difference->text;
  EXPECT_EQ(r.complete_passes, c.after_pass);
  EXPECT_EQ(r.end, c.end);
  if (c.end == RunEnd::InsidePass) {
    EXPECT_EQ(r.stopped_in, name);
  }
  if (!c.clock_on_disk) {
    // Nothing tells where the failing pass's mark went: the screen is the one after
    // the last complete pass.
    EXPECT_EQ(r.drawn_passes, c.after_pass);
    expect_same_screen(r.screen, screens.back());
    return;
  }
  // The failing pass had drawn its marks when its file failed: the rebuilt screen is the
  // one timeprobe ended with.
  EXPECT_EQ(r.drawn_passes, c.after_pass + 1);
  expect_same_screen(r.screen, ended_with);
}

// Pass 5 reads 00:55:00.02 (Blue), pass 6 14:03:09.37 (Green), pass 7 23:59:59.99
// (Black). A failing record is the first thing its pass writes, so from the files alone
// that run was cut before the pass; a failing clock file leaves a record whose pass has
// no clock on disk. A byte file is smaller than the record its pass writes first, so a
// full disk would stop that record instead: byte files are taken away.
INSTANTIATE_TEST_SUITE_P(
    Files, FailureMidRunTest,
    ::testing::Values(FailureCase{counter_log_file, 6, Failure::DiskFull, RunEnd::InsidePass, true},
                      FailureCase{3, 4, Failure::FileRemoved, RunEnd::InsidePass, true},
                      FailureCase{first_list_file + 3, 5, Failure::DiskFull, RunEnd::BeforePass,
                                  false},
                      FailureCase{0, 4, Failure::FileRemoved, RunEnd::InsidePass, false}));

// A dialogue that failed while writing the input log leaves it short and every other
// file empty: a run of no pass, and nothing drawn but the cleared screen.
TEST_F(ViewerRunTest, ShortInputLogIsARunThatRecordedNoPass) {
  for (std::string_view name : output_files) write_file(std::string(name), "");
  write_file("Inputval.lst",
             "Current Drawings From (0) ?: 1\r\nCurrent Drawings To (65535) ?: 9\r\n");
  const CheckResult r = check();
  EXPECT_TRUE(r.consistent());
  EXPECT_EQ(r.end, RunEnd::DialogueFailed);
  EXPECT_EQ(r.complete_passes, 0u);
  EXPECT_EQ(r.screen.cell(1, 1), (Cell{' ', 0x07}));
  EXPECT_EQ(run_end_text(r), "no pass recorded: the dialogue did not finish");
}

// The offset where line `number` (1-based) starts.
std::size_t line_start(const std::string& text, int number) {
  std::size_t at = 0;
  for (int n = 1; n < number; ++n) at = text.find('\n', at) + 1;
  return at;
}

// Every count in a message goes through one helper; a count of 1 takes the singular.
TEST(CountTexts, OneTakesTheSingularEveryOtherCountThePlural) {
  auto result = [](uint32_t done, uint64_t records, uint64_t differences) {
    CheckResult r;
    r.complete_passes = done;
    r.records = records;
    r.differences = differences;
    return r;
  };
  auto in_progress = [](uint32_t planned) {
    CheckResult r;
    r.end = RunEnd::InProgress;
    r.planned = planned;
    return r;
  };
  const std::pair<std::string, std::string> cases[] = {
      {count_text(0, "pass", "passes"), "0 passes"},
      {count_text(1, "pass", "passes"), "1 pass"},
      {count_text(2, "pass", "passes"), "2 passes"},
      {check_verdict(result(1, 1, 0)), "ok: 1 pass, 1 record"},
      {check_verdict(result(2, 3, 0)), "ok: 2 passes, 3 records"},
      {check_verdict(result(1, 1, 1)), "1 difference"},
      {check_verdict(result(1, 1, 2)), "2 differences"},
      {run_end_text(in_progress(1)), "in progress: 0 of 1 pass done"},
      {run_end_text(in_progress(2)), "in progress: 0 of 2 passes done"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text, expected);
}

TEST_F(ViewerRunTest, EachDamageIsReportedWhereItWasDone) {
  ASSERT_EQ(make_run(first_counter, last_counter).status, 0);
  save_run();

  struct Case {
    const char* what;
    std::string file;
    std::function<void(std::string&)> damage;
    std::string place;     // of the first difference
    std::string text_has;  // a piece of its text
    std::size_t at_most;   // differences in all
  };
  const std::vector<Case> cases = {
      {"a byte changed in a fixed byte file", "tdatheap.da4",
       [](std::string& t) { t[13] = static_cast<char>(t[13] ^ 0x40); }, "byte offset 13 (from 0)",
       "expected", 1},
      {"a byte changed in the low-memory file", "tdatheap.da2",
       [](std::string& t) { t[13] = static_cast<char>(t[13] ^ 0x40); }, "byte offset 13 (from 0)",
       "expected", 1},
      {"a byte changed where zero fields are left out", "tdatheap.da3",
       [](std::string& t) { t[13] = static_cast<char>(t[13] ^ 0x40); }, "byte offset 13 (from 0)",
       "expected", 1},
      {"a byte changed in the file that holds the clock spread", "tdatheap.da6",
       [](std::string& t) { t[13] = static_cast<char>(t[13] ^ 0x40); }, "byte offset 13 (from 0)",
       "expected", 1},
      {"a byte changed in the clock file", "tdatheap.da0",
       [](std::string& t) { t[11] = static_cast<char>(t[11] + 1); }, "byte offset 11 (from 0)",
       "(pass 3, counter -1)", 1},
      {"a record removed", "BlackEvn.lst",
       [](std::string& t) { t.erase(line_start(t, 14), line_start(t, 27) - line_start(t, 14)); },
       "14", "is missing", 1},
      {"a line end lost", "bcounter.lst", [](std::string& t) { t.erase(line_start(t, 7) - 2, 2); },
       "6", "expected", 2},
      {"a line's CR lost", "WhiteEvn.lst", [](std::string& t) { t.erase(line_start(t, 5) - 2, 1); },
       "4", "LF without CR", 1},
      {"a file truncated", "tdatheap.da5", [](std::string& t) { t.resize(16); },
       "byte offset 16 (from 0)", "found the end of the file", 1},
      {"a pass missing from the log", "bcounter.lst",
       [](std::string& t) { t.erase(line_start(t, 9), line_start(t, 13) - line_start(t, 9)); }, "9",
       "pass 3 (counter -1) is missing", 1},
      {"a record cut in the middle at the end", "GreenEvn.lst",
       [](std::string& t) { t.resize(t.size() - 30); }, "", "", 1},
      {"bytes after the last pass", "tdatheap.da3", [](std::string& t) { t += "xyz"; },
       "byte offset 56 (from 0)", "found 3 bytes after the last pass", 1},
      {"a whole pass more in the clock file", "tdatheap.da0",
       [](std::string& t) { t += t.substr(0, 4); }, "byte offset 96 (from 0)",
       "found 4 bytes after the last pass", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore_run();
    std::string text = file(c.file);
    c.damage(text);
    write_file(c.file, text);
    CollectingSink sink;
    const CheckResult r = check_run(RunDirectory("."), &sink);
    ASSERT_FALSE(sink.all.empty());
    EXPECT_EQ(r.differences, sink.all.size());
    const Difference& first = sink.all.front();
    EXPECT_EQ(first.file, c.file) << first.place << ": " << first.text;
    if (!c.place.empty()) {
      EXPECT_EQ(first.place, c.place) << first.text;
    }
    EXPECT_NE(first.text.find(c.text_has), std::string::npos) << first.text;
    EXPECT_LE(sink.all.size(), c.at_most)
        << sink.all.back().file << ":" << sink.all.back().place << ": " << sink.all.back().text;
  }
}

// A logged number in a form the dialogue never writes is read for its value and is a
// difference at its line.
TEST_F(ViewerRunTest, InputLogNumbersInAnotherFormAreDifferences) {
  ASSERT_EQ(make_run(first_counter, last_counter).status, 0);
  save_run();
  struct Case {
    const char* what;
    std::string from;
    std::string to;
    std::string place;
  };
  const Case cases[] = {
      {"a leading zero", "?: -3\r", "?: -03\r", "1"},
      {"a plus sign", "?: 20\r", "?: +20\r", "2"},
      {"-0", "[-] ?: 0\r", "[-] ?: -0\r", "3"},
      {"zeros alone", "[-] ?: 0\r", "[-] ?: 00\r", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restore_run();
    std::string log = file("Inputval.lst");
    ASSERT_NE(log.find(c.from), std::string::npos);
    write_file("Inputval.lst", log.replace(log.find(c.from), c.from.size(), c.to));
    CollectingSink sink;
    const CheckResult r = check_run(RunDirectory("."), &sink);
    ASSERT_EQ(sink.all.size(), 1u);
    EXPECT_EQ(sink.all[0].file, "Inputval.lst");
    EXPECT_EQ(sink.all[0].place, c.place);
    EXPECT_EQ(r.planned, passes);
  }
}

}  // namespace
