// A run cut short at any point and resumed must end exactly as the run that was never
// cut: the same fifteen files, byte for byte, the same screen after the last pass and at
// the end, cell for cell, on the same clock readings. The uncut run is made once per
// test; a cut is made from its files, by the order in which a pass appends: its record
// file(s), the eight byte files, the progress log. A cut at byte b of pass k leaves the
// files of pass k - 1 and the first b bytes that pass k appended.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/terminal/break_request.h"
#include "run_format/model/output_files.h"
#include "run_format/run_check.h"
#include "run_format/run_files.h"
#include "tests/support/scratch_directory.h"
#include "tests/viewer/viewer_fixture.h"
#include "timeprobe/resume_point.h"
#include "timeprobe/run_lock.h"
#include "timeprobe/enter_parameters.h"
#include "timeprobe/start_or_resume.h"
#include "timeprobe/start_over_question.h"

namespace {

using Sizes = std::array<uint64_t, output_files.size()>;

struct Resumed {
  bool started = false;
  std::string refusal;
  uint32_t from = 0;  // passes complete when it started
  int status = -1;
  std::vector<ScreenModel> screens;  // at each pause of the resumed run
  ScreenModel ended_with;
};

class ResumeTest : public ViewerRunTest {
 protected:
  static constexpr int first = -3;
  static constexpr int last = 8;  // twelve passes, once through the varied readings

  void SetUp() override {
    ViewerRunTest::SetUp();
    sizes_.push_back({});
    make_run(first, last, [this](std::size_t pause) {
      if (pause > 0) sizes_.push_back(current_sizes());
    });
    ASSERT_EQ(sizes_.size(), static_cast<std::size_t>(last - first + 2));
    for (std::string_view name : output_files) uncut_[std::string(name)] = file(std::string(name));
    uncut_[std::string(input_log_file)] = file(std::string(input_log_file));
    uncut_after_pass_ = screens.back();
    uncut_ended_ = ended_with;
  }

  // The point a resumed run goes on from, and the routine that goes on from it.
  ResumePoint tested_point;
  const ConsoleRoutine resume_program = [this](Console& console) {
    console.start();
    return resume_timeprobe(console, tested_run, tested_point);
  };

  static Sizes current_sizes() {
    Sizes sizes{};
    for (std::size_t f = 0; f < output_files.size(); ++f)
      sizes[f] = std::filesystem::file_size(std::string(output_files[f]));
    return sizes;
  }

  // The files in the order pass `pass` (1-based) appended to them, with how much.
  std::vector<std::pair<std::size_t, uint64_t>> appends_of(std::size_t pass) const {
    std::vector<std::pair<std::size_t, uint64_t>> order;
    auto add = [&](std::size_t f) {
      const uint64_t grew = sizes_[pass][f] - sizes_[pass - 1][f];
      if (grew > 0) order.emplace_back(f, grew);
    };
    for (std::size_t f = first_list_file; f < counter_log_file; ++f) add(f);
    for (std::size_t f = 0; f < data_file_count; ++f) add(f);
    add(counter_log_file);
    return order;
  }

  uint64_t pass_bytes(std::size_t pass) const {
    uint64_t total = 0;
    for (const auto& [f, n] : appends_of(pass)) total += n;
    return total;
  }

  // The folder as the uncut run left it `bytes` into pass `pass`.
  void cut_at(std::size_t pass, uint64_t bytes) {
    Sizes lengths = sizes_[pass - 1];
    for (const auto& [f, n] : appends_of(pass)) {
      const uint64_t taken = std::min(bytes, n);
      lengths[f] += taken;
      bytes -= taken;
    }
    for (std::size_t f = 0; f < output_files.size(); ++f) {
      const std::string name(output_files[f]);
      write_file(name, uncut_.at(name).substr(0, lengths[f]));
    }
    write_file(std::string(input_log_file), uncut_.at(std::string(input_log_file)));
  }

