// How late pause_ms returns and how often it wakes on the way, beside the baseline of an
// absolute clock_nanosleep on CLOCK_MONOTONIC to the same kind of deadline. Overshoot =
// time slept - time asked, on CLOCK_MONOTONIC around each pause; wake-ups = voluntary
// context switches of the thread (getrusage RUSAGE_THREAD), one per sleep the kernel
// woke it from. Series: short pauses of 1-20 ms, a few of 1000 ms, and with
// --sample-pause one of timeprobe's pauses after a pass (sample_pause_ms). The minimum
// overshoot must never be negative: a pause is never short. Then pauses while another thread sends SIGWINCH and
// SIGCONT every 3 ms (the console's handlers installed, so every signal wakes the sleep,
// which then sleeps on to its deadline), and how soon a SIGINT (the break key) ends a
// long pause. Ends with status 1 when a pause of pause_ms returns early or wakes more
// than once without a signal; with --quick, fewer pauses and no break latency.
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_mode.h"
#include "console/terminal/break_request.h"
#include "console/terminal/terminal_signals.h"
#include "console/text_console/console.h"
#include "run_format/model/run_values.h"

namespace {

using Clock = std::chrono::steady_clock;

long voluntary_switches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

// The console every measured pause runs on; never started (see main).
Console& bench_console() {
  static Console console;
  return console;
}

void console_pause(uint16_t ms) { bench_console().pause_ms(ms); }

// The baseline: one absolute sleep to the deadline, as precise as the kernel sleeps.
void absolute_nanosleep(uint16_t ms) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  const long long end_ns = static_cast<long long>(deadline.tv_sec) * 1'000'000'000LL +
                           deadline.tv_nsec + static_cast<long long>(ms) * 1'000'000LL;
  deadline.tv_sec = static_cast<time_t>(end_ns / 1'000'000'000LL);
  deadline.tv_nsec = static_cast<long>(end_ns % 1'000'000'000LL);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

struct Series {
  std::vector<double> overshoot_ms;  // sorted
  std::vector<long> wakeups;         // sorted
};

Series measure(int count, uint16_t (*length)(int), void (*sleep)(uint16_t)) {
  Series s;
  for (int i = 0; i < count; ++i) {
    const uint16_t ms = length(i);
    const long switches = voluntary_switches();
    const auto start = Clock::now();
    sleep(ms);
    const double slept = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    s.wakeups.push_back(voluntary_switches() - switches);
    s.overshoot_ms.push_back(slept - ms);
  }
  std::sort(s.overshoot_ms.begin(), s.overshoot_ms.end());
  std::sort(s.wakeups.begin(), s.wakeups.end());
  return s;
}

double mean(const std::vector<long>& values) {
  double sum = 0;
  for (const long v : values) sum += static_cast<double>(v);
  return sum / static_cast<double>(values.size());
}

void print(const char* name, const char* sleeper, const Series& s) {
  const auto& o = s.overshoot_ms;
  std::printf(
      "%-22s %-16s n=%3zu  overshoot min %+.3f  median %.3f  max %.3f ms  "
      "wake-ups mean %.2f max %ld\n",
      name, sleeper, o.size(), o.front(), o[o.size() / 2], o.back(), mean(s.wakeups),
      s.wakeups.back());
}

// Prints both series; false when a pause of pause_ms was short or woke more than once.
bool compare(const char* name, int count, uint16_t (*length)(int)) {
  const Series ours = measure(count, length, console_pause);
  print(name, "pause_ms", ours);
  print(name, "clock_nanosleep", measure(count, length, absolute_nanosleep));
  return ours.overshoot_ms.front() >= 0 && ours.wakeups.back() <= 1;
}

uint16_t short_pause(int i) { return static_cast<uint16_t>(1 + i % 20); }
uint16_t long_pause(int) { return 1000; }
uint16_t sample_pause(int) { return sample_pause_ms; }

void print_with_signals() {
  std::atomic<bool> done{false};
  const pthread_t sleeper = pthread_self();
  std::thread interrupts([&] {
    for (int i = 0; !done; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      pthread_kill(sleeper, i % 2 == 0 ? SIGWINCH : SIGCONT);
    }
  });
  print("1-20 ms, signal/3 ms", "pause_ms", measure(100, short_pause, console_pause));
  done = true;
  interrupts.join();
  clear_break_request();
}

// A SIGINT 50 ms into a pause after a pass: how long until pause_ms returns.
void print_break_latency() {
  constexpr int rounds = 5;
  std::vector<double> latencies;
  const pthread_t sleeper = pthread_self();
  for (int i = 0; i < rounds; ++i) {
    std::atomic<Clock::time_point> sent_at{};
    std::thread breaker([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      sent_at = Clock::now();
      pthread_kill(sleeper, SIGINT);
    });
    bench_console().pause_ms(sample_pause_ms);
    const auto returned = Clock::now();
    breaker.join();
    clear_break_request();
    latencies.push_back(
        std::chrono::duration<double, std::milli>(returned - sent_at.load()).count());
  }
  std::sort(latencies.begin(), latencies.end());
  std::printf("SIGINT -> %u ms pause_ms returns, %d rounds: median %.3f ms, max %.3f ms\n",
              unsigned{sample_pause_ms}, rounds, latencies[latencies.size() / 2], latencies.back());
}

}  // namespace

// A console that is never started: pause_ms has no terminal to show anything on and uses
// the real monotonic clock; the signal handlers and their wake-up pipe are installed
// directly, as Console::start would.
int main(int argc, char** argv) {
  const bool quick = quick_run(argc, argv);
  const bool with_sample_pause = argc == 2 && std::strcmp(argv[1], "--sample-pause") == 0;
  if (!install_terminal_signals()) return 1;
  bench_console().pause_ms(1);  // the timer is made at the first pause
  bool kept = compare("1-20 ms", quick ? 40 : 200, short_pause);
  kept = compare("1000 ms", quick ? 1 : 3, long_pause) && kept;
  if (with_sample_pause)
    kept = compare((std::to_string(sample_pause_ms) + " ms").c_str(), 1, sample_pause) && kept;
  print_with_signals();
  std::printf("target: 1 wake-up per pause, overshoot no worse than clock_nanosleep\n");
  std::printf("pause_ms never early, never more than 1 wake-up: %s\n", kept ? "met" : "MISSED");
  if (!quick) print_break_latency();
  uninstall_terminal_signals();
  return kept ? 0 : 1;
}
