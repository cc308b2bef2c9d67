// One sampling pass, the program's own run_pass, measured against the bare system calls
// it needs. Its pause costs nothing here: the installed clock returns at once. The pass
// runs on a terminal in memory that throws its bytes away and writes real files in a
// temporary directory; the baseline opens, appends and closes the same files with the
// same bytes that one pass appended, using nothing but the system calls a guarded append
// cannot do without: open, one fstat (a run file must be a regular file of the size the
// run left, told on the opened descriptor), write and close. The clock
// reading is fixed (14:03:09.37: one Green record, every byte file non-empty), so both
// sides write the same bytes on every iteration.
//
// It also guards what a pass may cost beyond time: no heap allocation (counted by a
// replaced operator new), and per file one open, one write and one close (writes counted
// by the kernel in /proc/self/io, opens and closes by the wrappers below). It ends with
// status 1 when a guarded figure is off, or when the ratio misses its target.
//
//   timeprobe_pass_bench                  both benchmarks, the ratio and the guarded figures
//   timeprobe_pass_bench --quick          only the guarded figures
//   timeprobe_pass_bench --passes N       only N passes, for `strace -c -f` or `perf stat`
//   timeprobe_pass_bench --baseline N     only N baseline passes
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_mode.h"
#include "console/terminal/console_clock.h"
#include "console/text_console/console.h"
#include "run_format/model/output_files.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/discarding_terminal.h"
#include "timeprobe/create_output_files.h"
#include "timeprobe/run_file.h"
#include "timeprobe/run_pass.h"
#include "timeprobe/run_state.h"
#include "timeprobe/time_of_day.h"

// The program's open and close calls, counted. Defined in this executable, they take the
// place of the C library's for the console's streams linked into it; each is the one
// system call the library function makes.
namespace {
std::atomic<long> open_calls{0};
std::atomic<long> close_calls{0};
}  // namespace

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): libc's own names
extern "C" int open(const char* path, int flags, ...) {
  unsigned mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list rest;
    va_start(rest, flags);
    mode = va_arg(rest, unsigned);
    va_end(rest);
  }
  ++open_calls;
  return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

extern "C" int close(int fd) {
  ++close_calls;
  return static_cast<int>(::syscall(SYS_close, fd));
}

namespace {

class NoPause : public ConsoleClock {
 public:
  bool sleep_until(time_point, int) override { return true; }
  time_point now() override { return std::chrono::steady_clock::now(); }
};

class FixedTimeOfDay : public TimeOfDaySource {
 public:
  ClockSample read() override { return {14, 3, 9, 37}; }
};

DiscardingTerminal terminal("");
NoPause no_pause;
FixedTimeOfDay fixed_time;
RunState pass_run;  // one for the whole benchmark, as the program has one

// What one pass appended, file by file, in the order the pass opens them.
struct AppendedFile {
  std::string name;
  std::string bytes;
};
std::vector<AppendedFile> one_pass_appends;

std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::filesystem::path make_directory(const char* tag) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// Starts the console on the discarding terminal, creates the files in `directory` and
// records what one pass appends to each.
void set_up(Console& console, const std::filesystem::path& directory) {
  std::filesystem::current_path(directory);
  pass_run.time_of_day = &fixed_time;
  console.start();
  console.select_text_mode();
  create_output_files(console, pass_run);
  pass_run.parameters = {5, 5, 0, 0};
  pass_run.counter = 5;
  run_pass(console, pass_run);
  const std::size_t list = first_list_file + 3;  // Green, for 37 hundredths
  one_pass_appends.push_back(
      {std::string(output_files[list]), read_file(std::string(output_files[list]))});
  for (std::size_t f = 0; f < data_file_count; ++f)
    one_pass_appends.push_back(
        {std::string(output_files[f]), read_file(std::string(output_files[f]))});
  one_pass_appends.push_back({std::string(output_files[counter_log_file]),
                              read_file(std::string(output_files[counter_log_file]))});
}

// Relative to a directory descriptor, so that the kernel resolves the same one-part names
// as the pass does relative to its working directory.
void baseline_pass(int directory) {
  for (const AppendedFile& f : one_pass_appends) {
    const int fd =
        ::openat(directory, f.name.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) std::abort();
    if (!f.bytes.empty() && ::write(fd, f.bytes.data(), f.bytes.size()) < 0) std::abort();
    ::close(fd);
  }
}

std::filesystem::path pass_directory;
std::filesystem::path baseline_directory;
int baseline_fd = -1;

// Both sides start from empty files, so that neither appends to larger files than the
// other (appending to a file of tens of megabytes costs more than to a small one). The
// run guards its files against changes from outside, so it is told the new sizes.
void empty_files(Console& console, const std::filesystem::path& directory) {
  for (const AppendedFile& f : one_pass_appends) {
    if (::truncate((directory / f.name).c_str(), 0) != 0) std::abort();
  }
  if (directory == pass_directory) expect_sizes_from_disk(console, pass_run);
}

void pass_benchmark(benchmark::State& state, Console& console) {
  empty_files(console, pass_directory);
  for (auto _ : state) run_pass(console, pass_run);
}

void baseline_benchmark(benchmark::State& state, Console& console) {
  empty_files(console, baseline_directory);
  for (auto _ : state) baseline_pass(baseline_fd);
}

class CapturingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> nanoseconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

// Rounds of the two side by side, in alternating order, from empty files each round: the
// median of the per-round ratios is less sensitive to the page cache and to other load
// on the machine than two long runs one after the other.
constexpr double target_ratio = 1.15;

double interleaved_ratio(Console& console) {
  constexpr int rounds = 21;
  constexpr int passes = 2000;
  std::vector<double> ratios;
  for (int r = 0; r < rounds; ++r) {
    empty_files(console, pass_directory);
    empty_files(console, baseline_directory);
    double took[2] = {0, 0};
    for (int side_index = 0; side_index < 2; ++side_index) {
      const int side = (r + side_index) % 2;  // 0: the pass, 1: the baseline
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < passes; ++i) {
        if (side == 0)
          run_pass(console, pass_run);
        else
          baseline_pass(baseline_fd);
      }
      took[side] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ratios.push_back(took[0] / took[1]);
  }
  std::sort(ratios.begin(), ratios.end());
  return ratios[ratios.size() / 2];
}

long write_syscalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value)
    if (key == "syscw:") return value;
  return -1;
}

