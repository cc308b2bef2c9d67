#pragma once
// Each class's share of a run's passes against the share it would have if the readings'
// hundredths were spread evenly over 0-99, as the report's table and the JSON give them.
// A pass is counted once, in the class of its hundredths (a reading of 1 makes two Blue
// marks but one Blue pass).
#include <array>
#include <cstdint>

#include "viewer/pass_timing.h"

struct ClassShare {
  uint64_t passes = 0;
  double percent = 0;       // of all passes
  double even_percent = 0;  // of the 100 hundredths values, those of the class
};

// Indexed by EventClass.
std::array<ClassShare, class_count> class_shares(const PassTiming& timing);
