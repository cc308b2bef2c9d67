#pragma once
// When the replay shows each pass: pass k (from 1) is due (k-1)/N seconds after the
// start, at N passes per second. The time is a pure function of the pass, so the replay
// waits for absolute deadlines and a slow frame makes the next one late, never the rest.
#include <chrono>
#include <cstdint>

// `passes` passes in every `seconds` seconds: a speed that need not be whole, so that the
// default can fit any run into the same length.
struct ReplayPace {
  uint32_t passes = 1;
  uint32_t seconds = 1;
};

// --speed N: N passes per second.
ReplayPace pace_of_speed(uint32_t passes_per_second);
// The default for a run of `passes`: the last pass due ten seconds after the first, and
// never slower than one pass a second (a short run takes its passes' count less one).
ReplayPace default_replay_pace(uint32_t passes);

// How long after the start the pass of 0-based `index` is due.
std::chrono::microseconds pass_due(ReplayPace pace, uint32_t index);
