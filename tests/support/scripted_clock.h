#pragma once
// A console clock for tests: every pause returns at once and is recorded in order, and
// time stands still except where a pause or the test moves it on.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "console/terminal/console_clock.h"

class ScriptedClock : public ConsoleClock {
 public:
  std::vector<uint16_t> pauses;
  // Called inside the index-th pause (0-based), after it was recorded.
  std::function<void(std::size_t index)> on_pause;

  void pause_ms(uint16_t ms) override;
  time_point now() override { return now_; }
  void advance(std::chrono::microseconds by) { now_ += by; }

 private:
  time_point now_{std::chrono::hours(1)};
};
