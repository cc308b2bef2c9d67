// The search of timeprobe --resume on a full-range run (65536 passes) cut inside its last
// pass's log block, against the check of the same folder, both in-process, side by side
// in interleaved rounds: the CPU time of each (CLOCK_PROCESS_CPUTIME_ID). The search
// finds the cut and checks the run up to it in one reading of the files, so it should
// cost little more than the check; the target is 1.15 times its CPU time.
//
// The folder is a copy of the run with bytes cut off its progress log; the search only
// reads, so every round sees the same folder. Ends with status 1 when the point found is
// not the last complete pass, its lengths are not those of a run made one pass shorter,
// or (in the measured run only) the ratio is off its target.
//
//   resume_search_bench            the figures, at full size
//   resume_search_bench --quick    one round on a run of 600 passes: the point, no times
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_mode.h"
#include "bench/viewer_bench_run.h"
#include "run_format/model/output_files.h"
#include "run_format/run_check.h"
#include "run_format/run_files.h"
#include "tests/support/scratch_directory.h"
#include "timeprobe/resume_point.h"

namespace {

using viewer_bench::make_run;
using viewer_bench::median;
constexpr int rounds = 9;
constexpr double target_ratio = 1.15;
constexpr uintmax_t cut_bytes = 100;  // into the last log block, about 180 bytes long

double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

template <class F>
double cpu_ms_of(F&& f) {
  const double start = cpu_ms();
  f();
  return cpu_ms() - start;
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a failure ends the benchmark with abort().
int main(int argc, char** argv) {
  const bool quick = quick_run(argc, argv);
  const int first = quick ? 0 : -32768;
  const int last = quick ? 599 : 32767;
  const auto passes = static_cast<uint32_t>(last - first + 1);
  const ScratchDirectory base("resume-search-bench");
  const std::filesystem::path whole = base.path() / "whole";
  const std::filesystem::path cut = base.path() / "cut";
  const std::filesystem::path shorter = base.path() / "shorter";
  make_run(whole, first, last);
  make_run(shorter, first, last - 1);
  std::filesystem::copy(whole, cut);
  const std::filesystem::path log = cut / output_files[counter_log_file];
  const uintmax_t log_size = std::filesystem::file_size(log);
  std::filesystem::resize_file(log, log_size - cut_bytes);

  std::vector<double> search_ms, check_ms;
  ResumeSearch found;
  for (int i = 0; i < (quick ? 1 : rounds); ++i) {
    check_ms.push_back(cpu_ms_of([&] { check_run(RunDirectory(cut.string()), nullptr); }));
    search_ms.push_back(cpu_ms_of([&] { found = find_resume_point(cut.string()); }));
  }

  // The point is where a run of one pass fewer ends, file for file (the clock cycles
  // through the same readings from the first pass on).
  bool ok = found.point && found.point->complete == passes - 1;
  for (std::size_t f = 0; ok && f < output_files.size(); ++f)
    ok = found.point->lengths[f] == std::filesystem::file_size(shorter / output_files[f]);
  const double ratio = median(search_ms) / median(check_ms);
  std::printf("run of %u passes cut inside its last log block, CPU time, median of %d:\n", passes,
              quick ? 1 : rounds);
  std::printf("the check (check_run):              %7.2f ms\n", median(check_ms));
  std::printf("the resume's search (one reading):  %7.2f ms, ratio %.2f (target <= %.2f)\n",
              median(search_ms), ratio, target_ratio);
  if (quick) std::printf("a quick run: its times are not judged\n");
  ok = ok && (quick || ratio <= target_ratio);
  if (!ok)
    std::printf("FAILED: %s\n", found.point ? "a figure is off its target" : found.refusal.c_str());
  return ok ? 0 : 1;
}