  Resumed resume() {
    Resumed r;
    ResumeSearch search = prepare_resume(".");
    if (!search.point) {
      r.refusal = search.refusal;
      return r;
    }
    r.started = true;
    r.from = search.point->complete;
    tested_point = *search.point;
    time_of_day.next = r.from;  // the reading the uncut run's next pass had
    MemoryTerminal resumed_terminal;
    ScriptedClock resumed_clock;
    resumed_clock.on_pause = [this, &r](std::size_t) { r.screens.push_back(console_screen()); };
    resumed_terminal.type("\r\r");
    r.status = run_in_memory(resume_program, resumed_terminal, resumed_clock).status;
    r.ended_with = console_screen();
    return r;
  }

  void expect_uncut(const Resumed& r, const std::string& where) {
    SCOPED_TRACE(where);
    ASSERT_TRUE(r.started) << r.refusal;
    EXPECT_EQ(r.status, 0);
    for (const auto& [name, bytes] : uncut_) EXPECT_EQ(file(name), bytes) << name;
    ASSERT_FALSE(r.screens.empty());
    expect_same_screen(r.screens.back(), uncut_after_pass_);
    expect_same_screen(r.ended_with, uncut_ended_);
    EXPECT_EQ(r.screens.back().column(), uncut_after_pass_.column());
    EXPECT_EQ(r.screens.back().row(), uncut_after_pass_.row());
    EXPECT_EQ(r.screens.back().attribute(), uncut_after_pass_.attribute());
  }

