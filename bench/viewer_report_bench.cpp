// timeprobe-view --report against --check on the same full-range run (65536 passes), side
// by side in one run: the report does the check's whole work, then reads the clock file
// once more and builds its page, so it should take about the check's time. The run is
// made first by the real timeprobe in-process, in a temporary directory removed at the
// end; its clock jumps by hours from pass to pass, so that nearly every gap is irregular
// and the page is as full as a run can make it: all the hours of the run, an irregular
// gap marked in every column of the gap chart, the table of irregular gaps at its limit.
//
// Figures: the median of interleaved rounds of both programs started the same way (fork
// and exec, standard output to /dev/null), the page's size, and the peak resident memory
// of both. Ends with status 1 when the report takes more than 1.5 times the check's time,
// its page is larger than 1 MB, or either program fails. With --quick: one round on a run
// of 600 passes, the page and the statuses only.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_mode.h"
#include "bench/viewer_bench_run.h"
#include "tests/support/scratch_directory.h"

namespace {

using viewer_bench::Child;
using viewer_bench::Clock;
using viewer_bench::make_run;
using viewer_bench::median;
using viewer_bench::run_child;

constexpr int rounds = 9;
constexpr double target_ratio = 1.5;
constexpr uintmax_t page_limit = 1024 * 1024;

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a failure ends the benchmark with abort().
int main(int argc, char** argv) {
  const bool quick = quick_run(argc, argv);
  const int round_count = quick ? 1 : rounds;
  const ScratchDirectory base("viewer-report-bench");
  const std::filesystem::path full = base.path() / "full";
  const std::filesystem::path page = base.path() / "report.html";
  const auto made = Clock::now();
  make_run(full, quick ? 0 : -32768, quick ? 599 : 32767);
  std::printf("run made in %.1f s\n", std::chrono::duration<double>(Clock::now() - made).count());

  const std::vector<std::string> check = {VIEWER_PATH, "--check", full.string()};
  const std::vector<std::string> report = {VIEWER_PATH, "--report", page.string(), full.string()};
  run_child(check);  // the page cache holds the files from here on
  std::vector<double> check_ms, report_ms;
  long check_rss = 0;
  long report_rss = 0;
  int status = 0;
  for (int i = 0; i < round_count; ++i) {
    const Child c = run_child(check);
    const Child r = run_child(report);
    check_ms.push_back(c.ms);
    report_ms.push_back(r.ms);
    check_rss = std::max(check_rss, c.max_rss_kb);
    report_rss = std::max(report_rss, r.max_rss_kb);
    status = std::max({status, c.status, r.status});
  }
  const uintmax_t bytes = std::filesystem::exists(page) ? std::filesystem::file_size(page) : 0;
  const double ratio = median(report_ms) / median(check_ms);
  std::printf("timeprobe-view --check:         %7.2f ms (median of %d)\n", median(check_ms),
              round_count);
  std::printf("timeprobe-view --report:        %7.2f ms, ratio %.2f (target <= %.1f)\n",
              median(report_ms), ratio, target_ratio);
  std::printf("the page: %ju bytes (limit %ju)\n", bytes, page_limit);
  std::printf("peak memory: --check %ld kB, --report %ld kB\n", check_rss, report_rss);
  const bool ok =
      (quick || ratio <= target_ratio) && status == 0 && bytes > 0 && bytes <= page_limit;
  if (quick) std::printf("a quick run: its times are not judged\n");
  if (!ok) std::printf("FAILED: a figure is off its target\n");
  return ok ? 0 : 1;
}
