#pragma once
// Shared pieces of the in-process timeprobe tests. Every test runs in a fresh temporary
// directory (the program writes its files into the current directory) with a scripted
// time of day installed; both are undone in TearDown, so no test sees another's files or
// clock. The terminal keeps a copy of the screen at the moment the dialogue's last
// prompt was shown, because the run clears the screen right after the key wait.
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

// The record of the latest in-process run, read back by the tests after the run.
inline RunState tested_run;

// What main() runs inside run_console_program, on the record the tests can read.
inline int timeprobe_program() {
  console_start();
  return run_timeprobe(tested_run);
}

inline constexpr std::string_view waiting_prompt = "Press any key continue to research...";

class DialogueTerminal : public MemoryTerminal {
 public:
  std::optional<ScreenModel> dialogue_screen;

  void write(std::string_view bytes) override {
    MemoryTerminal::write(bytes);
    if (!dialogue_screen && row_starts_with(console_screen().row(), waiting_prompt))
      dialogue_screen = console_screen();
  }

 private:
  static bool row_starts_with(int y, std::string_view text) {
    const ScreenModel& screen = console_screen();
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
    set_time_of_day_source(&time_of_day);
  }

  void TearDown() override {
    set_time_of_day_source(nullptr);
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

 private:
  std::filesystem::path original_;
};