  std::vector<Sizes> sizes_;  // after pass k (k = 0: before the first)
  std::map<std::string, std::string> uncut_;
  ScreenModel uncut_after_pass_;
  ScreenModel uncut_ended_;
};

TEST_F(ResumeTest, ACutAtEveryByteOfTheLastPassResumesToTheUncutRun) {
  const std::size_t pass = sizes_.size() - 1;
  for (uint64_t b = 0; b < pass_bytes(pass); ++b) {
    cut_at(pass, b);
    const Resumed r = resume();
    expect_uncut(r, "cut " + std::to_string(b) + " bytes into the last pass");
    EXPECT_EQ(r.from, pass - 1);
    if (HasFailure()) return;
  }
}

// Every pass, cut before it, after its records, after each byte file and inside its log.
TEST_F(ResumeTest, ACutBetweenTheStepsOfAnyPassResumesToTheUncutRun) {
  for (std::size_t pass = 1; pass < sizes_.size(); ++pass) {
    std::vector<uint64_t> cuts{0};
    for (const auto& [f, n] : appends_of(pass)) cuts.push_back(cuts.back() + n);
    cuts.back() -= 1;  // the log's last byte missing: the pass is not complete
    for (uint64_t b : cuts) {
      cut_at(pass, b);
      const Resumed r = resume();
      expect_uncut(r, "pass " + std::to_string(pass) + ", " + std::to_string(b) + " bytes");
      EXPECT_EQ(r.from, pass - 1);
      if (HasFailure()) return;
    }
  }
}

// The one reading a resume makes vouches for every clean cut, whatever lies past it, with
// the lengths of the passes before it; it never vouches for a folder that differs before
// the cut, which is then read again for the refusal's first difference.
TEST_F(ResumeTest, OneReadingVouchesForEveryCleanCutAndForNoDamagedOne) {
  for (std::size_t pass = 1; pass < sizes_.size(); ++pass) {
    std::vector<uint64_t> cuts{0};
    for (const auto& [f, n] : appends_of(pass)) cuts.push_back(cuts.back() + n);
    cuts.back() -= 1;
    for (uint64_t b : cuts) {
      SCOPED_TRACE("pass " + std::to_string(pass) + ", " + std::to_string(b) + " bytes");
      cut_at(pass, b);
      const std::optional<CutRun> cut = check_cut_run(RunDirectory("."));
      ASSERT_TRUE(cut.has_value());
      EXPECT_EQ(cut->complete, pass - 1);
      EXPECT_EQ(cut->lengths, sizes_[pass - 1]);
    }
  }
  struct Case {
    const char* what;
    std::string file;
    std::function<void(std::string&)> change;
    bool vouched;
  };
  const Case cases[] = {
      {"bytes past the cut", "tdatheap.da4", [](std::string& t) { t += "\x01\x02"; }, true},
      {"lines past the cut", "BlueEvn.lst", [](std::string& t) { t += "x\r\ny\n"; }, true},
      {"a byte damaged before the cut", "tdatheap.da4",
       [](std::string& t) { t[9] = static_cast<char>(t[9] ^ 0x40); }, false},
      {"a clock byte damaged before the cut", "tdatheap.da0",
       [](std::string& t) { t[5] = static_cast<char>(t[5] + 1); }, false},
      {"a record's line end lost", "BlueEvn.lst", [](std::string& t) { t.erase(t.find('\n'), 1); },
       false},
      {"a log block's line lost", "bcounter.lst",
       [](std::string& t) { t.erase(0, t.find("\r\n") + 2); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cut_at(7, 30);
    std::string text = file(c.file);
    c.change(text);
    write_file(c.file, text);
    const std::optional<CutRun> cut = check_cut_run(RunDirectory("."));
    EXPECT_EQ(cut.has_value(), c.vouched);
    if (cut) {
      EXPECT_EQ(cut->lengths, sizes_[6]);
    }
  }
}

TEST_F(ResumeTest, AResumedRunCutAgainResumesToTheUncutRun) {
  cut_at(3, 17);
  // The first resume is cut in its turn, inside the run's ninth pass: its files then are
  // the uncut run's at that point (the test above shows it), which cut_at makes.
  ASSERT_TRUE(resume().started);
  cut_at(9, 5);
  const Resumed second = resume();
  EXPECT_EQ(second.from, 8u);
  expect_uncut(second, "resumed twice");
}

TEST_F(ResumeTest, TheRunItselfCutAgainInsideAResumedPassResumes) {
  cut_at(4, 0);
  // A break in the resumed run's pause after its third pass: the files are then as the
  // uncut run's after pass 6.
  tested_point = *find_resume_point(".").point;
  time_of_day.next = tested_point.complete;
  MemoryTerminal broken;
  ScriptedClock clock_with_break;
  clock_with_break.on_pause = [&](std::size_t index) {
    if (index == 2) request_break();
  };
  EXPECT_EQ(run_in_memory(resume_program, broken, clock_with_break).status, 255);
  EXPECT_EQ(current_sizes(), sizes_[6]);
  const Resumed r = resume();
  EXPECT_EQ(r.from, 6u);
  expect_uncut(r, "break in a resumed run");
}

TEST_F(ResumeTest, RefusesAFolderItCannotGoOnWithAndChangesNothing) {
  cut_at(7, 30);
  save_run();
  struct Case {
    std::string name;
    std::function<void()> spoil;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"no input log", [] { std::filesystem::remove(std::string(input_log_file)); },
       "no run to resume here: ./Inputval.lst: missing"},
      {"a file missing", [] { std::filesystem::remove("tdatheap.da3"); },
       "no run to resume here: ./tdatheap.da3: missing"},
      {"the dialogue cut",
       [] {
         const std::string log = input_log("-3", "8", "0", "1");
         write_file(std::string(input_log_file), log.substr(0, log.find("\r\n") + 2));
         for (std::string_view name : output_files) write_file(std::string(name), "");
       },
       "the dialogue did not finish: Inputval.lst holds 1 of the four numbers"},
      {"complete", [this] { cut_at(sizes_.size() - 1, pass_bytes(sizes_.size() - 1)); },
       "the run is complete: 12 passes of 12; nothing to resume"},
      {"a byte damaged before the cut",
       [] {
         std::string bytes = file("tdatheap.da4");
         bytes[9] = static_cast<char>(bytes[9] ^ 0x40);
         write_file("tdatheap.da4", bytes);
       },
       "the run's files disagree before its last complete pass: tdatheap.da4:byte offset 9 (from "
       "0): "},
      {"a record lost before the cut",
       [] {
         std::string bytes = file("bcounter.lst");
         write_file("bcounter.lst", bytes.substr(bytes.find("\r\n") + 2));
       },
       "the run's files disagree before its last complete pass: bcounter.lst:1: "},
      // Files that are not the run's alone, each one the cut would come to last or late,
      // so that a check made file by file while cutting would have cut the others first.
      {"a file with another hard link",
       [] { std::filesystem::create_hard_link(std::string(output_files.back()), "snapshot"); },
       "cannot resume this run's files: ./" + std::string(output_files.back()) +
           ": 2 hard links to it; a resume would change the file under its other names too"},
      {"a symbolic link in a file's place",
       [] {
         const std::string name(output_files.back());
         std::filesystem::rename(name, "elsewhere");
         std::filesystem::create_symlink("elsewhere", name);
       },
       "cannot resume this run's files: ./" + std::string(output_files.back()) +
           ": a symbolic link in the run file's place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restore_run();
    c.spoil();
    std::map<std::string, std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(directory_))
      if (entry.is_regular_file()) before[entry.path().filename().string()] = file(entry.path());
    const Resumed r = resume();
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.refusal.rfind(c.reason, 0), 0u) << r.refusal;
    EXPECT_EQ(r.refusal.find('\n'), std::string::npos);
    for (const auto& [name, bytes] : before) EXPECT_EQ(file(name), bytes) << name;
  }
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The folder's files by name, to tell that nothing was changed.
std::map<std::string, std::string> folder_files() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (entry.is_regular_file())
      files[entry.path().filename().string()] = read_file(entry.path());
  return files;
}

// A plain start over a run --resume would go on with asks first, on a keyboard only, and
// only y starts over; every other answer, and the end of input, changes nothing and ends
// with its own status. Nothing else asks: --new, plain input, a folder --resume refuses.
TEST_F(ResumeTest, AStartOverARunCutShortAsksFirst) {
  struct Case {
    const char* name;
    bool cut;       // the folder holds the run cut in pass 7, else the complete run
    bool keyboard;
    bool ask;       // a plain start; false: --new
    const char* keys;
    bool started;   // the dialogue ran
  };
  const Case cases[] = {
      {"y", true, true, true, "y5\r3\r0\r0\rk\r", true},
      {"Y", true, true, true, "Y5\r3\r0\r0\rk\r", true},
      {"n", true, true, true, "n5\r3\r0\r0\rk\r", false},
      {"Enter", true, true, true, "\r5\r3\r0\r0\rk\r", false},
      {"end of input", true, true, true, "", false},
      {"--new", true, true, false, "5\r3\r0\r0\rk\r", true},
      {"plain input", true, false, true, "5\n3\n0\n0\n", true},
      {"a complete run", false, true, true, "5\r3\r0\r0\rk\r", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.cut) {
      cut_at(7, 30);
    } else {
      cut_at(sizes_.size() - 1, pass_bytes(sizes_.size() - 1));
    }
    const std::map<std::string, std::string> before = folder_files();
    MemoryTerminal keys(c.keyboard);
    keys.type(c.keys);
    ScriptedClock pauses;
    const bool ask = c.ask;
    const ProgramRun result = run_in_memory(
        [this, ask](Console& console) {
          console.start();
          return start_new_run(console, tested_run, ask);
        },
        keys, pauses);
    const bool asked = keys.output().find("cut short") != std::string::npos;
    EXPECT_EQ(asked, c.cut && c.keyboard && c.ask);
    if (c.started) {
      EXPECT_EQ(result.status, 0);
      EXPECT_EQ(file("Inputval.lst"), input_log("5", "3", "0", "0"));
      EXPECT_EQ(file("bcounter.lst"), "");
    } else {
      EXPECT_EQ(result.status, 66);
      EXPECT_EQ(folder_files(), before);
      EXPECT_EQ(keys.output().find("Drawings"), std::string::npos);
      EXPECT_EQ(screen_row(1), "This folder holds a run cut short: 6 of its 12 passes done.");
      EXPECT_EQ(screen_row(2),
                "\"timeprobe --resume\" goes on with it; a new run empties its files.");
      EXPECT_EQ(screen_row(3).rfind("Empty them and start a new run? (y/N)", 0), 0u);
      EXPECT_EQ(screen_row(4), "Nothing was changed.");
    }
  }
}

// What --start-or-resume does, by what the folder holds and whether its numbers are the
// ones given (as stored: 65535 is -1). Only a start and a resume change anything, and the
// decision itself changes nothing.
TEST_F(ResumeTest, StartOrResumeDecidesByTheFolderAndItsNumbers) {
  const RunParameters same{first, last, 0, 1};
  struct Case {
    const char* name;
    std::function<void()> make;
    RunParameters given;
    ServiceAction action;
    const char* message;  // the start of the line for standard error
  };
  const auto remove_all = [] {
    for (const auto& entry : std::filesystem::directory_iterator("."))
      std::filesystem::remove_all(entry.path());
  };
  const auto dialogue_cut = [this, remove_all] {
    remove_all();
    for (std::string_view name : output_files) write_file(std::string(name), "");
    const std::string log = uncut_.at(std::string(input_log_file));
    write_file(std::string(input_log_file), log.substr(0, log.find("\r\n") + 2));
  };
  const std::vector<Case> cases = {
      {"an empty folder", remove_all, same, ServiceAction::Start, ""},
      {"another file only",
       [remove_all] {
         remove_all();
         write_file("notes.txt", "x");
       },
       same, ServiceAction::Start, ""},
      {"the dialogue cut, the other files empty", dialogue_cut, same, ServiceAction::Start, ""},
      {"the dialogue cut, a file not empty",
       [dialogue_cut] {
         dialogue_cut();
         write_file("tdatheap.da0", "abcd");
       },
       same, ServiceAction::Refuse,
       "timeprobe: this folder's run is neither resumed nor started over: the dialogue did not "
       "finish"},
      {"cut short, the same numbers", [this] { cut_at(7, 30); }, same, ServiceAction::Resume, ""},
      {"cut short, other numbers", [this] { cut_at(7, 30); }, RunParameters{first, last, 0, 2},
       ServiceAction::Refuse,
       "timeprobe: this folder holds a run from -3 to 8, factors 0 and 1, not from -3 to 8, "
       "factors 0 and 2; nothing changed"},
      {"complete, the same numbers",
       [this] { cut_at(sizes_.size() - 1, pass_bytes(sizes_.size() - 1)); }, same,
       ServiceAction::Nothing, "timeprobe: the run is complete: 12 passes of 12; nothing to resume"},
      {"complete, other numbers",
       [this] { cut_at(sizes_.size() - 1, pass_bytes(sizes_.size() - 1)); },
       RunParameters{first, 9, 0, 1}, ServiceAction::Refuse,
       "timeprobe: this folder holds a run from -3 to 8"},
      {"files that disagree",
       [this] {
         cut_at(7, 30);
         std::string bytes = file("tdatheap.da4");
         bytes[9] = static_cast<char>(bytes[9] ^ 0x40);
         write_file("tdatheap.da4", bytes);
       },
       same, ServiceAction::Refuse,
       "timeprobe: this folder's run is neither resumed nor started over: the run's files "
       "disagree"},
      {"a file missing",
       [this] {
         cut_at(7, 30);
         std::filesystem::remove("tdatheap.da3");
       },
       same, ServiceAction::Refuse,
       "timeprobe: this folder's run is neither resumed nor started over: no run to resume here"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.make();
    const std::map<std::string, std::string> before = folder_files();
    const ServiceDecision d = decide_start_or_resume(".", c.given);
    EXPECT_EQ(d.action, c.action);
    EXPECT_EQ(d.message.rfind(c.message, 0), 0u) << d.message;
    EXPECT_EQ(d.message.find('\n'), std::string::npos);
    if (c.action == ServiceAction::Resume) {
      ASSERT_TRUE(d.found.point.has_value());
      EXPECT_EQ(d.found.point->complete, 6u);
    }
    EXPECT_EQ(folder_files(), before);
  }
  // 65535 is the -1 the log holds.
  remove_all();
  make_run(0, -1);
  EXPECT_EQ(decide_start_or_resume(".", stored_parameters({0, 65535, 0, 1})).action,
            ServiceAction::Nothing);
}

TEST(FolderLockTest, ASecondLockOnTheFolderIsRefusedUntilTheFirstEnds) {
  const ScratchDirectory scratch{"folder_lock"};
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(scratch.path());
  const int holder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  const FolderLockResult busy = lock_run_folder();
  EXPECT_EQ(busy.lock, FolderLock::Busy);
  EXPECT_EQ(busy.message, "timeprobe: another run is going on in this folder");
  ::close(holder);
  EXPECT_EQ(lock_run_folder().lock, FolderLock::Taken);
  EXPECT_EQ(lock_run_folder().lock, FolderLock::Busy);  // the taken lock is held on
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
  std::filesystem::current_path(back);
}

}  // namespace
