#pragma once
// The seam for the time of day. The system source reads the real-time clock once and
// turns it into local hour, minute, second and hundredths (the elapsed hundredths of the
// current second); a leap second shows as second 59. Tests install a scripted source.
#include <ctime>

#include "timeprobe/model/run_values.h"

class TimeOfDaySource {
 public:
  virtual ~TimeOfDaySource() = default;
  virtual ClockSample read() = 0;
  // The same clock as seconds since the epoch, for the times the progress line names.
  virtual std::time_t seconds() { return std::time(nullptr); }
};

TimeOfDaySource& system_time_of_day();

// Null puts the system source back.
void set_time_of_day_source(TimeOfDaySource* source);

// One reading from the installed source.
ClockSample read_time_of_day();
std::time_t read_seconds();
