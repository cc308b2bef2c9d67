#pragma once
// The numbers of one thirteen-line event record and the record's layout. The values are
// computed in 32-bit signed arithmetic, exactly, except the model map length, which
// wraps in 16 bits as the counter does (1 - (-32768) gives -32767), and the place, the
// 16-bit hundredths with its two bytes exchanged (H x 256 for every reading 0-99).
#include <array>
#include <cstdint>

#include "console/text_stream.h"
#include "timeprobe/run_state.h"

enum class RecordField : uint8_t {
  hundredths, counter, difference_plus, difference_minus, column, row,
  model_map_length, delay_speed, place, hour, minute, second,
};

struct EventRecordValues {
  std::array<int32_t, 12> values{};
  int32_t operator[](RecordField f) const { return values[static_cast<std::size_t>(f)]; }
};

// x and y: the cursor position after the mark was drawn.
EventRecordValues event_record_values(const ClockSample& clock, int16_t counter, uint8_t x,
                                      uint8_t y);

// Writes the thirteen lines, each ended by CR LF, to an open stream.
void write_event_record(TextStream& s, const EventRecordValues& v);
