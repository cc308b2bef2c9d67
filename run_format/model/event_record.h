#pragma once
// The numbers of one thirteen-line event record and the record's layout. The values are
// computed in 32-bit signed arithmetic, exactly, except the model map length, which
// wraps in 16 bits as the counter does (1 - (-32768) gives -32767), and the place, the
// 16-bit hundredths with its two bytes exchanged (H x 256 for every reading 0-99).
#include <array>
#include <cstdint>

#include "run_format/model/run_values.h"
#include "run_format/model/text_sink.h"

class TextBuffer;

enum class RecordField : uint8_t {
  Hundredths,
  Counter,
  DifferencePlus,
  DifferenceMinus,
  Column,
  Row,
  ModelMapLength,
  DelaySpeed,
  Place,
  Hour,
  Minute,
  Second,
};

struct EventRecordValues {
  std::array<int32_t, 12> values{};
  int32_t operator[](RecordField f) const { return values[static_cast<std::size_t>(f)]; }
};

// x and y: the cursor position after the mark was drawn.
EventRecordValues event_record_values(const ClockSample& clock, int16_t counter, uint8_t x,
                                      uint8_t y);

// The thirteen lines of the record, each ended by CR LF.
void format_event_record(const EventRecordValues& v, TextSink& out);
// The same as the whole text of a fixed buffer, which it always fits.
void format_event_record(const EventRecordValues& v, TextBuffer& out);
