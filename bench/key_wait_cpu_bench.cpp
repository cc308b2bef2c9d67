// Wake-ups of a program waiting for a key, each in a child process on a pseudo terminal
// of its own (openpty; the console's real terminal port drives the slave): wait_for_key,
// the wait the programs make; a loop over key_waiting() until it says yes, for
// comparison; and, as the baseline, a process blocked in one poll() of the terminal
// without a time-out. The figures are the child's voluntary context switches (one per
// sleep the kernel woke it from) and its CPU time over the span, from
// /proc/PID/status and /proc/PID/schedstat. Then how soon a typed key, or a SIGINT (the
// break key), ends a wait_for_key that has gone on for a while, on the steady clock both
// processes share.
// Ends with status 1 when wait_for_key() wakes more often than the one poll().
//   --seconds N   the span watched (default 3)
//   --quick       a span of 1 s, and no latencies
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_mode.h"
#include "console/terminal/break_request.h"
#include "console/terminal/tty_terminal.h"
#include "console/text_console/console.h"
#include "tests/support/process_status.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int latency_rounds = 6;
constexpr auto wait_before_event = std::chrono::milliseconds(700);

enum class Waiter { WaitForKey, KeyWaitingLoop, OnePoll };

struct Child {
  pid_t pid = -1;
  int master = -1;
  int report = -1;  // the child's pipe: a byte once it waits, the time once it is done
};

// Keeps the master's side read, so console output never fills the pty's buffer.
void drain(int master) {
  char sink[4096];
  pollfd p{master, POLLIN, 0};
  while (poll(&p, 1, 0) > 0 && read(master, sink, sizeof sink) > 0) {
  }
}

void send(int fd, const void* bytes, std::size_t size) {
  [[maybe_unused]] const ssize_t n = write(fd, bytes, size);
}

// In the child: the console on the slave, or only the slave for the baseline; a byte on
// the pipe when the wait begins, the steady clock's count when it has ended.
[[noreturn]] void run_waiter(Waiter waiter, int slave, int report) {
  signal(SIGINT, SIG_DFL);
  if (waiter == Waiter::OnePoll) {
    send(report, "w", 1);
    pollfd p{slave, POLLIN, 0};
    poll(&p, 1, -1);
  } else {
    TtyTerminal port(slave);
    Console console({&port, nullptr, {}});
    console.start();
    console.show();
    send(report, "w", 1);
    if (waiter == Waiter::WaitForKey) {
      console.wait_for_key();
    } else {
      while (!console.key_waiting()) {
      }
    }
    clear_break_request();
    const long long at = Clock::now().time_since_epoch().count();
    send(report, &at, sizeof at);
    console.stop();
  }
  _exit(0);
}

Child start(Waiter waiter) {
  Child child;
  int slave = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  int ends[2];
  if (openpty(&child.master, &slave, nullptr, nullptr, &size) != 0 || pipe(ends) != 0) {
    std::perror("openpty");
    std::exit(1);
  }
  child.pid = fork();
  if (child.pid == 0) {
    close(ends[0]);
    close(child.master);
    run_waiter(waiter, slave, ends[1]);
  }
  close(ends[1]);
  close(slave);
  child.report = ends[0];
  char ready = 0;
  if (read(child.report, &ready, 1) != 1) std::exit(1);
  return child;
}

void finish(Child& child) {
  kill(child.pid, SIGKILL);
  waitpid(child.pid, nullptr, 0);
  close(child.master);
  close(child.report);
}

double cpu_ms(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  long long on_cpu_ns = 0;
  schedstat >> on_cpu_ns;
  return static_cast<double>(on_cpu_ns) / 1e6;
}

// Prints the child's wake-ups and CPU time over `span`; gives the wake-ups.
long watch(const char* name, Waiter waiter, std::chrono::seconds span) {
  Child child = start(waiter);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // past its first frame
  drain(child.master);
  const long switches = voluntary_switches(child.pid);
  const double cpu = cpu_ms(child.pid);
  std::this_thread::sleep_for(span);
  const long woke = voluntary_switches(child.pid) - switches;
  std::printf("%-28s %8ld %10.3f %12.3f\n", name, woke, cpu_ms(child.pid) - cpu,
              static_cast<double>(woke) / static_cast<double>(span.count()));
  finish(child);
  return woke;
}

// Time from the event to the child's wait_for_key returning.
double latency_ms(bool by_break) {
  Child child = start(Waiter::WaitForKey);
  std::this_thread::sleep_for(wait_before_event);
  drain(child.master);
  const auto sent = Clock::now();
  if (by_break) {
    kill(child.pid, SIGINT);
  } else {
    send(child.master, "k", 1);
  }
  long long ended = 0;
  if (read(child.report, &ended, sizeof ended) != sizeof ended) std::exit(1);
  finish(child);
  return std::chrono::duration<double, std::milli>(Clock::duration(ended) - sent.time_since_epoch())
      .count();
}

void report_latency(const char* name, bool by_break) {
  std::vector<double> latencies;
  latencies.reserve(latency_rounds);
  for (int i = 0; i < latency_rounds; ++i) latencies.push_back(latency_ms(by_break));
  std::sort(latencies.begin(), latencies.end());
  std::printf(
      "%s -> wait_for_key() returns, %d rounds after %lld ms of waiting: median %.3f ms, "
      "max %.3f ms\n",
      name, latency_rounds, static_cast<long long>(wait_before_event.count()),
      latencies[latencies.size() / 2], latencies.back());
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = quick_run(argc, argv);
  std::chrono::seconds span(quick ? 1 : 3);
  if (argc == 3 && std::strcmp(argv[1], "--seconds") == 0)
    span = std::chrono::seconds(std::atoi(argv[2]));
  std::printf("waiting for a key for %lld s on a pseudo terminal, no key typed\n",
              static_cast<long long>(span.count()));
  std::printf("%-28s %8s %10s %12s\n", "waiter", "wake-ups", "CPU ms", "wake-ups/s");
  const long waiting = watch("wait_for_key()", Waiter::WaitForKey, span);
  watch("loop over key_waiting()", Waiter::KeyWaitingLoop, span);
  const long polling = watch("one poll(), no time-out", Waiter::OnePoll, span);
  const bool kept = waiting <= polling;
  std::printf("target: wait_for_key() as the one poll(), 0 wake-ups: %s\n",
              kept ? "met" : "MISSED");
  if (!quick) {
    report_latency("key typed", false);
    report_latency("SIGINT   ", true);
  }
  return kept ? 0 : 1;
}
