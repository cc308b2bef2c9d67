// Live runs. The lock test reads /proc/locks as the kernel prints it; the follower and the
// live check read runs made pass by pass by the real timeprobe in-process while this
// process holds the folder's lock as timeprobe will: the follower's screen is timeprobe's
// after every pass, a pass caught half written is neither drawn nor a difference, and the
// end of the run is noticed once the lock is free. In a pseudo terminal the real
// `timeprobe-view --follow` follows a folder this test writes pass by pass under a lock a
// child process holds, to the end notice, the summary and the keys that end it.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <array>
#include <atomic>
#include <fstream>
#include <optional>
#include <thread>

#include "console/terminal/tty_terminal.h"
#include "run_format/live_run.h"
#include "run_format/model/input_log_text.h"
#include "run_format/model/output_files.h"
#include "tests/support/pty_harness.h"
#include "tests/support/run_file_sizes.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_mode.h"
#include "tests/viewer/folder_lock.h"
#include "tests/viewer/recorded_run.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/run_follower.h"
#include "viewer/run_report.h"

namespace {

constexpr int first_counter = -3;
constexpr int last_counter = 20;  // 24 passes
constexpr uint32_t passes = 24;

TEST(ProcLocks, FindsTheFolderWriteFlockOnly) {
  const FolderId folder{0xfe, 0x00, 10954305};
  struct Case {
    const char* text;
    std::optional<pid_t> holder;
  };
  const Case cases[] = {
      {"1: FLOCK  ADVISORY  WRITE 19930 fe:00:10954305 0 EOF\n", 19930},
      // Among other locks, also on other files of the same device and other devices.
      {"1: POSIX  ADVISORY  WRITE 812 fe:00:10954305 0 EOF\n"
       "2: FLOCK  ADVISORY  READ 813 fe:00:10954305 0 EOF\n"
       "3: FLOCK  ADVISORY  WRITE 814 fe:00:10954306 0 EOF\n"
       "4: FLOCK  ADVISORY  WRITE 815 fe:01:10954305 0 EOF\n"
       "5: FLOCK  ADVISORY  WRITE 816 fd:00:10954305 0 EOF\n"
       "6: FLOCK  ADVISORY  WRITE 817 fe:00:10954305 0 EOF\n",
       817},
      // A waiter is listed under the holder with "->"; it holds nothing.
      {"1: FLOCK  ADVISORY  WRITE 900 fe:00:1 0 EOF\n"
       "1: -> FLOCK  ADVISORY  WRITE 901 fe:00:10954305 0 EOF\n",
       std::nullopt},
      // A holder in another pid namespace shows no pid of ours.
      {"7: FLOCK  ADVISORY  WRITE -1 fe:00:10954305 0 EOF", 0},
      {"1: OFDLCK ADVISORY  WRITE -1 fe:00:10954305 0 EOF\n", std::nullopt},
      {"1: LEASE  ACTIVE    WRITE 55 fe:00:10954305 0 EOF\n", std::nullopt},
      {"1: FLOCK  ADVISORY  WRITE 56 <none>:0 0 EOF\n", std::nullopt},
      {"1: FLOCK  ADVISORY  WRITE 57 fe:00:109543050 0 EOF\n", std::nullopt},
      {"1: FLOCK  ADVISORY  WRITE 58 fe:00:10954305x 0 EOF\n", std::nullopt},
      {"1: FLOCK  ADVISORY\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(flock_writer(c.text, folder), c.holder) << c.text;
  // Minors above 255 and majors of three hex digits, as large device numbers print.
  EXPECT_EQ(flock_writer("1: FLOCK  ADVISORY  WRITE 3 103:1a5:77 0 EOF\n", {0x103, 0x1a5, 77}), 3);
}

TEST(ProcLocks, SeesTheLockOfThisProcessAndOfAChildWithoutTakingIt) {
  ScratchDirectory dir("live");
  const std::string path = dir.path().string();
  EXPECT_EQ(run_lock_holder(path), std::nullopt);
  {
    FolderLock lock(path);
    EXPECT_EQ(run_lock_holder(path), ::getpid());
    // Looking took nothing: the lock is still this process's alone.
    EXPECT_EQ(lock_folder(path), -1);
  }
  EXPECT_EQ(run_lock_holder(path), std::nullopt);
  ChildFolderLock child(path);
  EXPECT_EQ(run_lock_holder(path), child.pid());
  child.release();
  EXPECT_EQ(run_lock_holder(path), std::nullopt);
  EXPECT_EQ(run_lock_holder((dir.path() / "none").string()), std::nullopt);
}

TEST(LiveRunText, NamesThePassesDoneOfThosePlanned) {
  struct Case {
    uint32_t done;
    uint32_t planned;
    const char* text;
  };
  for (const Case& c : {Case{0, 0, "in progress: the run's dialogue has not ended"},
                        Case{0, 1, "in progress: 0 of 1 pass done"},
                        Case{1, 24, "in progress: 1 of 24 passes done"},
                        Case{23, 24, "in progress: 23 of 24 passes done"}}) {
    CheckResult r;
    r.end = RunEnd::InProgress;
    r.complete_passes = c.done;
    r.planned = c.planned;
    EXPECT_EQ(run_end_text(r), c.text);
  }
}

using FollowTest = RecordedRunTest;

TEST_F(FollowTest, FollowerShowsTimeprobesScreenAfterEveryPassAndTheEnd) {
  FolderLock lock(directory_.string());
  const auto no_line = [](uint32_t, const RebuiltPass&) {};
  // Started before timeprobe: the folder is still empty.
  RunFollower early(".");
  early.look();
  EXPECT_TRUE(early.live());
  EXPECT_EQ(run_end_text(early.result()), "in progress: the run's dialogue has not ended");
  ScreenModel early_screen;
  // Started after some passes.
  constexpr std::size_t late_start = 5;
  std::optional<RunFollower> late;
  ScreenModel late_screen;
  uint32_t late_lines = 0;
  make_recorded_run(first_counter, last_counter, [&](std::size_t pause) {
    early.look();
    early.draw(early_screen, no_line);
    EXPECT_TRUE(early.live());
    EXPECT_EQ(early.drawn(), pause);
    EXPECT_EQ(early.result().complete_passes, pause);
    expect_same_screen(early_screen, console_screen());
    if (pause == late_start) late.emplace(".");
    if (!late) return;
    late->look();
    const uint32_t before = late_lines;
    late->draw(late_screen, [&](uint32_t index, const RebuiltPass& pass) {
      EXPECT_EQ(index, late_lines++);
      EXPECT_EQ(pass.counter, first_counter + static_cast<int>(index));
    });
    EXPECT_EQ(late_lines - before, pause == late_start ? late_start : 1u);
    expect_same_screen(late_screen, console_screen());
  });
  // Every pass is written and the lock still held: live, and complete.
  early.look();
  EXPECT_TRUE(early.live());
  EXPECT_EQ(early.result().end, RunEnd::Complete);
  lock.release();
  early.look();
  EXPECT_FALSE(early.live());
  EXPECT_TRUE(early.result().consistent());
  EXPECT_EQ(early.result().end, RunEnd::Complete);
  early.draw(early_screen, no_line);
  EXPECT_EQ(early.drawn(), passes);
  expect_same_screen(early_screen, screens.back());
}

// A live run caught inside pass `inside`: each file before `file` in the order the pass
// writes them holds the pass, `file` holds `share` of what the pass adds to it, and the
// rest end with the pass before.
struct CutCase {
  const char* name;
  std::size_t file;  // first_list_file: the list file the pass writes its record to
  double share;
  // What --check says of the same files once the lock is free. A record of a pass whose
  // clock never reached the disk cannot be compared, so a cut one is not a difference.
  std::optional<int> status_once_ended;
};

class LiveCutTest : public FollowTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(LiveCutTest, HalfWrittenPassIsInProgressNotADifference) {
  const CutCase& c = GetParam();
  constexpr uint32_t done = 4;
  make_recorded_run(first_counter, last_counter);
  const FileSizes& before = sizes[done];
  const FileSizes& after = sizes[done + 1];
  std::size_t cut = c.file;
  if (cut == first_list_file)
    while (cut < counter_log_file && before[cut] == after[cut]) ++cut;
  ASSERT_LT(before[cut], after[cut]) << "the pass adds nothing to " << output_files[cut];
  for (std::size_t f = 0; f < output_files.size(); ++f) {
    uint64_t size = write_rank(f) < write_rank(cut) ? after[f] : before[f];
    if (f == cut)
      size += static_cast<uint64_t>(c.share * static_cast<double>(after[f] - before[f]));
    std::filesystem::resize_file(output_files[f], size);
  }
  {
    FolderLock lock(directory_.string());
    const ModeRun check = run_mode({ViewMode::Check, ".", "", 0, {}});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out, "ok: 4 passes, 5 records\nin progress: 4 of 24 passes done\n");
    const ModeRun summary = run_mode({ViewMode::Summary, ".", "", 0, {}});
    EXPECT_EQ(summary.status, 0) << summary.out;
    EXPECT_NE(
        summary.out.find("  Passes done: 4 of 24 planned\n  in progress: 4 of 24 passes done\n"),
        std::string::npos)
        << summary.out;
    RunFollower follower(".");
    follower.look();
    ScreenModel screen;
    follower.draw(screen, [](uint32_t, const RebuiltPass&) {});
    EXPECT_EQ(follower.drawn(), done);
    expect_same_screen(screen, screens[done]);
    const ModeRun svg = run_mode({ViewMode::Svg, ".", "-", 0, {}});
    EXPECT_EQ(svg.status, 0);
    EXPECT_EQ(svg.err,
              "timeprobe-view: .: in progress: 4 of 24 passes done: the passes done so far only\n");
  }
  if (!c.status_once_ended) return;
  const ModeRun ended = run_mode({ViewMode::Check, ".", "", 0, {}});
  EXPECT_EQ(ended.status, *c.status_once_ended) << ended.out;
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, LiveCutTest,
    ::testing::Values(CutCase{"PartOfARecord", first_list_file, 0.3, std::nullopt},
                      CutCase{"RecordsOnly", first_data_file, 0.0, 0},
                      CutCase{"HalfOfLowMemory", 2, 0.5, 1},
                      CutCase{"AllButTheLogBlock", counter_log_file, 0.0, 0},
                      CutCase{"HalfTheLogBlock", counter_log_file, 0.5, 1}),
    [](const ::testing::TestParamInfo<CutCase>& cut) { return std::string(cut.param.name); });

TEST_F(FollowTest, LiveRunBeforeItsFirstPass) {
  FolderLock lock(directory_.string());
  const ModeRun dialogue = run_mode({ViewMode::Check, ".", "", 0, {}});
  EXPECT_EQ(dialogue.status, 0);
  EXPECT_EQ(dialogue.out,
            "ok: 0 passes, 0 records\nin progress: the run's dialogue has not ended\n");
  const ModeRun csv = run_mode({ViewMode::Csv, ".", "-", 0, {}});
  EXPECT_EQ(csv.status, 2);
  EXPECT_EQ(csv.err,
            "timeprobe-view: .: in progress: the run's dialogue has not ended: nothing to show "
            "yet\n");
}

// A start empties the old run's files one by one under its lock: a look in between finds
// files that cannot be one run. The lock held, that is a run starting, twice 100 ms
// apart, never a difference; once the lock is free the same files are what they are.
TEST_F(FollowTest, ALockedFolderWhoseFilesCannotBeOneRunIsStarting) {
  struct Case {
    const char* name;
    void (*spoil)();
    int status_once_free;
  };
  const Case cases[] = {
      {"ByteFileCutBack", [] { std::filesystem::resize_file(output_files[first_data_file], 2); },
       1},
      {"ListFileGone", [] { std::filesystem::remove(output_files[first_list_file]); }, 2},
      {"RecordOverwritten",
       [] {
         std::fstream(std::string(output_files[first_list_file]),
                      std::ios::in | std::ios::out | std::ios::binary)
             .write("X", 1);
       },
       1},
  };
  const std::string starting = "starting: a run holds the folder and is still making its files";
  make_recorded_run(first_counter, last_counter);
  save_run();
  for (const Case& c : cases) {
    restore_run();
    c.spoil();
    {
      FolderLock lock(directory_.string());
      const ModeRun check = run_mode({ViewMode::Check, ".", "", 0});
      EXPECT_EQ(check.status, 0) << c.name;
      EXPECT_EQ(check.out, "ok: 0 passes, 0 records\n" + starting + "\n") << c.name;
      const ModeRun summary = run_mode({ViewMode::Summary, ".", "", 0});
      EXPECT_EQ(summary.status, 0) << c.name;
      EXPECT_NE(summary.out.find("\n  " + starting + "\n"), std::string::npos) << summary.out;
      for (ViewMode mode : {ViewMode::Csv, ViewMode::Svg, ViewMode::Report}) {
        const ModeRun exported = run_mode({mode, ".", "-", 0});
        EXPECT_EQ(exported.status, 0) << c.name;
        EXPECT_EQ(exported.out, "") << c.name;
        EXPECT_EQ(exported.err, "timeprobe-view: .: " + starting + ": nothing to show yet\n")
            << c.name;
      }
      // A document still says what the folder is: a run starting, with nothing in it yet.
      const ModeRun json = run_mode({ViewMode::Json, ".", "-", 0});
      EXPECT_EQ(json.status, 0) << c.name;
      EXPECT_EQ(json.err, "") << c.name;
      for (const char* field : {"\"state\": \"starting\"", "\"parameters\": null",
                                "\"passes_done\": 0", "\"passes\": []"})
        EXPECT_NE(json.out.find(field), std::string::npos) << c.name << ": " << field << "\n"
                                                           << json.out;
    }
    EXPECT_EQ(run_mode({ViewMode::Check, ".", "", 0}).status, c.status_once_free) << c.name;
  }
}

}  // namespace

namespace {

TEST_F(FollowTest, FollowInAPseudoTerminal) {
  constexpr std::size_t run_passes = 7;
  constexpr std::size_t started_after = 2;  // passes written at once, before the rest
  make_recorded_run(-3, 3);
  ASSERT_EQ(sizes.size(), run_passes + 1);
  const PtySize size{80, 26};
  const std::vector<std::string> follow_option{"--follow"};
  ScratchDirectory live("follow");
  {
    // Started on the locked folder before the run has written a file: once the console
    // is started (its first bytes), the folder is watched.
    ChildFolderLock lock(live.path().string());
    Pty pty(VIEWER_PATH, live.path().string(), size, follow_option);
    ASSERT_TRUE(
        pty.wait_for([&] { return pty.output().find(tty_enter_sequence) != std::string::npos; }));
    PassWriter writer(directory_, live.path(), sizes);
    ASSERT_TRUE(pty.wait_for([&] { return shows_screen(pty.screen(), screens[0]); }))
        << pty.screen_dump();
    for (std::size_t pass = 1; pass <= started_after; ++pass) writer.write_pass(pass);
    ASSERT_TRUE(pty.wait_for([&] { return shows_screen(pty.screen(), screens[started_after]); }))
        << pty.screen_dump();
    for (std::size_t pass = started_after + 1; pass <= run_passes; ++pass) {
      writer.write_pass(pass);
      ASSERT_TRUE(pty.wait_for([&] { return shows_screen(pty.screen(), screens[pass]); }))
          << "after pass " << pass << "\n"
          << pty.screen_dump();
      // A resize while the run is followed: the new, blank terminal is painted whole.
      if (pass == started_after + 1) {
        pty.resize({81, 26});
        ASSERT_TRUE(pty.wait_for([&] { return shows_screen(pty.screen(), screens[pass]); }))
            << pty.screen_dump();
      }
    }
    lock.release();
    ASSERT_TRUE(pty.wait_for([&] {
      return shows_screen(pty.screen(), screens[run_passes]) &&
             pty.screen().row_text(26).starts_with("timeprobe has ended after 7 of 7 passes.");
    })) << pty.screen_dump();
    pty.type(" ");
    ASSERT_TRUE(pty.wait_for([&] {
      return has_row_text(pty.screen(), "Check: ok: 7 passes, 8 records") &&
             pty.screen().row_text(26).empty();
    })) << pty.screen_dump();
    pty.type(" ");
    EXPECT_EQ(pty.wait_exit(), 0);
  }
  // q and Esc end at once, the run live or not; Ctrl-C ends with 255.
  struct KeyCase {
    const char* keys;
    bool live;
    int status;
  };
  for (const KeyCase& c : {KeyCase{"q", true, 0}, KeyCase{"\x1b", true, 0},
                           KeyCase{"\x03", true, 255}, KeyCase{"q", false, 0}}) {
    std::optional<ChildFolderLock> lock;
    if (c.live) lock.emplace(live.path().string());
    Pty pty(VIEWER_PATH, live.path().string(), size, follow_option);
    ASSERT_TRUE(pty.wait_for([&] {
      return shows_screen(pty.screen(), screens[run_passes]) &&
             pty.screen().row_text(26).starts_with("timeprobe has ended") != c.live;
    })) << pty.screen_dump();
    pty.type(c.keys);
    EXPECT_EQ(pty.wait_exit(), c.status) << c.keys;
  }
  // Files that disagree, live or not: the screen as it stood before the pass the first
  // difference is in, a line that says so, the summary, and status 1 with the line the
  // exports print.
  for (const bool live_run : {true, false}) {
    SCOPED_TRACE(live_run ? "live" : "ended");
    const std::filesystem::path clock_file = live.path() / output_files[0];
    std::string clocks = whole_file(clock_file);
    clocks[4 * 4 + 2] = static_cast<char>(clocks[4 * 4 + 2] ^ 0x5a);  // pass 5's second
    std::ofstream(clock_file, std::ios::binary) << clocks;
    std::optional<ChildFolderLock> lock;
    if (live_run) lock.emplace(live.path().string());
    Pty pty(VIEWER_PATH, live.path().string(), size, follow_option, ErrorOutput::apart);
    ASSERT_TRUE(pty.wait_for([&] {
      return shows_screen(pty.screen(), screens[4]) &&
             pty.screen().row_text(26).starts_with(
                 "The files disagree after pass 4: shown up to it. Any key: the summary;");
    })) << pty.screen_dump();
    pty.type(" ");
    ASSERT_TRUE(pty.wait_for([&] {
      return has_row_text(pty.screen(),
                          "    shown: the 4 passes before the first difference, in pass 5");
    })) << pty.screen_dump();
    pty.type(" ");
    EXPECT_EQ(pty.wait_exit(), 1);
    EXPECT_NE(pty.error_output().find("the run's files disagree (1 difference; the first: "
                                      "tdatheap.da0:byte offset 18 (from 0): "),
              std::string::npos)
        << pty.error_output();
    clocks[4 * 4 + 2] = static_cast<char>(clocks[4 * 4 + 2] ^ 0x5a);
    std::ofstream(clock_file, std::ios::binary) << clocks;
  }
  // A difference that turns up in a pass already shown, while the run is followed: the
  // screen is drawn again as it stood before that pass; q then ends with 1.
  {
    ChildFolderLock lock(live.path().string());
    Pty pty(VIEWER_PATH, live.path().string(), size, follow_option, ErrorOutput::apart);
    ASSERT_TRUE(pty.wait_for([&] { return shows_screen(pty.screen(), screens[run_passes]); }))
        << pty.screen_dump();
    const std::filesystem::path clock_file = live.path() / output_files[0];
    std::string clocks = whole_file(clock_file);
    clocks[4 * 4 + 2] = static_cast<char>(clocks[4 * 4 + 2] ^ 0x5a);
    std::ofstream(clock_file, std::ios::binary) << clocks;
    // The log written again as it was: its close wakes the follower, as a pass's does.
    const std::filesystem::path log = live.path() / "bcounter.lst";
    const std::string log_bytes = whole_file(log);
    std::ofstream(log, std::ios::binary) << log_bytes;
    ASSERT_TRUE(pty.wait_for([&] {
      return shows_screen(pty.screen(), screens[4]) &&
             pty.screen().row_text(26).starts_with("The files disagree after pass 4");
    })) << pty.screen_dump();
    pty.type("q");
    EXPECT_EQ(pty.wait_exit(), 1);
    EXPECT_NE(pty.error_output().find("shown: the 4 passes before the first difference"),
              std::string::npos)
        << pty.error_output();
    clocks[4 * 4 + 2] = static_cast<char>(clocks[4 * 4 + 2] ^ 0x5a);
    std::ofstream(clock_file, std::ios::binary) << clocks;
  }
  // On a terminal of 25 rows the notice covers the last row of the screen.
  Pty pty(VIEWER_PATH, live.path().string(), {}, follow_option);
  ASSERT_TRUE(pty.wait_for([&] {
    return pty.screen().row_text(25).starts_with("timeprobe has ended after 7 of 7 passes.") &&
           shows_screen(pty.screen(), screens[run_passes], screen_rows - 1);
  })) << pty.screen_dump();
  pty.type("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

// A follower on a terminal stays for the whole life of a folder's run: started on a
// folder with no run it waits and says so, during the dialogue it says that, after a cut
// it says so and waits, and a resume is followed on from its first pass to the end.
TEST_F(FollowTest, OnATerminalTheFollowerWaitsForTheRunAndForItsResume) {
  constexpr std::size_t run_passes = 7;
  constexpr std::size_t cut_after = 3;
  make_recorded_run(-3, 3);
  ASSERT_EQ(sizes.size(), run_passes + 1);
  ScratchDirectory live("follow_stays");
  Pty pty(VIEWER_PATH, live.path().string(), {80, 26}, {"--follow"});
  const auto notice_is = [&](std::string_view text) {
    return pty.wait_for([&] { return pty.screen().row_text(26) == text; });
  };
  ASSERT_TRUE(notice_is("No run in this folder yet: waiting for timeprobe to start. q: end."))
      << pty.screen_dump();
  std::optional<ChildFolderLock> lock(live.path().string());
  for (std::string_view name : output_files) std::ofstream(live.path() / name).flush();
  std::ofstream(live.path() / input_log_file).flush();
  ASSERT_TRUE(
      notice_is("timeprobe's dialogue is under way: the run shows once it has ended. q: end."))
      << pty.screen_dump();
  for (std::string_view name : output_files) std::filesystem::remove(live.path() / name);
  std::filesystem::remove(live.path() / input_log_file);
  PassWriter writer(directory_, live.path(), sizes);
  for (std::size_t pass = 1; pass <= cut_after; ++pass) writer.write_pass(pass);
  ASSERT_TRUE(pty.wait_for([&] {
    return shows_screen(pty.screen(), screens[cut_after]) && pty.screen().row_text(26).starts_with("pass 3 of 7");
  })) << pty.screen_dump();
  lock.reset();
  ASSERT_TRUE(notice_is(
      "Cut short after 3 of 7 passes; waiting for timeprobe --resume. q: end."))
      << pty.screen_dump();
  lock.emplace(live.path().string());
  for (std::size_t pass = cut_after + 1; pass <= run_passes; ++pass) writer.write_pass(pass);
  ASSERT_TRUE(pty.wait_for([&] { return shows_screen(pty.screen(), screens[run_passes]); }))
      << pty.screen_dump();
  lock.reset();
  ASSERT_TRUE(pty.wait_for([&] {
    return pty.screen().row_text(26).starts_with("timeprobe has ended after 7 of 7 passes.");
  })) << pty.screen_dump();
  pty.type("q");
  EXPECT_EQ(pty.wait_exit(), 0);
}

// Under TERM=dumb the follower prints the lines a pipe gets, says on standard error that
// it waits for a run, and still ends on q, Esc or Ctrl-C, the terminal's mode put back.
TEST_F(FollowTest, UnderADumbTerminalTheKeysStillEndTheFollower) {
  make_recorded_run(-3, 3);
  ScratchDirectory live("follow_dumb");
  struct Case {
    const char* keys;
    int status;
  };
  for (const Case& c : {Case{"q", 0}, Case{"\x1b", 0}, Case{"\x03", 255}}) {
    for (const auto& entry : std::filesystem::directory_iterator(live.path()))
      std::filesystem::remove(entry.path());
    Pty pty(VIEWER_PATH, live.path().string(), {}, {"--follow"}, ErrorOutput::apart,
            {"TERM=dumb"});
    ASSERT_TRUE(pty.wait_for([&] {
      return pty.error_output() ==
             "timeprobe-view: .: no run here yet; waiting for timeprobe to start\n";
    })) << pty.error_output();
    ChildFolderLock lock(live.path().string());
    PassWriter writer(directory_, live.path(), sizes);
    writer.write_pass(1);
    ASSERT_TRUE(pty.wait_for([&] {
      return pty.output().find("pass 1 (counter -3): 00:00:43.27 Green") != std::string::npos;
    })) << pty.output();
    pty.type(c.keys);
    EXPECT_EQ(pty.wait_exit(), c.status) << c.keys;
    EXPECT_EQ(pty.output().find('q'), std::string::npos) << "echoed: " << pty.output();
    EXPECT_TRUE(same_terminal_mode(pty.initial_mode(), pty.current_mode())) << c.keys;
  }
}

// A follower that cannot have every watch it needs says which limit stopped it and ends
// with 2, rather than wait on a run it would never see change. The limits are those of a
// user namespace of its own, so that nothing else on the machine runs short of them.
TEST_F(FollowTest, AFollowerWithoutItsWatchesNamesTheLimitAndEnds) {
  make_recorded_run(-3, 3);
  const std::string watches = "the inotify watch limit is reached (fs.inotify.max_user_watches)";
  struct Case {
    const char* limit;
    const char* value;
    std::string says;
  };
  const Case cases[] = {
      {"max_inotify_instances", "0",
       "the inotify instance limit is reached (fs.inotify.max_user_instances)"},
      {"max_inotify_watches", "0", watches},
      {"max_inotify_watches", "1", watches},  // the folder's only
      {"max_inotify_watches", "2", watches},  // the folder's and Inputval.lst's
  };
  for (const Case& c : cases) {
    const std::string script = std::string("echo ") + c.value + " > /proc/sys/user/" + c.limit +
                               " && exec \"$0\" --follow .";
    const PlainRun r =
        run_without_terminal("/usr/bin/unshare", directory_.string(), "",
                             {.arguments = {"-U", "-r", "sh", "-c", script, VIEWER_PATH}});
    EXPECT_EQ(r.status, 2) << c.limit << "=" << c.value << ": " << r.output;
    EXPECT_EQ(r.error, "timeprobe-view: .: cannot follow: " + c.says + "\n")
        << c.limit << "=" << c.value;
  }
}

// A folder renamed or removed under a follower of its live run is said in those words,
// and the follower ends with 2 instead of following a run no one can find any more. The
// folder's path is ".", which the follower's own working directory keeps finding.
TEST_F(FollowTest, AFolderRenamedOrRemovedUnderTheFollowerIsSaid) {
  make_recorded_run(-3, 3);
  struct Case {
    const char* name;
    void (*move)(const std::filesystem::path& folder);
    const char* says;
  };
  const Case cases[] = {
      {"renamed",
       [](const std::filesystem::path& folder) {
         std::filesystem::rename(folder, folder.string() + ".moved");
       },
       "timeprobe-view: .: the folder was renamed\n"},
      {"removed", [](const std::filesystem::path& folder) { std::filesystem::remove_all(folder); },
       "timeprobe-view: .: the folder was removed\n"},
  };
  for (const Case& c : cases) {
    const ScratchDirectory parent("follow_moved");
    const std::filesystem::path folder = parent.path() / "run";
    std::filesystem::create_directory(folder);
    PassWriter writer(directory_, folder, sizes);
    writer.write_pass(1);
    ChildFolderLock lock(folder.string());
    Pty pty(VIEWER_PATH, folder.string(), {80, 26}, {"--follow"}, ErrorOutput::apart);
    ASSERT_TRUE(pty.wait_for([&] { return shows_screen(pty.screen(), screens[1]); }))
        << c.name << "\n"
        << pty.screen_dump();
    c.move(folder);
    lock.release();  // the run's next pass fails there, and it ends
    EXPECT_EQ(pty.wait_exit(), 2) << c.name;
    EXPECT_EQ(pty.error_output(), c.says) << c.name;
  }
}

// The check of a live run read while a writer adds pass after pass as fast as it can:
// whatever file the writer is in when a look reads the folder, the look finds the
// passes done consistent. A check that took the pass being written for a cut or a
// damage would disagree now and then here.
TEST_F(FollowTest, ChecksWhileThePassesAreWrittenAllAgree) {
  make_recorded_run(first_counter, last_counter);
  uint64_t looks = 0;
  uint64_t looks_in_progress = 0;
  for (int round = 0; round < 20; ++round) {
    ScratchDirectory live("follow");
    PassWriter writer(directory_, live.path(), sizes);
    FolderLock lock(live.path().string());
    std::atomic<bool> written{false};
    std::thread run([&] {
      for (std::size_t pass = 1; pass < sizes.size(); ++pass) writer.write_pass(pass);
      written = true;
    });
    while (!written) {
      CollectingSink sink;
      const RunLook look = look_at_run(live.path().string(), &sink);
      ++looks;
      if (look.result.end == RunEnd::InProgress) ++looks_in_progress;
      for (const Difference& d : sink.all)
        ADD_FAILURE() << d.file << ":" << d.place << ": " << d.text;
      EXPECT_TRUE(look.live);
    }
    run.join();
  }
  EXPECT_GT(looks_in_progress, 0u) << looks << " looks";
}

// However the passes and the viewer's looks fall in time, the lines are the same: every
// pass once, in order, then the summary once the lock is free.
TEST_F(FollowTest, WithoutATerminalOneLinePerPassThenTheSummary) {
  make_recorded_run(-3, 3);
  ScratchDirectory live("follow");
  PassWriter writer(directory_, live.path(), sizes);
  writer.write_pass(1);
  std::optional<ChildFolderLock> lock(live.path().string());
  std::thread run([&] {
    for (std::size_t pass = 2; pass < sizes.size(); ++pass) writer.write_pass(pass);
    lock->release();
  });
  const PlainRun followed =
      run_without_terminal(VIEWER_PATH, live.path().string(), "", {.arguments = {"--follow"}});
  run.join();
  EXPECT_EQ(followed.status, 0) << followed.error;
  EXPECT_TRUE(
      followed.output.starts_with("pass 1 (counter -3): 00:00:43.27 Green\n"
                                  "pass 2 (counter -2): 00:00:00.00 Black\n"
                                  "pass 3 (counter -1): 00:00:00.00 Black\n"
                                  "pass 4 (counter 0): 00:00:00.01 Blue Blue\n"
                                  "pass 5 (counter 1): 00:55:00.02 Blue\n"
                                  "pass 6 (counter 2): 14:03:09.37 Green\n"
                                  "pass 7 (counter 3): 23:59:59.99 Black\n"
                                  "Run in .\n"))
      << followed.output;
  EXPECT_NE(followed.output.find("\n  Check: ok: 7 passes, 8 records\n"), std::string::npos);
}

// Files that disagree, followed without a terminal: the lines of the passes before the
// first difference, the summary that says so, and status 1 with the exports' line.
TEST_F(FollowTest, WithoutATerminalADamagedRunStopsBeforeItsFirstDifference) {
  make_recorded_run(-3, 3);
  std::string clocks = file("tdatheap.da0");
  clocks[4 * 4 + 2] = static_cast<char>(clocks[4 * 4 + 2] ^ 0x5a);  // pass 5's second
  write_file("tdatheap.da0", clocks);
  const PlainRun followed =
      run_without_terminal(VIEWER_PATH, directory_.string(), "", {.arguments = {"--follow"}});
  EXPECT_EQ(followed.status, 1);
  EXPECT_TRUE(
      followed.output.starts_with("pass 1 (counter -3): 00:00:43.27 Green\n"
                                  "pass 2 (counter -2): 00:00:00.00 Black\n"
                                  "pass 3 (counter -1): 00:00:00.00 Black\n"
                                  "pass 4 (counter 0): 00:00:00.01 Blue Blue\n"
                                  "Run in "))
      << followed.output;
  EXPECT_NE(followed.output.find("\n    shown: the 4 passes before the first difference, in "
                                 "pass 5\n"),
            std::string::npos)
      << followed.output;
  EXPECT_NE(followed.error.find("the run's files disagree (1 difference; the first: "
                                "tdatheap.da0:byte offset 18 (from 0): "),
            std::string::npos)
      << followed.error;
}

}  // namespace
