#pragma once
// The one record of a run: what the dialogue entered, the current pass's counter and
// clock reading, the buffer the closing reads fill, and the single file stream every
// file step binds in turn. It lives for the whole process; run_timeprobe resets its
// values at the start of every run, and no step keeps state anywhere else. The file
// stream is closed between steps, so no file stays open from one pass to the next.
#include <cstddef>
#include <cstdint>

#include "console/text_stream.h"

struct RunParameters {
  int16_t first_drawing = 0;
  int16_t last_drawing = 0;
  uint8_t left_shift = 0;
  uint8_t right_shift = 0;
};

// One reading of the time of day; every field fits one byte (at most 99).
struct ClockSample {
  uint16_t hour = 0;        // 0-23
  uint16_t minute = 0;      // 0-59
  uint16_t second = 0;      // 0-59
  uint16_t hundredths = 0;  // 0-99
};

// The pause after every pass, and the base of the record's "Delay / Speed value".
inline constexpr uint16_t sample_pause_ms = 18384;

struct RunState {
  RunParameters parameters;
  int16_t counter = 0;
  ClockSample clock;
  char line_buffer[line_text_max] = {};  // the closing reads land here; never looked at
  TextStream file;                       // bound, opened and closed within one step
};

extern RunState run_state;
