// timeprobe-view --check on a full-range run (65536 passes, about 30 MB in fifteen
// files) against `wc -l` over the same files, side by side in one run: both read every
// byte once, wc only counts line ends, the check rebuilds every pass and compares every
// record, block and byte. The run is made first by the real timeprobe in-process (its
// pauses return at once), in a temporary directory that is removed at the end.
//
// Figures: the median of interleaved rounds for wc -l and for the program started the
// same way (fork and exec, standard output to /dev/null), the check alone in-process,
// and the peak resident memory of the program on a 10-pass run and on the full-range
// one, which must be the same (the files are streamed). Ends with status 1 when the
// program takes more than ten times wc's time, its memory grows with the run, or the
// full-range run is not found consistent.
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
constexpr double target_ratio = 10.0;
constexpr long memory_slack_kb = 512;

std::vector<std::string> wc_command(const std::filesystem::path& dir) {
  std::vector<std::string> argv = {"/usr/bin/wc", "-l"};
  for (std::string_view name : output_files) argv.push_back((dir / name).string());
  argv.push_back((dir / input_log_file).string());
  return argv;
}

uint64_t run_bytes(const std::filesystem::path& dir) {
  uint64_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) total += entry.file_size();
  return total;
}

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
  const std::vector<std::string> wc = wc_command(full);
  run_child(wc);  // the page cache holds the files from here on
  std::vector<double> wc_ms, check_ms, in_process_ms;
  long rss_full = 0;
  long rss_small = 0;
  int status_full = 0;
  CheckResult result;
  for (int i = 0; i < round_count; ++i) {
    wc_ms.push_back(run_child(wc).ms);
    const Child c = run_child(check_full);
    check_ms.push_back(c.ms);
    rss_full = std::max(rss_full, c.max_rss_kb);
    status_full = std::max(status_full, c.status);
    rss_small = std::max(rss_small, run_child(check_small).max_rss_kb);
    const auto start = Clock::now();
    result = check_run(RunDirectory(full.string()), nullptr);
    in_process_ms.push_back(
        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }

  const double ratio = median(check_ms) / median(wc_ms);
  std::printf("wc -l over the 15 files:        %7.2f ms (median of %d)\n", median(wc_ms),
              round_count);
  std::printf("timeprobe-view --check:         %7.2f ms, ratio %.2f (target <= %.0f)\n",
              median(check_ms), ratio, target_ratio);
  std::printf("the check alone, in-process:    %7.2f ms (%llu passes, %llu records, %s)\n",
              median(in_process_ms), static_cast<unsigned long long>(result.complete_passes),
              static_cast<unsigned long long>(result.records),
              result.consistent() ? "consistent" : "INCONSISTENT");
  std::printf("peak memory: 10 passes %ld kB, %llu passes %ld kB\n", rss_small,
              static_cast<unsigned long long>(passes), rss_full);
  const bool ok = (quick || ratio <= target_ratio) && result.consistent() && status_full == 0 &&
                  result.complete_passes == passes && rss_full - rss_small <= memory_slack_kb;
  if (quick) std::printf("a quick run: its times are not judged\n");
  if (!ok) std::printf("FAILED: a figure is off its target\n");
  return ok ? 0 : 1;
}
