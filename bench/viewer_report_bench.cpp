// timeprobe-view --report, --summary and --svg against --check on the same full-range run
// (65536 passes), side by side in one run: each does the check's whole work first (the
// report then reads the clock file once more and builds its page), so each should take
// about the check's time. The run is
// made first by the real timeprobe in-process, in a temporary directory removed at the
// end; its clock jumps by hours from pass to pass, so that nearly every gap is irregular
// and the page is as full as a run can make it: all the hours of the run, an irregular
// gap marked in every column of the gap chart, the table of irregular gaps at its limit.
//
// Figures: the median of interleaved rounds of the four started the same way (fork and
// exec, standard output to /dev/null), the page's size, and the peak resident memory of
// the check and the report. Ends with status 1 when any of the three takes more than 1.2
// times the check's time, the page is larger than 1 MB, or a program fails. With --quick: one round on a run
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
constexpr double target_ratio = 1.2;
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
  const std::vector<std::string> summary = {VIEWER_PATH, "--summary", full.string()};
  const std::vector<std::string> svg = {VIEWER_PATH, "--svg", "-", full.string()};
  run_child(check);  // the page cache holds the files from here on
  std::vector<double> check_ms, report_ms, summary_ms, svg_ms;
  long check_rss = 0;
  long report_rss = 0;
  int status = 0;
  for (int i = 0; i < round_count; ++i) {
    const Child c = run_child(check);
    const Child r = run_child(report);
    const Child m = run_child(summary);
    const Child g = run_child(svg);
    check_ms.push_back(c.ms);
    report_ms.push_back(r.ms);
    summary_ms.push_back(m.ms);
    svg_ms.push_back(g.ms);
    check_rss = std::max(check_rss, c.max_rss_kb);
    report_rss = std::max(report_rss, r.max_rss_kb);
    status = std::max({status, c.status, r.status, m.status, g.status});
  }
  const uintmax_t bytes = std::filesystem::exists(page) ? std::filesystem::file_size(page) : 0;
  const double ratio = median(report_ms) / median(check_ms);
  const double summary_ratio = median(summary_ms) / median(check_ms);
  const double svg_ratio = median(svg_ms) / median(check_ms);
  std::printf("timeprobe-view --check:         %7.2f ms (median of %d)\n", median(check_ms),
              round_count);
  std::printf("timeprobe-view --report:        %7.2f ms, ratio %.2f (target <= %.1f)\n",
              median(report_ms), ratio, target_ratio);
  std::printf("timeprobe-view --summary:       %7.2f ms, ratio %.2f (target <= %.1f)\n",
              median(summary_ms), summary_ratio, target_ratio);
  std::printf("timeprobe-view --svg -:         %7.2f ms, ratio %.2f (target <= %.1f)\n",
              median(svg_ms), svg_ratio, target_ratio);
  std::printf("the page: %ju bytes (limit %ju)\n", bytes, page_limit);
  std::printf("peak memory: --check %ld kB, --report %ld kB\n", check_rss, report_rss);
  const bool ok =
      (quick || std::max({ratio, summary_ratio, svg_ratio}) <= target_ratio) && status == 0 &&
      bytes > 0 && bytes <= page_limit;
  if (quick) std::printf("a quick run: its times are not judged\n");
  if (!ok) std::printf("FAILED: a figure is off its target\n");
  return ok ? 0 : 1;
}
