// One sampling pass without its pause, measured against the bare system calls it needs.
// The pass runs on a terminal in memory that throws its bytes away and writes real files
// in a temporary directory; the baseline opens, appends and closes the same files with
// the same bytes that one pass appended, using nothing but open, write and close. The
// clock reading is fixed (14:03:09.37: one Green record, every byte file non-empty), so
// both sides write the same bytes on every iteration. Heap allocations are counted by a
// replaced operator new; write system calls by /proc/self/io.
//
//   timeprobe_pass_bench                  both benchmarks, the ratio, allocations and writes
//   timeprobe_pass_bench --passes N       only N passes, for `strace -c -f` or `perf stat`
//   timeprobe_pass_bench --baseline N     only N baseline passes
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "console/console.h"
#include "console/pause_clock.h"
#include "console/terminal_port.h"
#include "timeprobe/output_files.h"
#include "timeprobe/run_state.h"
#include "timeprobe/run_steps.h"
#include "timeprobe/time_of_day.h"
#include "tests/support/allocation_counter.h"

namespace {

class DiscardingTerminal : public TerminalPort {
 public:
  bool is_terminal() const override { return true; }
  void enter() override {}
  void restore() override {}
  void write(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
  bool wait_input(int) override { return true; }
  int read_byte() override { return -1; }
  void drop_input() override {}
  TerminalSize size() override { return {}; }
  uint32_t take_events() override { return 0; }
};

class NoPause : public PauseClock {
 public:
  void pause_ms(uint16_t) override {}
};

class FixedTimeOfDay : public TimeOfDaySource {
 public:
  ClockSample read() override { return {14, 3, 9, 37}; }
};

DiscardingTerminal terminal;
NoPause no_pause;
FixedTimeOfDay fixed_time;

void run_one_pass() {
  sample_and_probe();
  record_events();
  append_sample_data();
  append_counter_log();
}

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
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// Starts the console on the discarding terminal, creates the files in `directory` and
// records what one pass appends to each.
void set_up(const std::filesystem::path& directory) {
  std::filesystem::current_path(directory);
  set_console_platform({&terminal, &no_pause, {}});
  set_time_of_day_source(&fixed_time);
  console_start();
  select_text_mode();
  create_output_files();
  run_state.parameters = {5, 5, 0, 0};
  run_state.counter = 5;
  run_one_pass();
  const std::size_t list = first_list_file + 3;  // Green, for 37 hundredths
  one_pass_appends.push_back({std::string(output_files[list]), read_file(std::string(output_files[list]))});
  for (std::size_t f = 0; f < data_file_count; ++f)
    one_pass_appends.push_back({std::string(output_files[f]), read_file(std::string(output_files[f]))});
  one_pass_appends.push_back(
      {std::string(output_files[counter_log_file]), read_file(std::string(output_files[counter_log_file]))});
}

// Relative to a directory descriptor, so that the kernel resolves the same one-part names
// as the pass does relative to its working directory.
void baseline_pass(int directory) {
  for (const AppendedFile& f : one_pass_appends) {
    const int fd = ::openat(directory, f.name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (!f.bytes.empty() && ::write(fd, f.bytes.data(), f.bytes.size()) < 0) std::abort();
    ::close(fd);
  }
}

std::filesystem::path pass_directory;
std::filesystem::path baseline_directory;
int baseline_fd = -1;

// Both sides start from empty files, so that neither appends to larger files than the
// other (appending to a file of tens of megabytes costs more than to a small one).
void empty_files(const std::filesystem::path& directory) {
  for (const AppendedFile& f : one_pass_appends) ::truncate((directory / f.name).c_str(), 0);
}

void BM_Pass(benchmark::State& state) {
  empty_files(pass_directory);
  for (auto _ : state) run_one_pass();
}
BENCHMARK(BM_Pass)->MinTime(2.0);

void BM_Baseline(benchmark::State& state) {
  empty_files(baseline_directory);
  for (auto _ : state) baseline_pass(baseline_fd);
}
BENCHMARK(BM_Baseline)->MinTime(2.0);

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
double interleaved_ratio() {
  constexpr int rounds = 21;
  constexpr int passes = 2000;
  std::vector<double> ratios;
  for (int r = 0; r < rounds; ++r) {
    empty_files(pass_directory);
    empty_files(baseline_directory);
    double took[2] = {0, 0};
    for (int side_index = 0; side_index < 2; ++side_index) {
      const int side = (r + side_index) % 2;  // 0: the pass, 1: the baseline
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < passes; ++i) {
        if (side == 0) run_one_pass();
        else baseline_pass(baseline_fd);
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

void report_allocations_and_writes() {
  constexpr int passes = 1000;
  for (int i = 0; i < 100; ++i) run_one_pass();  // steady state
  const long writes_before = write_syscalls();
  const std::size_t before = heap_allocations.load();
  for (int i = 0; i < passes; ++i) run_one_pass();
  const std::size_t after = heap_allocations.load();
  const long writes_after = write_syscalls();
  std::printf("heap allocations per pass (steady state): %.3f\n",
              static_cast<double>(after - before) / passes);
  std::printf("write system calls per pass: %.3f (files written per pass: %zu)\n",
              static_cast<double>(writes_after - writes_before) / passes,
              static_cast<std::size_t>(std::count_if(one_pass_appends.begin(), one_pass_appends.end(),
                                                     [](const AppendedFile& f) { return !f.bytes.empty(); })));
  std::printf("files opened and closed per pass: %zu\n", one_pass_appends.size());
}

}  // namespace

int main(int argc, char** argv) {
  pass_directory = make_directory("timeprobe-pass-bench");
  baseline_directory = make_directory("timeprobe-baseline-bench");
  set_up(pass_directory);
  for (const AppendedFile& f : one_pass_appends) std::ofstream(baseline_directory / f.name, std::ios::binary);
  baseline_fd = ::open(baseline_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

  if (argc == 3 && std::strcmp(argv[1], "--passes") == 0) {
    const long passes = std::atol(argv[2]);
    for (long i = 0; i < passes; ++i) run_one_pass();
  } else if (argc == 3 && std::strcmp(argv[1], "--baseline") == 0) {
    const long passes = std::atol(argv[2]);
    for (long i = 0; i < passes; ++i) baseline_pass(baseline_fd);
  } else {
    benchmark::Initialize(&argc, argv);
    CapturingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double pass = reporter.nanoseconds["BM_Pass/min_time:2.000"];
    const double base = reporter.nanoseconds["BM_Baseline/min_time:2.000"];
    if (pass > 0 && base > 0)
      std::printf("pass %.2f us, baseline %.2f us, ratio %.3f (one run after the other)\n",
                  pass / 1000, base / 1000, pass / base);
    std::printf("ratio, median of interleaved rounds: %.3f (target <= 1.1)\n", interleaved_ratio());
    report_allocations_and_writes();
  }
  console_stop();
  set_time_of_day_source(nullptr);
  set_console_platform({});
  std::filesystem::current_path("/");
  std::filesystem::remove_all(pass_directory);
  std::filesystem::remove_all(baseline_directory);
  return 0;
}
