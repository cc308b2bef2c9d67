// How late pause_ms returns: overshoot = time slept - time asked, measured with
// CLOCK_MONOTONIC around each pause. Three series: short pauses of 1-20 ms, the same
// while another thread sends SIGWINCH and SIGCONT every 3 ms (the console's handlers
// installed, so every signal wakes the sleep, which then sleeps on to its deadline), and
// a few long pauses. The minimum overshoot must never be negative: a pause is never
// short. Last, how soon a SIGINT (the break key) ends a long pause.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "console/terminal/break_request.h"
#include "console/terminal/terminal_signals.h"
#include "console/text_console/console.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<double> overshoots_ms(Console& console, int count, uint16_t (*length)(int)) {
  std::vector<double> result;
  for (int i = 0; i < count; ++i) {
    const uint16_t ms = length(i);
    const auto start = Clock::now();
    console.pause_ms(ms);
    const double slept = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    result.push_back(slept - ms);
  }
  std::sort(result.begin(), result.end());
  return result;
}

void print(const char* name, const std::vector<double>& o) {
  std::printf("%-34s n=%3zu  min %+.3f ms  median %.3f ms  max %.3f ms\n", name, o.size(),
              o.front(), o[o.size() / 2], o.back());
}

uint16_t short_pause(int i) { return static_cast<uint16_t>(1 + i % 20); }
uint16_t long_pause(int) { return 1000; }

// A SIGINT 50 ms into an 18.384 s pause: how long until pause_ms returns.
void print_break_latency(Console& console) {
  constexpr int rounds = 5;
  if (!install_terminal_signals()) std::exit(1);
  std::vector<double> latencies;
  const pthread_t sleeper = pthread_self();
  for (int i = 0; i < rounds; ++i) {
    std::atomic<Clock::time_point> sent_at{};
    std::thread breaker([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      sent_at = Clock::now();
      pthread_kill(sleeper, SIGINT);
    });
    console.pause_ms(18384);
    const auto returned = Clock::now();
    breaker.join();
    clear_break_request();
    latencies.push_back(
        std::chrono::duration<double, std::milli>(returned - sent_at.load()).count());
  }
  uninstall_terminal_signals();
  std::sort(latencies.begin(), latencies.end());
  std::printf("SIGINT -> 18384 ms pause_ms returns, %d rounds: median %.3f ms, max %.3f ms\n",
              rounds, latencies[latencies.size() / 2], latencies.back());
}

}  // namespace

// A console that is never started has no terminal to show anything on, and its pause
// uses the real monotonic clock.
int main() {
  Console console;
  print("1-20 ms", overshoots_ms(console, 200, short_pause));

  if (!install_terminal_signals()) return 1;
  std::atomic<bool> done{false};
  const pthread_t sleeper = pthread_self();
  std::thread interrupts([&] {
    for (int i = 0; !done; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      pthread_kill(sleeper, i % 2 == 0 ? SIGWINCH : SIGCONT);
    }
  });
  print("1-20 ms, a signal every 3 ms", overshoots_ms(console, 100, short_pause));
  done = true;
  interrupts.join();
  uninstall_terminal_signals();
  clear_break_request();

  print("1000 ms", overshoots_ms(console, 3, long_pause));
  std::printf("target: median < 0.5 ms, min >= 0\n");
  print_break_latency(console);
  return 0;
}
