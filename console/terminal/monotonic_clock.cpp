// The real clock. Invariants:
// - a deadline is absolute on CLOCK_MONOTONIC (steady_clock on Linux) and computed once
//   by the caller, so waking early and sleeping on never makes a pause drift, and wall
//   clock changes never touch it;
// - sleep_until says true only once now() has reached the deadline: a pause is never
//   short;
// - the wait is ppoll() on the wake-up pipe with a nanosecond time-out, so a signal that
//   lands just before the sleep starts still ends it (its handler wrote into the pipe),
//   and nothing is rounded to milliseconds. A signal with no handler of ours (EINTR and
//   no pipe byte) does not end it.
#include <poll.h>

#include <ctime>

#include "console/base/descriptor_io.h"
#include "console/terminal/console_clock.h"

namespace {

using std::chrono::nanoseconds;

constexpr long nanoseconds_per_second = 1'000'000'000L;
// The kernel lets a poll time-out run late by a slack of up to 1/250 of its length (for
// a niced process; 1/1000 otherwise), 18 ms and more for a long pause. A long rest is
// therefore slept in steps that each end a little early, and only a rest this short is
// slept in one go, where the slack is some tens of microseconds.
constexpr nanoseconds short_rest = std::chrono::milliseconds(20);
constexpr int early_fraction = 128;  // a long step ends 1/128 of the rest early

timespec as_timespec(nanoseconds span) {
  const long long total = span.count();
  return timespec{static_cast<time_t>(total / nanoseconds_per_second),
                  static_cast<long>(total % nanoseconds_per_second)};
}

nanoseconds next_step(nanoseconds rest) {
  return rest <= short_rest ? rest : rest - rest / early_fraction;
}

class MonotonicClock final : public ConsoleClock {
 public:
  time_point now() override { return std::chrono::steady_clock::now(); }

  bool sleep_until(time_point deadline, int wake_fd) override {
    for (;;) {
      const nanoseconds rest = deadline - now();
      if (rest <= nanoseconds::zero()) return true;
      const timespec step = as_timespec(next_step(rest));
      pollfd wake{wake_fd, POLLIN, 0};
      const int ready = ppoll(&wake, wake_fd >= 0 ? 1 : 0, &step, nullptr);
      if (ready > 0) {
        drain_descriptor(wake_fd);
        return false;
      }
    }
  }
};

}  // namespace

ConsoleClock& monotonic_clock() {
  static MonotonicClock clock;
  return clock;
}
