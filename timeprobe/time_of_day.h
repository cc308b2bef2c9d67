#pragma once
// The seam for the time of day. The system source reads the real-time clock once and
// turns it into local hour, minute, second and hundredths (the elapsed hundredths of the
// current second); a leap second shows as second 59. The run's record names the source
// its steps read (run_state.h): the system's, or a test's scripted one.
#include <ctime>

#include "run_format/model/run_values.h"

class TimeOfDaySource {
 public:
  virtual ~TimeOfDaySource() = default;
  virtual ClockSample read() = 0;
  // The same clock as seconds since the epoch, for the times the progress line names.
  virtual std::time_t seconds() { return std::time(nullptr); }
};

TimeOfDaySource& system_time_of_day();
