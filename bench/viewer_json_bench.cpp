// timeprobe-view --json against --csv on the same full-range run (65536 passes), side by
// side in one run: both check the run, then draw every pass again from the clock file;
// the JSON writes more per pass and keeps the gaps for their median, so it should take at
// most twice the CSV's time, in memory that does not grow with the run but for the gaps.
// The run is made first by the real timeprobe in-process, in a temporary directory
// removed at the end.
//
// Figures: the median of interleaved rounds of both programs started the same way (fork
// and exec, standard output to /dev/null), and the peak resident memory of both, against
// the JSON of a 10-pass run. Ends with status 1 when the JSON takes more than twice the
// CSV's time, or either program fails. With --quick: one round on a run of 600 passes,
// the statuses only.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_mode.h"
#include "bench/viewer_bench_run.h"
#include "tests/support/scratch_directory.h"

namespace {

using viewer_bench::Clock;
using viewer_bench::make_run;

constexpr int rounds = 9;
constexpr double target_ratio = 2.0;

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a failure ends the benchmark with abort().
int main(int argc, char** argv) {
  const bool quick = quick_run(argc, argv);
  const int round_count = quick ? 1 : rounds;
  const ScratchDirectory base("viewer-json-bench");
  const std::filesystem::path full = base.path() / "full";
  const std::filesystem::path small = base.path() / "small";
  const auto made = Clock::now();
  make_run(full, quick ? 0 : -32768, quick ? 599 : 32767);
  make_run(small, 0, 9);
  std::printf("runs made in %.1f s\n", std::chrono::duration<double>(Clock::now() - made).count());

  const std::vector<std::string> csv = {VIEWER_PATH, "--csv", "-", full.string()};
  const std::vector<std::string> json = {VIEWER_PATH, "--json", "-", full.string()};
  const viewer_bench::Pair pair = viewer_bench::run_pair(csv, json, round_count);
  int status = pair.status;
  const long csv_rss = pair.first_rss_kb;
  const long json_rss = pair.second_rss_kb;
  const viewer_bench::Child small_json =
      viewer_bench::run_child({VIEWER_PATH, "--json", "-", small.string()});
  status = std::max(status, small_json.status);
  const double ratio = pair.second_ms / pair.first_ms;
  std::printf("timeprobe-view --csv:   %7.2f ms (median of %d)\n", pair.first_ms, round_count);
  std::printf("timeprobe-view --json:  %7.2f ms, ratio %.2f (target <= %.1f)\n", pair.second_ms,
              ratio, target_ratio);
  std::printf("peak memory: --csv %ld kB, --json %ld kB, --json of 10 passes %ld kB\n", csv_rss,
              json_rss, small_json.max_rss_kb);
  const bool ok = (quick || ratio <= target_ratio) && status == 0;
  if (quick) std::printf("a quick run: its times are not judged\n");
  if (!ok) std::printf("FAILED: a figure is off its target\n");
  return ok ? 0 : 1;
}
