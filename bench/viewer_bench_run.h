#pragma once
// What the viewer's benchmarks share: a run made by the real timeprobe in-process (its
// pauses return at once, its clock cycles through readings of every class), and a child
// program timed from fork to exit with its peak memory, standard output to /dev/null.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/program/program.h"
#include "console/terminal/console_clock.h"
#include "console/text_console/console.h"
#include "tests/support/discarding_terminal.h"
#include "timeprobe/run_timeprobe.h"
#include "timeprobe/time_of_day.h"

namespace viewer_bench {

using Clock = std::chrono::steady_clock;

class NoPauses : public ConsoleClock {
 public:
  bool sleep_until(time_point, int) override { return true; }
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

// timeprobe over first..last, its files written into `dir`; its pauses go to `pauses`
// (none: they return at once).
inline void make_run(const std::filesystem::path& dir, int first, int last,
                     ConsoleClock* pauses = nullptr) {
  std::filesystem::create_directories(dir);
  const std::filesystem::path back = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const std::string keys = std::to_string(first) + "\r" + std::to_string(last) + "\r0\r1\r\r\r\r";
  DiscardingTerminal terminal(keys);
  NoPauses no_pauses;
  CyclingTimeOfDay time_of_day;
  RunState run;
  run.time_of_day = &time_of_day;
  run_console_program(
      [&run](Console& console) {
        console.start();
        return run_timeprobe(console, run);
      },
      {&terminal, pauses != nullptr ? pauses : &no_pauses, [](std::string_view) {}});
  std::filesystem::current_path(back);
}

struct Child {
  double ms;
  long max_rss_kb;
  int status;
  double cpu_ms;  // user and system time
};

// Runs `argv` with standard output to /dev/null; its wall time, CPU time and peak memory.
inline Child run_child(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  const auto cpu = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
  };
  return {ms, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128,
          cpu(usage.ru_utime) + cpu(usage.ru_stime)};
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace viewer_bench
