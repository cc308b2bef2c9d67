#pragma once
// The byte functions of a clock field and the two cursor targets of a pass. All of it is
// 8-bit arithmetic that wraps: each spread is the low byte of an affine expression, and
// the targets wrap modulo 256 before the console decides whether they are on screen.
// The shift factors count only modulo 32; a remainder of 8 or more removes its term.
#include <cstdint>

#include "run_format/model/run_values.h"

constexpr uint8_t spread_1352(uint16_t v) { return static_cast<uint8_t>(v * 1352u + 1206u); }
constexpr uint8_t spread_84(uint16_t v) { return static_cast<uint8_t>(v * 84u + 14086u); }
constexpr uint8_t spread_2(uint16_t v) { return static_cast<uint8_t>(v * 2u + 17872u); }

struct CursorTarget {
  uint8_t x;
  uint8_t y;
  friend bool operator==(const CursorTarget&, const CursorTarget&) = default;
};

struct ProbeTargets {
  CursorTarget first;
  CursorTarget second;
};

constexpr ProbeTargets probe_targets(const ClockSample& clock, const RunParameters& p) {
  const unsigned k = p.left_shift % 32u;
  const unsigned j = p.right_shift % 32u;
  const auto t1 = static_cast<uint8_t>(static_cast<uint32_t>(spread_2(clock.hundredths)) << k);
  const auto t2 = static_cast<uint8_t>(spread_2(clock.second) >> j);
  return {
      {spread_1352(clock.minute), static_cast<uint8_t>(spread_84(clock.second) - t1)},
      {spread_1352(clock.hundredths), static_cast<uint8_t>(spread_84(clock.minute) + t2)},
  };
}
