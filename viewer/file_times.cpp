#include "viewer/file_times.h"

#include <sys/stat.h>

#include <cstdio>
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

}  // namespace

std::optional<int64_t> modified_hundredths(const std::string& dir, std::string_view name) {
  struct stat st {};
  if (::stat(run_file_path(dir, name).c_str(), &st) != 0) return std::nullopt;
  return int64_t{st.st_mtim.tv_sec} * per_second + st.st_mtim.tv_nsec / 10'000'000;
}

std::string iso_local_time(int64_t hundredths, bool with_hundredths) {
  const auto [seconds, rest] = split(hundredths);
  const std::tm t = local(seconds);
  const long offset_minutes = t.tm_gmtoff / 60;
  const long zone = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  char fraction[8] = "";
  if (with_hundredths)
    std::snprintf(fraction, sizeof fraction, ".%02lld", static_cast<long long>(rest));
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%s%c%02ld:%02ld", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, fraction,
                offset_minutes < 0 ? '-' : '+', zone / 60, zone % 60);
  return text;
}

ClockSample local_time_of_day(int64_t hundredths) {
  const auto [seconds, rest] = split(hundredths);
  const std::tm t = local(seconds);
  return {static_cast<uint16_t>(t.tm_hour), static_cast<uint16_t>(t.tm_min),
          static_cast<uint16_t>(t.tm_sec), static_cast<uint16_t>(rest)};
}
