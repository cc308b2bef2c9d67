// A look that fails while the lock is held is a folder caught before timeprobe has
// written it (or between two of its steps): the last look stands until the next. Only a
// second look after the run has ended decides that the folder holds no readable run.
#include "viewer/run_follower.h"

#include <time.h>

#include "viewer/run_error.h"

namespace {

constexpr long seconds_per_day = 24L * 60 * 60;
// How far a reading may seem to lie after the look and still be of the same day: the
// seconds of std::time come from a clock that trails the one timeprobe reads by up to a
// tick, so a look just after the reading can name the second before it.
constexpr long reading_lead = 60;

long second_of_day(long hour, long minute, long second) {
  return (hour * 60 + minute) * 60 + second;
}

// Between the pass and the look lie seconds, so a reading later in the day than `now`
// (by more than a clock's lag) was made the day before.
std::time_t reading_moment(const ClockSample& reading, std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  long back = second_of_day(local.tm_hour, local.tm_min, local.tm_sec) -
              second_of_day(reading.hour, reading.minute, reading.second);
  if (back < -reading_lead) back += seconds_per_day;
  return now - back;
}

}  // namespace

ProgressText progress_after(uint32_t done, uint32_t planned, const ClockSample& last,
                            std::time_t now) {
  const ProgressTimes times = progress_times(reading_moment(last, now), done, planned);
  std::tm next{};
  std::tm end{};
  localtime_r(&times.next_pass, &next);
  localtime_r(&times.end, &end);
  return progress_line(done, planned, next, end);
}

void RunFollower::look(bool lock_changed) {
  try {
    if (lock_changed || !look_.live)
      look_ = look_at_run(path_, nullptr);
    else
      look_ = look_at_run(path_, nullptr, look_.holder);
    return;
  } catch (const RunError&) {
    if (const std::optional<pid_t> holder = run_lock_holder(path_)) {
      look_.live = true;
      look_.holder = *holder;
      return;
    }
  }
  look_ = look_at_run(path_, nullptr);
}