struct PassCost {
  double allocations;
  double opens;
  double writes;
  double closes;
};

// Per pass, in the steady state. Reading /proc/self/io opens and closes it, so the open
// and close counts are taken inside those readings.
PassCost measure_pass_cost(Console& console) {
  constexpr int passes = 1000;
  for (int i = 0; i < 100; ++i) run_pass(console, pass_run);
  const long writes_before = write_syscalls();
  const std::size_t allocations_before = heap_allocations.load();
  const long opens_before = open_calls.load();
  const long closes_before = close_calls.load();
  for (int i = 0; i < passes; ++i) run_pass(console, pass_run);
  const long opens = open_calls.load() - opens_before;
  const long closes = close_calls.load() - closes_before;
  const std::size_t allocations = heap_allocations.load() - allocations_before;
  const long writes = write_syscalls() - writes_before;
  return {static_cast<double>(allocations) / passes, static_cast<double>(opens) / passes,
          static_cast<double>(writes) / passes, static_cast<double>(closes) / passes};
}

// Prints the figures against what a pass may cost; false when one is off.
bool report_pass_cost(Console& console) {
  const PassCost cost = measure_pass_cost(console);
  const auto files = static_cast<double>(one_pass_appends.size());
  const auto written =
      static_cast<double>(std::count_if(one_pass_appends.begin(), one_pass_appends.end(),
                                        [](const AppendedFile& f) { return !f.bytes.empty(); }));
  struct Figure {
    const char* what;
    double measured;
    double allowed;
  };
  const Figure figures[] = {{"heap allocations", cost.allocations, 0},
                            {"opens", cost.opens, files},
                            {"writes", cost.writes, written},
                            {"closes", cost.closes, files}};
  bool all_kept = true;
  for (const Figure& f : figures) {
    const bool kept = f.measured == f.allowed;
    std::printf("%-16s per pass: %.3f (expected %.0f)%s\n", f.what, f.measured, f.allowed,
                kept ? "" : "  <-- OFF");
    all_kept = all_kept && kept;
  }
  return all_kept;
}

}  // namespace

int main(int argc, char** argv) {
  Console console({&terminal, &no_pause, {}});
  pass_directory = make_directory("timeprobe-pass-bench");
  baseline_directory = make_directory("timeprobe-baseline-bench");
  set_up(console, pass_directory);
  for (const AppendedFile& f : one_pass_appends)
    std::ofstream(baseline_directory / f.name, std::ios::binary);
  baseline_fd = ::open(baseline_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool guarded = true;

  if (argc == 3 && std::strcmp(argv[1], "--passes") == 0) {
    const long passes = std::atol(argv[2]);
    for (long i = 0; i < passes; ++i) run_pass(console, pass_run);
  } else if (argc == 3 && std::strcmp(argv[1], "--baseline") == 0) {
    const long passes = std::atol(argv[2]);
    for (long i = 0; i < passes; ++i) baseline_pass(baseline_fd);
  } else if (quick_run(argc, argv)) {
    guarded = report_pass_cost(console);
  } else {
    benchmark::RegisterBenchmark("BM_Pass", pass_benchmark, std::ref(console))->MinTime(2.0);
    benchmark::RegisterBenchmark("BM_Baseline", baseline_benchmark, std::ref(console))
        ->MinTime(2.0);
    benchmark::Initialize(&argc, argv);
    CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double pass = reporter.nanoseconds["BM_Pass/min_time:2.000"];
    const double base = reporter.nanoseconds["BM_Baseline/min_time:2.000"];
    if (pass > 0 && base > 0)
      std::printf("pass %.2f us, baseline %.2f us, ratio %.3f (one run after the other)\n",
                  pass / 1000, base / 1000, pass / base);
    const double ratio = interleaved_ratio(console);
    std::printf("ratio, median of interleaved rounds: %.3f (target <= %.2f)\n", ratio,
                target_ratio);
    guarded = report_pass_cost(console) && ratio <= target_ratio;
  }
  console.stop();
  std::filesystem::current_path("/");
  std::filesystem::remove_all(pass_directory);
  std::filesystem::remove_all(baseline_directory);
  return guarded ? 0 : 1;
}
