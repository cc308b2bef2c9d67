// timeprobe-view --check on a full-range run (65536 passes, about 30 MB in fifteen
// files) against `wc -l` over the same files, side by side in one run: both read every
// byte once, wc only counts line ends, the check rebuilds every pass and compares every
// record, block and byte. Beside them the CSV export to /dev/null against `cat` of the
// same files to /dev/null: the export checks the run, then draws its passes again and
// writes a row per mark. The run is made first by the real timeprobe in-process (its
// pauses return at once), in a temporary directory that is removed at the end.
//
// Figures: the median of interleaved rounds for wc -l, cat and the program started the
// same way (fork and exec, standard output to /dev/null), the check alone in-process,
// and the peak resident memory of the program on a 10-pass run and on the full-range
// one, which must be the same (the files are streamed); the CPU times of each beside, as
// the wall times take in whatever the host makes a program wait for. Ends with status 1 when the
// check takes more than four times wc's time, the CSV more than four times cat's, the
// memory grows with the run, or the full-range run is not found consistent.
//
//   viewer_check_bench                 the figures
//   viewer_check_bench --quick         one round on a run of 4096 passes: the findings and
//                                      the memory against the 10-pass run, no times
//   viewer_check_bench --make DIR      only makes the full-range run in DIR, for perf
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_mode.h"
#include "bench/viewer_bench_run.h"
#include "run_format/model/input_log_text.h"
#include "run_format/model/output_files.h"
#include "run_format/run_check.h"
#include "run_format/run_files.h"
#include "tests/support/scratch_directory.h"

namespace {

using viewer_bench::Child;
using viewer_bench::Clock;
using viewer_bench::make_run;
using viewer_bench::median;
using viewer_bench::run_child;
constexpr int rounds = 9;
constexpr double target_ratio = 4.0;
constexpr double csv_target_ratio = 4.0;
constexpr long memory_slack_kb = 512;

// The command `argv` over the run's fifteen files.
std::vector<std::string> over_files(std::vector<std::string> argv,
                                    const std::filesystem::path& dir) {
  for (std::string_view name : output_files) argv.push_back((dir / name).string());
  argv.push_back((dir / input_log_file).string());
  return argv;
}

uint64_t run_bytes(const std::filesystem::path& dir) {
  uint64_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) total += entry.file_size();
  return total;
}

// The wall and CPU times of one command's rounds.
struct Times {
  std::vector<double> wall;
  std::vector<double> cpu;
  Child add(const Child& c) {
    wall.push_back(c.ms);
    cpu.push_back(c.cpu_ms);
    return c;
  }
};

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a failure ends the benchmark with abort().
int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--make") {
    make_run(std::filesystem::absolute(argv[2]), -32768, 32767);
    return 0;
  }
  const bool quick = quick_run(argc, argv);
  const int first = quick ? 0 : -32768;
  const int last = quick ? 4095 : 32767;
  const auto passes = static_cast<uint64_t>(last - first + 1);
  const int round_count = quick ? 1 : rounds;
  const ScratchDirectory base("viewer-bench");
  const std::filesystem::path full = base.path() / "full";
  const std::filesystem::path small = base.path() / "small";
  const auto made = Clock::now();
  make_run(full, first, last);
  make_run(small, 1, 10);
  std::printf("run of %llu passes: %.1f MB in 15 files, made in %.1f s\n",
              static_cast<unsigned long long>(passes), static_cast<double>(run_bytes(full)) / 1e6,
              std::chrono::duration<double>(Clock::now() - made).count());

  const std::vector<std::string> check_full = {VIEWER_PATH, "--check", full.string()};
  const std::vector<std::string> check_small = {VIEWER_PATH, "--check", small.string()};
  const std::vector<std::string> csv_full = {VIEWER_PATH, "--csv", "-", full.string()};
  const std::vector<std::string> wc = over_files({"/usr/bin/wc", "-l"}, full);
  const std::vector<std::string> cat = over_files({"/usr/bin/cat"}, full);
  run_child(wc);  // the page cache holds the files from here on
  Times wc_t, check_t, cat_t, csv_t;
  std::vector<double> in_process_ms;
  long rss_full = 0;
  long rss_small = 0;
  int status_full = 0;
  CheckResult result;
  for (int i = 0; i < round_count; ++i) {
    wc_t.add(run_child(wc));
    const Child c = check_t.add(run_child(check_full));
    rss_full = std::max(rss_full, c.max_rss_kb);
    status_full = std::max(status_full, c.status);
    rss_small = std::max(rss_small, run_child(check_small).max_rss_kb);
    cat_t.add(run_child(cat));
    status_full = std::max(status_full, csv_t.add(run_child(csv_full)).status);
    const auto start = Clock::now();
    result = check_run(RunDirectory(full.string()), nullptr);
    in_process_ms.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }

  const double ratio = median(check_t.wall) / median(wc_t.wall);
  const double csv_ratio = median(csv_t.wall) / median(cat_t.wall);
  std::printf("wc -l over the 15 files:        %7.2f ms (median of %d)\n", median(wc_t.wall),
              round_count);
  std::printf("timeprobe-view --check:         %7.2f ms, ratio %.2f (target <= %.0f)\n",
              median(check_t.wall), ratio, target_ratio);
  std::printf("cat of the 15 files:            %7.2f ms\n", median(cat_t.wall));
  std::printf("timeprobe-view --csv - :        %7.2f ms, ratio %.2f (target <= %.0f)\n",
              median(csv_t.wall), csv_ratio, csv_target_ratio);
  std::printf("CPU time: wc %.2f ms, check %.2f ms (ratio %.2f); cat %.2f ms, CSV %.2f ms (%.2f)\n",
              median(wc_t.cpu), median(check_t.cpu), median(check_t.cpu) / median(wc_t.cpu),
              median(cat_t.cpu), median(csv_t.cpu), median(csv_t.cpu) / median(cat_t.cpu));
  std::printf("the check alone, in-process:    %7.2f ms (%llu passes, %llu records, %s)\n",
              median(in_process_ms), static_cast<unsigned long long>(result.complete_passes),
              static_cast<unsigned long long>(result.records),
              result.consistent() ? "consistent" : "INCONSISTENT");
  std::printf("peak memory: 10 passes %ld kB, %llu passes %ld kB\n", rss_small,
              static_cast<unsigned long long>(passes), rss_full);
  const bool ok = (quick || (ratio <= target_ratio && csv_ratio <= csv_target_ratio)) &&
                  result.consistent() && status_full == 0 && result.complete_passes == passes &&
                  rss_full - rss_small <= memory_slack_kb;
  if (quick) std::printf("a quick run: its times are not judged\n");
  if (!ok) std::printf("FAILED: a figure is off its target\n");
  return ok ? 0 : 1;
}
