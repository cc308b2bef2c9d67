// The real clock. Invariants:
// - a deadline is absolute on CLOCK_MONOTONIC (steady_clock on Linux) and computed once
//   by the caller, so waking early and sleeping on never makes a pause drift, and wall
//   clock changes never touch it;
// - sleep_until says true only once now() has reached the deadline: a pause is never
//   short;
// - the wait is one poll() without a time-out on a timer armed to the deadline itself
//   (a timerfd, TFD_TIMER_ABSTIME) and on the wake-up pipe (and on the terminal's room,
//   while the console holds output the terminal did not take). The kernel adds no slack to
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
    return sleep_watching_output(deadline, wake_fd, -1);
  }

  bool sleep_watching_output(time_point deadline, int wake_fd, int output_fd) override {
    for (;;) {
      if (now() >= deadline) return true;
      if (wait_once(deadline, wake_fd, output_fd)) return false;
    }
  }

 private:
  // One sleep towards `deadline`: true when the wake-up pipe had data (drained) or the
  // output can take bytes, else false (the timer fired, the rest ran out, a foreign
  // signal). A descriptor of -1 is left out of the poll by the kernel itself.
  bool wait_once(time_point deadline, int wake_fd, int output_fd) {
    const bool timed = arm(deadline);  // first: it may make the timer
    pollfd fds[3] = {{timer_, POLLIN, 0}, {wake_fd, POLLIN, 0}, {output_fd, POLLOUT, 0}};
    if (timed) {
      if (poll(fds, 3, -1) <= 0) return false;
      if ((fds[0].revents & POLLIN) != 0) clear_expiries(timer_);
    } else {
      const timespec rest = as_timespec(deadline - now());
      if (ppoll(fds + 1, 2, &rest, nullptr) <= 0) return false;
    }
    if (fds[1].revents != 0) drain_descriptor(wake_fd);
    return fds[1].revents != 0 || fds[2].revents != 0;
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
