#pragma once
// When a run's files were last written, as their modification times tell it (a copy that
// does not keep them loses this), and moments written as ISO 8601 in the local time zone
// with its offset ("2027-01-01T19:33:10+01:00"). Times are kept in hundredths of a second
// since the epoch, the clock readings' own grain.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "run_format/model/run_values.h"

// The modification time of the run file `name` in folder `dir`; nothing when it cannot
// be read.
std::optional<int64_t> modified_hundredths(const std::string& dir, std::string_view name);

// The moment `hundredths` (since the epoch) as ISO 8601 local time with the zone's
// offset, to the second, or with the hundredths (".27") when `with_hundredths`.
std::string iso_local_time(int64_t hundredths, bool with_hundredths);

// The local time of day at `hundredths` since the epoch, as a clock reading.
ClockSample local_time_of_day(int64_t hundredths);

// Many nearby moments written as iso_local_time writes them with hundredths, without
// asking the time zone for each: its offset is looked up once per hour of UTC, and where
// it is the same at both ends of that hour the local time is the UTC time moved by it.
// Only an hour in which the offset changes asks the zone for every moment in it.
class IsoLocalTimes {
 public:
  // "YYYY-MM-DDTHH:MM:SS.cc+HH:MM" is 28; a year of more digits is cut at this length.
  static constexpr std::size_t text_max = 40;
  // Writes the moment at `at` (room for text_max bytes); returns where it ends.
  char* put(char* at, int64_t hundredths);

 private:
  int64_t hour_ = INT64_MIN;  // the UTC hour the offset below holds for
  long offset_ = 0;           // seconds east of UTC
  bool uniform_ = false;      // the offset is the same through the whole hour
};
