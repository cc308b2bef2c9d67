#include "viewer/file_times.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "run_format/run_files.h"

namespace {

constexpr int64_t per_second = 100;

// Whole seconds and the hundredths past them, rounded down also before the epoch.
std::pair<std::time_t, int64_t> split(int64_t hundredths) {
  int64_t seconds = hundredths / per_second;
  int64_t rest = hundredths % per_second;
  if (rest < 0) {
    rest += per_second;
    --seconds;
  }
  return {static_cast<std::time_t>(seconds), rest};
}

std::tm local(std::time_t seconds) {
  std::tm t{};
  localtime_r(&seconds, &t);
  return t;
}

// The calendar fields put_iso writes (year, month, day, hour, minute, second) of
// `seconds` since the epoch on the proleptic Gregorian calendar, as gmtime_r gives them,
// worked out here: gmtime_r takes the library's time-zone lock on every call, which cost
// an export of a long run more than the rest of its times together.
std::tm utc_fields(int64_t seconds) {
  constexpr int64_t day = 86400;
  int64_t days = seconds / day;
  int64_t in_day = seconds % day;
  if (in_day < 0) {
    in_day += day;
    --days;
  }
  // Days to a date, counted in eras of 400 years from 0000-03-01.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t of_era = z - era * 146097;                                         // 0-146096
  const int64_t year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const int64_t of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * of_year + 2) / 153;                           // March is 0
  const int64_t month_day = of_year - (153 * shifted_month + 2) / 5 + 1;
  const int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;  // 1-12
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  std::tm t{};
  t.tm_year = static_cast<int>(year - 1900);
  t.tm_mon = static_cast<int>(month - 1);
  t.tm_mday = static_cast<int>(month_day);
  t.tm_hour = static_cast<int>(in_day / 3600);
  t.tm_min = static_cast<int>(in_day / 60 % 60);
  t.tm_sec = static_cast<int>(in_day % 60);
  return t;
}

}  // namespace

std::optional<int64_t> modified_hundredths(const std::string& dir, std::string_view name) {
  struct stat st {};
  if (::stat(run_file_path(dir, name).c_str(), &st) != 0) return std::nullopt;
  return int64_t{st.st_mtim.tv_sec} * per_second + st.st_mtim.tv_nsec / 10'000'000;
}

namespace {

// The local calendar time `t`, with the hundredths `rest` when `with_hundredths` and the
// zone's offset (seconds east of UTC), as ISO 8601 at `at`; returns where it ends.
char* put_iso(char* at, const std::tm& t, int64_t rest, bool with_hundredths, long offset) {
  const long offset_minutes = offset / 60;
  const long zone = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  const char sign = offset_minutes < 0 ? '-' : '+';
  const int year = t.tm_year + 1900;
  if (year < 0 || year > 9999) {  // beyond four digits: the plain way
    char fraction[8] = "";
    if (with_hundredths)
      std::snprintf(fraction, sizeof fraction, ".%02lld", static_cast<long long>(rest));
    char text[64];
    const int written = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%s%c%02ld:%02ld",
                                      year, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                                      t.tm_sec, fraction, sign, zone / 60, zone % 60);
    const std::size_t size =
        std::min(static_cast<std::size_t>(std::max(written, 0)), IsoLocalTimes::text_max);
    std::memcpy(at, text, size);
    return at + size;
  }
  const auto two = [&at](long value, char after) {
    *at++ = static_cast<char>('0' + value / 10 % 10);
    *at++ = static_cast<char>('0' + value % 10);
    if (after != 0) *at++ = after;
  };
  two(year / 100, 0);
  two(year % 100, '-');
  two(t.tm_mon + 1, '-');
  two(t.tm_mday, 'T');
  two(t.tm_hour, ':');
  two(t.tm_min, ':');
  if (with_hundredths) {
    two(t.tm_sec, '.');
    two(static_cast<long>(rest), sign);
  } else {
    two(t.tm_sec, sign);
  }
  two(zone / 60, ':');
  two(zone % 60, 0);
  return at;
}

}  // namespace

std::string iso_local_time(int64_t hundredths, bool with_hundredths) {
  const auto [seconds, rest] = split(hundredths);
  const std::tm t = local(seconds);
  char text[IsoLocalTimes::text_max];
  return {text, put_iso(text, t, rest, with_hundredths, t.tm_gmtoff)};
}

char* IsoLocalTimes::put(char* at, int64_t hundredths) {
  const auto [seconds, rest] = split(hundredths);
  int64_t hour = seconds / 3600;
  if (hour * 3600 > seconds) --hour;  // rounded down before the epoch too
  if (hour != hour_) {
    hour_ = hour;
    const std::tm start = local(static_cast<std::time_t>(hour * 3600));
    const std::tm end = local(static_cast<std::time_t>(hour * 3600 + 3599));
    offset_ = start.tm_gmtoff;
    uniform_ = start.tm_gmtoff == end.tm_gmtoff;
  }
  if (!uniform_) {
    const std::tm t = local(seconds);
    return put_iso(at, t, rest, true, t.tm_gmtoff);
  }
  return put_iso(at, utc_fields(int64_t{seconds} + offset_), rest, true, offset_);
}

ClockSample local_time_of_day(int64_t hundredths) {
  const auto [seconds, rest] = split(hundredths);
  const std::tm t = local(seconds);
  return {static_cast<uint16_t>(t.tm_hour), static_cast<uint16_t>(t.tm_min),
          static_cast<uint16_t>(t.tm_sec), static_cast<uint16_t>(rest)};
}
