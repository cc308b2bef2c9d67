#pragma once
// A pause clock for tests: every pause returns at once and is recorded in order.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "console/pause_clock.h"

class ScriptedClock : public PauseClock {
 public:
  std::vector<uint16_t> pauses;
  // Called inside the index-th pause (0-based), after it was recorded.
  std::function<void(std::size_t index)> on_pause;

  void pause_ms(uint16_t ms) override;
};
