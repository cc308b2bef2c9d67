#include "viewer/replay_schedule.h"

namespace {

constexpr uint32_t replay_seconds = 10;

}  // namespace

ReplayPace pace_of_speed(uint32_t passes_per_second) { return {passes_per_second, 1}; }

ReplayPace default_replay_pace(uint32_t passes) {
  const uint32_t gaps = passes > 0 ? passes - 1 : 0;
  if (gaps <= replay_seconds) return {1, 1};
  return {gaps, replay_seconds};
}

// Whole seconds first, then the rest in microseconds: the rest is below `passes`, so its
// product with 10^6 fits 64 bits for any pace, and rounding loses under a microsecond.
std::chrono::microseconds pass_due(ReplayPace pace, uint32_t index) {
  constexpr uint64_t us_per_second = 1'000'000;
  const uint64_t whole = uint64_t{index} * pace.seconds;
  const uint64_t seconds = whole / pace.passes;
  const uint64_t rest = whole % pace.passes;
  return std::chrono::microseconds(seconds * us_per_second + rest * us_per_second / pace.passes);
}
