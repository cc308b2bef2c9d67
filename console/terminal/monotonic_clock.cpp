// The real clock. Invariants:
// - a deadline is absolute on CLOCK_MONOTONIC (steady_clock on Linux) and computed once
//   by the caller, so waking early and sleeping on never makes a pause drift, and wall
//   clock changes never touch it;
// - sleep_until says true only once now() has reached the deadline: a pause is never
//   short;
// - the wait is one poll() without a time-out on a timer armed to the deadline itself
//   (a timerfd, TFD_TIMER_ABSTIME) and on the wake-up pipe. The kernel adds no slack to
//   such a timer, unlike a long poll time-out (up to 1/250 of its length, 18 ms and more
//   for a long pause), so a pause is one wake-up, at its deadline. A signal that lands
//   just before the sleep starts still ends it (its handler wrote into the pipe). A
//   signal with no handler of ours (EINTR and no pipe byte) does not end it;
// - without a timer (no descriptor left for it) the sleep is a ppoll() to the rest, as
//   often as it takes: late by the kernel's slack, never short. The timer is made at the
//   first sleep and kept to the end of the process.
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>

#include "console/base/descriptor_io.h"
#include "console/terminal/console_clock.h"
#include "console/terminal/terminal_signals.h"

namespace {

using std::chrono::nanoseconds;

constexpr long nanoseconds_per_second = 1'000'000'000L;

timespec as_timespec(nanoseconds span) {
  const long long total = span.count();
  return timespec{static_cast<time_t>(total / nanoseconds_per_second),
                  static_cast<long>(total % nanoseconds_per_second)};
}

// The timer's count of expiries, read only to clear it.
void clear_expiries(int timer) {
  uint64_t expiries = 0;
  [[maybe_unused]] const ssize_t n = ::read(timer, &expiries, sizeof expiries);
}

class MonotonicClock final : public ConsoleClock {
 public:
  ~MonotonicClock() override {
    if (timer_ >= 0) close(timer_);
  }

  time_point now() override { return std::chrono::steady_clock::now(); }

  bool sleep_until(time_point deadline, int wake_fd) override {
    for (;;) {
      if (now() >= deadline) return true;
      const int ready = wait_once(deadline, wake_fd);
      if (ready > 0) {
        drain_descriptor(wake_fd);
        return false;
      }
    }
  }

 private:
  // One sleep towards `deadline`: 1 when the wake-up pipe has data, else 0 (the timer
  // fired, the rest ran out, a foreign signal).
  int wait_once(time_point deadline, int wake_fd) {
    const nfds_t watched_wake = wake_fd >= 0 ? 1 : 0;
    if (!arm(deadline)) {
      pollfd wake{wake_fd, POLLIN, 0};
      const timespec rest = as_timespec(deadline - now());
      return ppoll(&wake, watched_wake, &rest, nullptr) > 0 ? 1 : 0;
    }
    pollfd fds[2] = {{timer_, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    if (poll(fds, 1 + watched_wake, -1) <= 0) return 0;
    if ((fds[0].revents & POLLIN) != 0) clear_expiries(timer_);
    return fds[1].revents != 0 ? 1 : 0;
  }

  // Sets the timer to `deadline` (a new setting drops any expiry still unread); false
  // where there is no timer.
  bool arm(time_point deadline) {
    if (timer_ < 0)
      timer_ = clear_of_standard_fds(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
    if (timer_ < 0) return false;
    itimerspec setting{};
    setting.it_value = as_timespec(deadline.time_since_epoch());
    return timerfd_settime(timer_, TFD_TIMER_ABSTIME, &setting, nullptr) == 0;
  }

  int timer_ = -1;  // made at the first sleep; tried again at each while there is none
};

}  // namespace

ConsoleClock& monotonic_clock() {
  static MonotonicClock clock;
  return clock;
}
