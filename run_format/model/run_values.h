#pragma once
// The values a run is made of: the four entered numbers, one clock reading, and the
// pause after every pass. Plain data, shared by the program that makes a run and the
// one that reads it back.
#include <cstdint>
#include <limits>

struct RunParameters {
  int16_t first_drawing = 0;
  int16_t last_drawing = 0;
  uint8_t left_shift = 0;
  uint8_t right_shift = 0;
};

// The ranges the dialogue stores the entered numbers in: the first and last counter
// value as RunParameters holds them, signed 16-bit, and the shift factors as one byte.
inline constexpr int32_t counter_value_min = std::numeric_limits<int16_t>::min();
inline constexpr int32_t counter_value_max = std::numeric_limits<int16_t>::max();
inline constexpr int32_t shift_factor_max = std::numeric_limits<uint8_t>::max();

// The passes the range asks for: last - first + 1, or none when first > last.
constexpr uint32_t planned_passes(const RunParameters& p) {
  if (p.first_drawing > p.last_drawing) return 0;
  return static_cast<uint32_t>(p.last_drawing - p.first_drawing + 1);
}

// One reading of the time of day; every field fits one byte (at most 99).
struct ClockSample {
  uint16_t hour = 0;        // 0-23
  uint16_t minute = 0;      // 0-59
  uint16_t second = 0;      // 0-59
  uint16_t hundredths = 0;  // 0-99
  friend bool operator==(const ClockSample&, const ClockSample&) = default;
};

// The pause after every pass, and the base of the record's "Delay / Speed value".
inline constexpr uint16_t sample_pause_ms = 18384;
