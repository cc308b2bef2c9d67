#pragma once
// Shared pieces of the in-process timeprobe tests. Every test runs in a fresh temporary
// directory (the program writes its files into the current directory), removed in
// TearDown, with a scripted time of day named in the run's record, so no test sees
// another's files or clock. Each run builds its console afresh, kept by the fixture until the next
// run so that the test can read its screen. The terminal keeps a copy of the screen at the moment
// the dialogue's last prompt was shown, because the run clears the screen right after the key wait.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "console/screen/screen_model.h"
#include "console/text_console/console.h"
#include "tests/support/memory_terminal.h"
#include "tests/support/program_run.h"
#include "tests/support/scripted_clock.h"
#include "tests/support/timeprobe_dialogue.h"
#include "timeprobe/run_state.h"
#include "timeprobe/run_timeprobe.h"
#include "timeprobe/time_of_day.h"

// Hands out the readings in order and starts again after the last; never allocates.
class ScriptedTimeOfDay : public TimeOfDaySource {
 public:
  std::vector<ClockSample> readings{ClockSample{}};
  std::size_t next = 0;
  ClockSample read() override { return readings[next++ % readings.size()]; }
};

class DialogueTerminal : public MemoryTerminal {
 public:
  std::optional<ScreenModel> dialogue_screen;
  const Console* console = nullptr;  // the console that writes here

  void write(std::string_view bytes) override {
    MemoryTerminal::write(bytes);
    if (console == nullptr || dialogue_screen) return;
    const ScreenModel& screen = console->screen();
    if (row_starts_with(screen, screen.row(), timeprobe_notice_prompt)) dialogue_screen = screen;
  }

 private:
  static bool row_starts_with(const ScreenModel& screen, int y, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (screen.cell(static_cast<int>(i) + 1, y).ch != static_cast<uint8_t>(text[i])) return false;
    }
    return true;
  }
};

inline std::string crlf_lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// Inputval.lst after a dialogue: each of the four entries as stored, after its caption.
inline std::string input_log(std::string_view first, std::string_view last, std::string_view left,
                             std::string_view right) {
  const auto entry = [](std::string_view caption, std::string_view value) {
    return std::string(caption) + std::string(value);
  };
  return crlf_lines({entry("Current Drawings From (0) ?: ", first),
                     entry("Current Drawings To (65535) ?: ", last),
                     entry("Current Left Shift Factor Number (127) [-] ?: ", left),
                     entry("Current Right Shift Factor Number (127) [+] ?: ", right)});
}

inline std::string bytes_of(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text += static_cast<char>(b);
  return text;
}

class TimeprobeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "timeprobe-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    std::filesystem::current_path(directory_);
    tested_run.time_of_day = &time_of_day;
    // Lines for standard error are held, as on a terminal, so that the tests read them.
    tested_run.notes.hold = true;
  }

  void TearDown() override {
    std::filesystem::current_path(original_);
    std::error_code ignored;
    std::filesystem::permissions(directory_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(directory_, ignored);
  }

  // Types `keys` and runs the whole program on the memory terminal.
  ProgramRun run(std::string_view keys) {
    terminal.type(keys);
    return run_in_memory(timeprobe_program, terminal, clock);
  }

  // Runs `routine` on a new console on `on` and `with`, kept until the next run.
  ProgramRun run_in_memory(const ConsoleRoutine& routine, MemoryTerminal& on, ScriptedClock& with) {
    memory.reset();
    terminal.console = nullptr;
    memory.emplace(on, with);
    if (&on == &terminal) terminal.console = &memory->console();
    return memory->run(routine);
  }

  // The screen of the console of the latest run (while it runs, too).
  const ScreenModel& console_screen() const { return memory->screen(); }
  std::string screen_row(int y) const { return ::screen_row(console_screen(), y); }
  static std::string screen_row(const ScreenModel& screen, int y) {
    return ::screen_row(screen, y);
  }
  uint8_t screen_attr(int x, int y) const { return console_screen().cell(x, y).attr; }

  static std::string file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  static void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }

  // The pauses a run of `passes` passes asks for: the 1 ms after the exploration line,
  // then one sample pause per pass.
  static std::vector<uint16_t> pauses_of(std::size_t passes) {
    std::vector<uint16_t> pauses{1};
    pauses.insert(pauses.end(), passes, sample_pause_ms);
    return pauses;
  }

  std::filesystem::path directory_;
  DialogueTerminal terminal;
  ScriptedClock clock;
  ScriptedTimeOfDay time_of_day;
  // The record of the latest run, read back by the tests after it.
  RunState tested_run;
  // What main() runs inside run_console_program, on the record the tests can read.
  const ConsoleRoutine timeprobe_program = [this](Console& console) {
    console.start();
    return run_timeprobe(console, tested_run);
  };
  std::optional<MemoryConsole> memory;

 private:
  std::filesystem::path original_;
};
