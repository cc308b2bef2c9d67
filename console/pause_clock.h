#pragma once
// The seam for waiting: the real clock sleeps to a monotonic deadline; tests replace it
// with a scripted clock that records the pauses and returns at once.
#include <cstdint>

class PauseClock {
 public:
  virtual ~PauseClock() = default;
  // Returns no earlier than `ms` milliseconds after the call; signals never shorten it.
  virtual void pause_ms(uint16_t ms) = 0;
};

// The real one: clock_nanosleep to an absolute CLOCK_MONOTONIC deadline.
PauseClock& monotonic_pause_clock();
