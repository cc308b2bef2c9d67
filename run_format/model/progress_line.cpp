#include "run_format/model/progress_line.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "run_format/model/run_values.h"

ProgressTimes progress_times(std::time_t now, uint32_t done, uint32_t planned) {
  const int64_t now_ms = int64_t{now} * 1000;
  const uint32_t left = planned > done ? planned - done : 0;
  // The pause now starting, then a pass and its pause for every pass still to come.
  const int64_t end_ms = now_ms + int64_t{sample_pause_ms} * (int64_t{left} + 1);
  return {static_cast<std::time_t>((now_ms + sample_pause_ms) / 1000),
          static_cast<std::time_t>(end_ms / 1000)};
}

ProgressText progress_line(uint32_t done, uint32_t planned, const std::tm& next_pass,
                           const std::tm& end) {
  ProgressText line;
  char next[32];
  if (done < planned)
    std::snprintf(next, sizeof next, "next pass %02d:%02d:%02d", next_pass.tm_hour,
                  next_pass.tm_min, next_pass.tm_sec);
  else
    std::snprintf(next, sizeof next, "all passes done");
  const int n = std::snprintf(line.chars.data(), line.chars.size(),
                              "pass %u of %u  %s  end %04d-%02d-%02d %02d:%02d:%02d", done, planned,
                              next, end.tm_year + 1900, end.tm_mon + 1, end.tm_mday, end.tm_hour,
                              end.tm_min, end.tm_sec);
  line.size = n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), line.chars.size() - 1);
  return line;
}

namespace {

constexpr long seconds_per_day = 24L * 60 * 60;
// How far a reading may seem to lie after `now` and still be of the same day: the
// seconds of std::time come from a clock that trails the one a pass reads by up to a
// tick, so a moment just after the reading can name the second before it.
constexpr long reading_lead = 60;

long second_of_day(long hour, long minute, long second) {
  return (hour * 60 + minute) * 60 + second;
}

// Between the pass and `now` lie seconds, so a reading later in the day than `now` (by
// more than a clock's lag) was made the day before.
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
