#pragma once
// A run made in-process by the real timeprobe for the benchmarks that read one back: its
// pauses return at once, its clock readings go through every class (hundredths 1
// among them) and on-screen cursor targets, and its screen goes nowhere.
#include <cstdint>
#include <filesystem>
#include <string>

#include "console/program/program.h"
#include "console/terminal/console_clock.h"
#include "console/text_console/console.h"
#include "tests/support/discarding_terminal.h"
#include "timeprobe/run_timeprobe.h"
#include "timeprobe/time_of_day.h"

namespace bench_run {

class NoPauses : public ConsoleClock {
 public:
  void pause_ms(uint16_t) override {}
  time_point now() override { return time_point{}; }
};

// Readings through every class, hundredths 1 among them, and on-screen cursor targets.
class CyclingTimeOfDay : public TimeOfDaySource {
 public:
  ClockSample read() override {
    static constexpr ClockSample readings[] = {{0, 0, 0, 0},   {23, 59, 59, 99}, {14, 3, 9, 37},
                                               {0, 5, 0, 7},   {0, 2, 0, 1},     {12, 27, 0, 1},
                                               {0, 0, 43, 27}, {7, 30, 15, 50}};
    return readings[next_++ % std::size(readings)];
  }

 private:
  std::size_t next_ = 0;
};

inline int timeprobe_routine() {
  console_start();
  return run_timeprobe();
}

// timeprobe over first..last, its files written into `dir`.
inline void make_run(const std::filesystem::path& dir, int first, int last) {
  std::filesystem::create_directories(dir);
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const std::string keys = std::to_string(first) + "\r" + std::to_string(last) + "\r0\r1\r\r\r\r";
  DiscardingTerminal terminal(keys);
  NoPauses pauses;
  CyclingTimeOfDay time_of_day;
  set_time_of_day_source(&time_of_day);
  set_console_platform({&terminal, &pauses, [](std::string_view) {}});
  run_console_program(timeprobe_routine);
  set_console_platform({});
  set_time_of_day_source(nullptr);
  std::filesystem::current_path(back);
}

}  // namespace bench_run

using bench_run::make_run;
