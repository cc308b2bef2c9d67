// How often `timeprobe-view --follow` wakes while it follows a live run, against a
// process blocked in one poll() over the same span as the baseline. A run of 12 passes
// is made first by the real timeprobe in-process, with the files' sizes kept after every
// pass; the benchmark then writes it pass by pass into a fresh folder whose lock it
// holds, as timeprobe does, leaving the follower idle for a while between passes. Every
// sleep of the follower is one voluntary context switch (/proc/PID/status), so the count
// over the passes is its wake-ups: one per pass written, none in between. It also
// gives how soon each pass reaches the follower's output and how soon the follower ends
// once the lock is given up. Ends with status 1 when the follower wakes more than once
// per pass or misses a pass.
//
// The follower runs without a terminal (its standard output a pipe the benchmark reads),
// so it prints one line per pass; on a terminal it waits the same way. With --quick the
// run has 5 passes 100 ms apart: the count of wake-ups is judged the same way.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_mode.h"
#include "bench/viewer_bench_run.h"
#include "console/program/program.h"
#include "console/terminal/console_clock.h"
#include "console/text_console/console.h"
#include "run_format/model/input_log_text.h"
#include "run_format/model/output_files.h"
#include "tests/support/discarding_terminal.h"
#include "tests/support/process_status.h"
#include "tests/support/run_file_sizes.h"
#include "tests/support/scratch_directory.h"
#include "timeprobe/run_timeprobe.h"
#include "timeprobe/time_of_day.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the files' sizes at every pause: after the exploration line, then after each pass.
class SizeKeepingPauses : public ConsoleClock {
 public:
  explicit SizeKeepingPauses(std::filesystem::path dir) : dir_(std::move(dir)) {}
  bool sleep_until(time_point, int) override {
    sizes.push_back(run_file_sizes(dir_));
    return true;
  }
  time_point now() override { return time_point{}; }
  std::vector<RunFileSizes> sizes;

 private:
  std::filesystem::path dir_;
};

std::vector<RunFileSizes> make_run(const std::filesystem::path& dir, int passes) {
  SizeKeepingPauses pauses(dir);
  viewer_bench::make_run(dir, 1, passes, &pauses);
  return pauses.sizes;
}

std::string whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Appends pass `pass` (0: the state before the first) to every file, in the order a pass
// writes them: the records, the eight byte files, the progress log.
void write_pass(const std::filesystem::path& from, const std::filesystem::path& to,
                const std::vector<RunFileSizes>& sizes, std::size_t pass) {
  std::vector<std::size_t> order;
  for (std::size_t f = first_list_file; f < counter_log_file; ++f) order.push_back(f);
  for (std::size_t f = 0; f < data_file_count; ++f) order.push_back(first_data_file + f);
  order.push_back(counter_log_file);
  for (std::size_t f : order) {
    const uint64_t start = pass == 0 ? 0 : sizes[pass - 1][f];
    const uint64_t end = sizes[pass][f];
    const std::string bytes = whole_file(from / output_files[f]).substr(start, end - start);
    std::ofstream(to / output_files[f], std::ios::binary | std::ios::app) << bytes;
  }
}

pid_t start_follower(const std::filesystem::path& dir, int out) {
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    setsid();  // no controlling terminal: the follower prints lines
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    const std::string path = dir.string();
    execl(VIEWER_PATH, VIEWER_PATH, "--follow", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

pid_t start_baseline() {
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int never[2];
    if (pipe(never) != 0) _exit(1);
    pollfd p{never[0], POLLIN, 0};
    for (;;) poll(&p, 1, -1);
  }
  return pid;
}

// Reads the follower's output until it holds `count` lines; false at its end.
bool read_lines(int in, std::string& text, int count) {
  while (std::count(text.begin(), text.end(), '\n') < count) {
    char buffer[4096];
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n <= 0) return false;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

// Ends and reaps a child on every way out of the benchmark.
struct ChildGuard {
  pid_t pid = -1;
  ~ChildGuard() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a failure ends the benchmark with abort().
int main(int argc, char** argv) {
  alarm(120);  // a follower that never answers ends the benchmark, and its children with it
  const bool quick = quick_run(argc, argv);
  const int passes = quick ? 5 : 12;
  const auto idle = std::chrono::milliseconds(quick ? 100 : 400);
  ScratchDirectory made("follow_bench_run");
  ScratchDirectory live("follow_bench_live");
  const std::vector<RunFileSizes> sizes = make_run(made.path(), passes);
  if (sizes.size() != static_cast<std::size_t>(passes) + 1) {
    std::fprintf(stderr, "the run made %zu pauses, not %d\n", sizes.size(), passes + 1);
    return 1;
  }
  // Forked before the lock is taken, so that it holds no descriptor of it.
  ChildGuard baseline{start_baseline()};
  std::filesystem::copy_file(made.path() / input_log_file, live.path() / input_log_file);
  write_pass(made.path(), live.path(), sizes, 0);
  const int lock = open(live.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) return 1;

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return 1;
  write_pass(made.path(), live.path(), sizes, 1);
  ChildGuard follower{start_follower(live.path(), pipe_fds[1])};
  close(pipe_fds[1]);
  std::string text;
  if (!read_lines(pipe_fds[0], text, 1)) return 1;

  const long follower_before = voluntary_switches(follower.pid);
  const long baseline_before = voluntary_switches(baseline.pid);
  const auto start = Clock::now();
  std::vector<double> latency_ms;
  for (int pass = 2; pass <= passes; ++pass) {
    std::this_thread::sleep_for(idle);
    const auto written = Clock::now();
    write_pass(made.path(), live.path(), sizes, static_cast<std::size_t>(pass));
    if (!read_lines(pipe_fds[0], text, pass)) return 1;
    latency_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - written).count());
  }
  std::this_thread::sleep_for(idle);
  const long follower_wakes = voluntary_switches(follower.pid) - follower_before;
  const long baseline_wakes = voluntary_switches(baseline.pid) - baseline_before;
  const double span_s = std::chrono::duration<double>(Clock::now() - start).count();

  const auto released = Clock::now();
  close(lock);
  int status = 0;
  char sink[4096];
  while (read(pipe_fds[0], sink, sizeof sink) > 0) {
  }
  waitpid(follower.pid, &status, 0);
  follower.pid = -1;
  const double end_ms = std::chrono::duration<double, std::milli>(Clock::now() - released).count();

  const int written = passes - 1;
  std::printf("%d passes written over %.2f s, %lld ms idle before each\n", written, span_s,
              static_cast<long long>(idle.count()));
  std::printf(
      "wake-ups (voluntary context switches):  follower %ld, baseline blocked in poll() %ld\n",
      follower_wakes, baseline_wakes);
  std::printf("pass written to its line out:           median %.2f ms, longest %.2f ms\n",
              median(latency_ms), *std::max_element(latency_ms.begin(), latency_ms.end()));
  std::printf("lock given up to the follower's end:    %.2f ms, status %d\n", end_ms,
              WIFEXITED(status) ? WEXITSTATUS(status) : 128);
  const bool ok = follower_wakes <= written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!ok) std::printf("FAILED: more than one wake-up per pass, or a bad end\n");
  return ok ? 0 : 1;
}
