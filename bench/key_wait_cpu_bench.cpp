// CPU time used while a program waits for a key by polling key_waiting(), on a real
// pseudo terminal (openpty; the console's real terminal port drives the slave), beside a
// busy loop over the same time as the baseline. Then how soon a key typed into the
// master, or a SIGINT (the break key), ends such a wait once it has gone on long enough
// for key_waiting's slices to be at their longest. Figures come from getrusage (user +
// system time of this process) and the steady clock.
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "console/terminal/break_request.h"
#include "console/terminal/tty_terminal.h"
#include "console/text_console/console.h"

namespace {

pthread_t main_thread;
using Clock = std::chrono::steady_clock;
constexpr auto wait_span = std::chrono::seconds(2);
constexpr int latency_rounds = 6;
constexpr auto wait_before_event = std::chrono::milliseconds(700);

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Keeps the master's side read, so console output never fills the pty's buffer.
void drain(int master) {
  char sink[4096];
  pollfd p{master, POLLIN, 0};
  while (poll(&p, 1, 0) > 0 && read(master, sink, sizeof sink) > 0) {
  }
}

double cpu_over_span(const std::function<bool()>& check) {
  const double cpu_before = cpu_seconds();
  const auto end = Clock::now() + wait_span;
  long checks = 0;
  while (Clock::now() < end) {
    if (check()) break;
    ++checks;
  }
  const double used = cpu_seconds() - cpu_before;
  std::printf("  %ld checks\n", checks);
  return used;
}

bool never() { return false; }

void type_key(int master) { [[maybe_unused]] const ssize_t n = write(master, "k", 1); }
void send_break(int) { pthread_kill(main_thread, SIGINT); }

// Time from the event to key_waiting() saying yes, in a tight wait loop.
double latency_ms(Console& console, int master, void (*event)(int)) {
  std::atomic<Clock::time_point> sent_at{};
  std::thread sender([&] {
    std::this_thread::sleep_for(wait_before_event);
    sent_at = Clock::now();
    event(master);
  });
  while (!console.key_waiting()) {
  }
  const auto seen = Clock::now();
  sender.join();
  return std::chrono::duration<double, std::milli>(seen - sent_at.load()).count();
}

// Takes the key off the queue (a line read), or forgets the break, for the next round.
void settle(Console& console, int master) {
  if (break_requested()) {
    clear_break_request();
    return;
  }
  char out[console_line_room];
  [[maybe_unused]] const ssize_t n = write(master, "\r", 1);
  console.read_line(out);
  drain(master);
}

void report_latency(Console& console, const char* name, int master, void (*event)(int)) {
  std::vector<double> latencies;
  for (int i = 0; i < latency_rounds; ++i) {
    latencies.push_back(latency_ms(console, master, event));
    settle(console, master);
  }
  std::sort(latencies.begin(), latencies.end());
  std::printf(
      "%s -> key_waiting() true, %d rounds after %lld ms of waiting: median %.3f ms, max %.3f ms\n",
      name, latency_rounds, static_cast<long long>(wait_before_event.count()),
      latencies[latencies.size() / 2], latencies.back());
}

}  // namespace

int main() {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("openpty");
    return 1;
  }
  main_thread = pthread_self();
  TtyTerminal port(slave);
  Console console({&port, nullptr, {}});
  console.start();
  console.show();
  drain(master);

  std::printf("key_waiting() loop for %lld s, no key:\n",
              static_cast<long long>(wait_span.count()));
  const double waiting = cpu_over_span([&console] { return console.key_waiting(); });
  std::printf("busy loop for %lld s:\n", static_cast<long long>(wait_span.count()));
  const double busy = cpu_over_span(never);
  const double span = static_cast<double>(wait_span.count());
  std::printf("CPU while waiting: %.6f s = %.4f %% of a core (target < 0.1 %%)\n", waiting,
              100.0 * waiting / span);
  std::printf("CPU busy loop:     %.6f s = %.2f %% of a core\n", busy, 100.0 * busy / span);

  report_latency(console, "key typed", master, type_key);
  report_latency(console, "SIGINT   ", master, send_break);
  console.stop();
  return 0;
}
