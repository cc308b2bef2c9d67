// The real pause: one absolute CLOCK_MONOTONIC deadline, computed once at the call, and
// clock_nanosleep to it. A signal (break key, resize) interrupts the sleep with EINTR;
// sleeping again to the same deadline means no signal shortens a pause and none makes it
// drift longer either. Changes of the wall clock do not touch CLOCK_MONOTONIC.
#include <cerrno>
#include <ctime>

#include "console/pause_clock.h"

namespace {

constexpr long nanoseconds_per_second = 1'000'000'000L;
constexpr long nanoseconds_per_ms = 1'000'000L;

timespec deadline_after(uint16_t ms) {
  timespec at{};
  clock_gettime(CLOCK_MONOTONIC, &at);
  at.tv_sec += ms / 1000;
  at.tv_nsec += static_cast<long>(ms % 1000) * nanoseconds_per_ms;
  if (at.tv_nsec >= nanoseconds_per_second) {
    at.tv_sec += 1;
    at.tv_nsec -= nanoseconds_per_second;
  }
  return at;
}

class MonotonicPauseClock final : public PauseClock {
 public:
  void pause_ms(uint16_t ms) override {
    const timespec deadline = deadline_after(ms);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
  }
};

}  // namespace

PauseClock& monotonic_pause_clock() {
  static MonotonicPauseClock clock;
  return clock;
}
