// The system time of day: clock_gettime and localtime_r, so that all four fields come
// from one instant. localtime_r reads the time zone once per process and allocates
// nothing on later calls, which keeps the pass free of allocations.
#include "timeprobe/time_of_day.h"

#include <time.h>

namespace {

class SystemTimeOfDay : public TimeOfDaySource {
 public:
  ClockSample read() override {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return {static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
            static_cast<uint16_t>(second), static_cast<uint16_t>(now.tv_nsec / 10'000'000)};
  }
};

}  // namespace

TimeOfDaySource& system_time_of_day() {
  static SystemTimeOfDay source;
  return source;
}
