#pragma once
// Runs made by the real timeprobe in-process, for the viewer to read back. The fixture
// keeps a copy of timeprobe's screen at every pause, so a test can compare a rebuilt
// screen with the one timeprobe showed after any pass: pause 0 is the 1 ms after the
// exploration line, pause k the one after pass k; the screen timeprobe left at its end
// is kept too. A hook may act inside a pause (press the break key, fill the disk, take a
// file away) before the next pass runs.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/screen/screen_model.h"
#include "console/text_console/console.h"
#include "run_format/run_check.h"
#include "run_format/run_files.h"
#include "tests/support/scripted_clock.h"
#include "tests/timeprobe/timeprobe_fixture.h"
#include "viewer/options.h"
#include "viewer/view_modes.h"

// Readings that go through every class, hundredths 1 (two marks), both kinds of cursor
// move, and with shifts 0 and 1 a mark in the bottom right cell (the second move of
// 00:00:43.27 goes to column 78 of row 25): the marks after it wrap and scroll.
inline const std::vector<ClockSample> varied_readings = {
    {0, 0, 43, 27},   {0, 0, 0, 0}, {0, 0, 0, 0},  {0, 0, 0, 1},   {0, 55, 0, 2},   {14, 3, 9, 37},
    {23, 59, 59, 99}, {0, 5, 0, 7}, {0, 27, 0, 1}, {12, 2, 0, 50}, {7, 30, 15, 12}, {9, 58, 59, 98},
};

// The keys of a dialogue with these four answers, the notice key and the closing Enter.
inline std::string dialogue_keys(int first, int last, int left, int right) {
  return std::to_string(first) + "\r" + std::to_string(last) + "\r" + std::to_string(left) + "\r" +
         std::to_string(right) + "\r\r\r";
}

class ViewerRunTest : public TimeprobeTest {
 protected:
  // Runs timeprobe over first..last with the varied readings; `hook` runs inside pause k.
  ProgramRun make_run(int first, int last, const std::function<void(std::size_t)>& hook = {}) {
    time_of_day.readings = varied_readings;
    clock.on_pause = [this, hook](std::size_t index) {
      screens.push_back(console_screen());
      if (hook) hook(index);
    };
    ProgramRun result = run(dialogue_keys(first, last, 0, 1));
    ended_with = console_screen();
    return result;
  }

  CheckResult check() { return check_run(RunDirectory("."), nullptr); }

  // A copy of the run's files, for a table of cases that each spoil the run: restore_run
  // puts every file back as it was, also one a case replaced by a folder or a link.
  void save_run() {
    std::filesystem::create_directory(saved_run());
    for (const auto& entry : std::filesystem::directory_iterator(directory_))
      if (entry.is_regular_file())
        std::filesystem::copy_file(entry.path(), saved_run() / entry.path().filename());
  }

  void restore_run() {
    for (const auto& entry : std::filesystem::directory_iterator(saved_run())) {
      const std::filesystem::path target = directory_ / entry.path().filename();
      std::filesystem::remove_all(target);
      std::filesystem::copy_file(entry.path(), target);
    }
  }

  static void expect_same_screen(const ScreenModel& rebuilt, const ScreenModel& shown) {
    int differing = 0;
    for (int y = 1; y <= screen_rows; ++y)
      for (int x = 1; x <= screen_columns; ++x)
        if (!(rebuilt.cell(x, y) == shown.cell(x, y)) && ++differing <= 5)
          ADD_FAILURE() << "cell (" << x << ", " << y << "): rebuilt " << int(rebuilt.cell(x, y).ch)
                        << "/" << int(rebuilt.cell(x, y).attr) << ", timeprobe showed "
                        << int(shown.cell(x, y).ch) << "/" << int(shown.cell(x, y).attr);
    EXPECT_EQ(differing, 0);
  }

  std::vector<ScreenModel> screens;
  ScreenModel ended_with;  // the screen as timeprobe left it on its way out

 private:
  // Inside the run's directory, which goes with it; the viewer reads only the run's files.
  std::filesystem::path saved_run() const { return directory_ / "saved-run"; }
};

// Keeps the screen as it is whenever the program reads a key, and the time on `clock`.
class KeySnapshotTerminal : public MemoryTerminal {
 public:
  int read_byte() override {
    if (console != nullptr) at_key.push_back(console->screen());
    if (clock != nullptr) key_times.push_back(clock->now());
    return MemoryTerminal::read_byte();
  }
  std::vector<ScreenModel> at_key;
  std::vector<ScriptedClock::time_point> key_times;
  const Console* console = nullptr;  // the console that reads here
  ScriptedClock* clock = nullptr;
};

// The text inside the element with id `id` of a report's page, up to the next tag.
inline std::string text_of(const std::string& page, const std::string& id) {
  const std::string key = "id=\"" + id + "\">";
  const std::size_t at = page.find(key);
  if (at == std::string::npos) return "(no element " + id + ")";
  const std::size_t start = at + key.size();
  return page.substr(start, page.find('<', start) - start);
}

// Collects every difference a check reports.
class CollectingSink final : public DifferenceSink {
 public:
  void difference(const Difference& d) override { all.push_back(d); }
  std::vector<Difference> all;
};

// Runs a mode as main() would, with its standard output and error caught in files.
struct ModeRun {
  int status;
  std::string out;
  std::string err;
};

inline ModeRun run_mode(const ViewOptions& options) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = run_view(options, out, err);
  auto text_of = [](std::FILE* f) {
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
  };
  return {status, text_of(out), text_of(err)};
}
