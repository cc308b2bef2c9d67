// timeprobe --resume on a full-range run (65536 passes) cut inside its last pass's log
// block: how long from the start of the program to the end of its first resumed pass,
// side by side with timeprobe-view --check on the same folder. The resume reads the run
// once through the check (bounded to the complete passes) after working out the files'
// lengths from the model, so it should cost little more than the check; the target is
// one second.
//
// The program runs with no terminal (a new session), its output to /dev/null. The first
// pass is done once the progress log is whole again: the resume cuts the log back to its
// complete passes, and the pass's log block, the last thing a pass writes, brings it back
// to the length it had before the cut (its fields have fixed widths). The folder's
// inotify events only wake the wait, which looks at the length each time. The run is
// then ended with SIGTERM in its pause, and the next round cuts it again.
//
//   resume_start_bench           the figures, status 1 when the resume misses its target
//   resume_start_bench --quick   one round on a run of 16 passes: the resume's result only
#include <fcntl.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_mode.h"
#include "bench/viewer_bench_run.h"
#include "run_format/model/output_files.h"
#include "tests/support/scratch_directory.h"
#include "timeprobe/resume_point.h"

namespace {

using viewer_bench::Clock;
using viewer_bench::make_run;
using viewer_bench::median;
constexpr int rounds = 5;
constexpr double target_ms = 1000.0;
constexpr uintmax_t cut_bytes = 100;  // into the last log block, about 150 bytes long

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void cut_last_pass(const std::filesystem::path& dir) {
  const std::filesystem::path log = dir / output_files[counter_log_file];
  std::filesystem::resize_file(log, std::filesystem::file_size(log) - cut_bytes);
}

pid_t start(const std::vector<std::string>& argv, const std::filesystem::path& dir) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Waits until the progress log at `log` is `whole` bytes long again; false after 10 s
// without an event in the folder.
bool wait_first_pass(int notify, const std::filesystem::path& log, uintmax_t whole) {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    std::error_code missing;
    if (std::filesystem::file_size(log, missing) == whole) return true;
    pollfd fd{notify, POLLIN, 0};
    if (poll(&fd, 1, 10'000) <= 0) return false;
    [[maybe_unused]] const ssize_t n = read(notify, buffer, sizeof buffer);
  }
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a failure ends the benchmark with abort().
int main(int argc, char** argv) {
  const bool quick = quick_run(argc, argv);
  const int last = quick ? 15 : 32767;
  const int first = quick ? 0 : -32768;
  const auto passes = static_cast<uint32_t>(last - first + 1);
  const int round_count = quick ? 1 : rounds;
  const ScratchDirectory base("resume-bench");
  const std::filesystem::path full = base.path() / "full";
  make_run(full, first, last);
  const std::filesystem::path log = full / output_files[counter_log_file];
  const uintmax_t whole_log = std::filesystem::file_size(log);
  std::vector<double> resume_ms, check_ms, search_ms;
  bool ok = true;
  for (int i = 0; i < round_count && ok; ++i) {
    cut_last_pass(full);
    const auto check_start = Clock::now();
    const int check_status = wait_for(start({VIEWER_PATH, "--check", full.string()}, full));
    check_ms.push_back(ms_since(check_start));
    const auto search_start = Clock::now();
    const ResumeSearch found = find_resume_point(full.string());
    search_ms.push_back(ms_since(search_start));
    // The check calls the half-written log block a difference (status 1): it is one.
    ok = check_status == 1 && found.point && found.point->complete == passes - 1;

    const int notify = inotify_init1(IN_CLOEXEC);
    inotify_add_watch(notify, full.c_str(), IN_CLOSE_WRITE | IN_MODIFY);
    const auto resume_start = Clock::now();
    const pid_t resumed = start({TIMEPROBE_PATH, "--resume"}, full);
    ok = wait_first_pass(notify, log, whole_log) && ok;
    resume_ms.push_back(ms_since(resume_start));
    kill(resumed, SIGTERM);
    ok = wait_for(resumed) == 128 + SIGTERM && ok;
    close(notify);
  }
  if (!ok) {
    std::printf("FAILED: the cut run was not resumed from pass %u\n", passes);
    return 1;
  }
  std::printf("run of %u passes cut inside its last pass (%u complete), median of %d:\n", passes,
              passes - 1, round_count);
  std::printf("timeprobe-view --check:               %7.2f ms\n", median(check_ms));
  std::printf("timeprobe --resume to its first pass: %7.2f ms (target < %.0f)\n", median(resume_ms),
              target_ms);
  std::printf("  of which the search, in-process:    %7.2f ms\n", median(search_ms));
  return quick || median(resume_ms) < target_ms ? 0 : 1;
}
