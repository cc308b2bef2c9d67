// How often `timeprobe-view --follow` wakes while it follows a live run beside a second
// follower of the same run, against a process blocked in one poll() over the same span
// as the baseline. A run of 12 passes is made first by the real timeprobe in-process,
// with the files' sizes kept after every pass; the benchmark then writes it pass by pass
// into a fresh folder whose lock a child of it holds, as timeprobe does, leaving the
// followers idle for a while between passes, and lists the folder once in each idle
// span, as `watch ls` would. Every sleep of a follower is one voluntary context switch
// (/proc/PID/status), so the count over the passes is its wake-ups: one per pass written,
// none for the other follower's reading or the listing. It also gives how soon each pass
// reaches the followers' output and how soon they end once the lock's holder ends. Ends
// with status 1 when a follower wakes more than once per pass or misses a pass.
//
// The followers run without a terminal (their standard output a pipe the benchmark
// reads), so each prints one line per pass; on a terminal they wait the same way. With --quick the
// run has 5 passes 100 ms apart: the count of wake-ups is judged the same way.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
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

// A child holding the run's lock as timeprobe does, until the pipe it waits on is closed.
pid_t start_lock_holder(const std::filesystem::path& dir, int& hold) {
  int pipes[2];
  int ready[2];
  if (pipe2(pipes, O_CLOEXEC) != 0 || pipe2(ready, O_CLOEXEC) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(pipes[1]);
    const int lock = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct flock visible {};
    visible.l_type = F_RDLCK;
    visible.l_whence = SEEK_SET;
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0 || fcntl(lock, F_OFD_SETLK, &visible) != 0)
      _exit(1);
    if (write(ready[1], "y", 1) != 1) _exit(1);
    char ignored;
    while (read(pipes[0], &ignored, 1) > 0) {
    }
    _exit(0);
  }
  close(pipes[0]);
  close(ready[1]);
  char answer = 'n';
  const bool locked = read(ready[0], &answer, 1) == 1 && answer == 'y';
  close(ready[0]);
  hold = pipes[1];
  return locked ? pid : -1;
}

// Until `pid` sleeps in poll(): the system call /proc/PID/syscall names ("running" while
// it runs), in state 'S'; false when it ends first.
bool wait_until_polling(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  for (;;) {
    std::ifstream call(proc + "/syscall");
    std::string word;
    if (!(call >> word)) return false;
    const bool polling = word == std::to_string(SYS_poll) || word == std::to_string(SYS_ppoll);
    if (polling && process_status(pid, "State").find('S') != std::string::npos) return true;
    std::this_thread::yield();
  }
}

void list_folder(const std::filesystem::path& dir) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) (void)entry;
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

namespace {

// One measurement; 0 when both followers woke at most once per pass and ended well.
int measure(bool quick) {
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
  int hold = -1;
  ChildGuard holder{start_lock_holder(live.path(), hold)};
  if (holder.pid <= 0) return 1;

  struct Follower {
    ChildGuard child;
    int out = -1;
    std::string text;
    long before = 0;
  };
  std::array<Follower, 2> followers;
  write_pass(made.path(), live.path(), sizes, 1);
  for (Follower& f : followers) {
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) return 1;
    f.child.pid = start_follower(live.path(), pipe_fds[1]);
    close(pipe_fds[1]);
    f.out = pipe_fds[0];
    if (!read_lines(f.out, f.text, 1)) return 1;
  }

  // Counted from when each sleeps in its wait for the next pass, so that what it still
  // does after its first line (its watch set for the holder) is not taken for a wake-up.
  for (Follower& f : followers) {
    if (!wait_until_polling(f.child.pid)) return 1;
    f.before = voluntary_switches(f.child.pid);
  }
  const long baseline_before = voluntary_switches(baseline.pid);
  const auto start = Clock::now();
  std::vector<double> latency_ms;
  for (int pass = 2; pass <= passes; ++pass) {
    std::this_thread::sleep_for(idle / 2);
    list_folder(live.path());
    std::this_thread::sleep_for(idle / 2);
    const auto written = Clock::now();
    write_pass(made.path(), live.path(), sizes, static_cast<std::size_t>(pass));
    for (Follower& f : followers)
      if (!read_lines(f.out, f.text, pass)) return 1;
    latency_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - written).count());
  }
  std::this_thread::sleep_for(idle);
  std::array<long, 2> wakes{};
  for (std::size_t i = 0; i < followers.size(); ++i)
    wakes[i] = voluntary_switches(followers[i].child.pid) - followers[i].before;
  const long baseline_wakes = voluntary_switches(baseline.pid) - baseline_before;
  const double span_s = std::chrono::duration<double>(Clock::now() - start).count();

  const auto released = Clock::now();
  close(hold);
  waitpid(holder.pid, nullptr, 0);
  holder.pid = -1;
  bool ended_well = true;
  for (Follower& f : followers) {
    int status = 0;
    char sink[4096];
    while (read(f.out, sink, sizeof sink) > 0) {
    }
    waitpid(f.child.pid, &status, 0);
    f.child.pid = -1;
    ended_well = ended_well && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  const double end_ms = std::chrono::duration<double, std::milli>(Clock::now() - released).count();

  const int written = passes - 1;
  std::printf("%d passes written over %.2f s, %lld ms idle before each, one listing in it\n",
              written, span_s, static_cast<long long>(idle.count()));
  std::printf(
      "wake-ups (voluntary context switches):  followers %ld and %ld, baseline blocked in "
      "poll() %ld\n",
      wakes[0], wakes[1], baseline_wakes);
  std::printf("pass written to both lines out:         median %.2f ms, longest %.2f ms\n",
              median(latency_ms), *std::max_element(latency_ms.begin(), latency_ms.end()));
  std::printf("holder's end to both followers' end:    %.2f ms, %s\n", end_ms,
              ended_well ? "status 0" : "a bad status");
  const bool ok = wakes[0] <= written && wakes[1] <= written && ended_well;
  if (!ok) std::printf("FAILED: more than one wake-up per pass, or a bad end\n");
  return ok ? 0 : 1;
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a failure ends the benchmark with abort().
int main(int argc, char** argv) {
  alarm(120);  // a follower that never answers ends the benchmark, and its children with it
  const bool quick = quick_run(argc, argv);
  // A loaded machine now and then adds a sleep to a follower that is none of its waits
  // (one more wake-up in a round, never in two rounds running). The quick check, which
  // the test command runs beside everything else, fails only when three rounds in a row
  // count too many: a follower that wakes twice per pass, or for another's reading, does
  // in every round.
  const int rounds = quick ? 3 : 1;
  int status = 1;
  for (int round = 1; round <= rounds && status != 0; ++round) {
    if (round > 1) std::printf("round %d of %d:\n", round, rounds);
    status = measure(quick);
  }
  return status;
}
