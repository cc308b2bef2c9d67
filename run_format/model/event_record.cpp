// The event record: its values from one pass, and its thirteen lines. Each item of the
// layout is a caption and a number; a line holds one or more items, and every line but
// the last is followed by an empty one.
#include "run_format/model/event_record.h"

#include <string_view>
#include <utility>

#include "run_format/model/text_buffer.h"

namespace {

// One item of a record line: a caption, then a number. The thirteen lines are the
// items' lines with one empty line after each but the last.
struct RecordItem {
  std::string_view caption;
  RecordField field;
  bool ends_line;
};

constexpr std::array<RecordItem, 13> record_layout = {{
    {"...Evnts num: ", RecordField::Hundredths, false},
    {"...Counter: ", RecordField::Counter, false},
    {"...Difference [+]: ", RecordField::DifferencePlus, true},
    {"...Difference 2 [-]: ", RecordField::DifferenceMinus, true},
    {"Coord Where X: ", RecordField::Column, false},
    {"...Coord Where Y: ", RecordField::Row, true},
    {"Model map length: ", RecordField::ModelMapLength, true},
    {"Delay / Speed value: ", RecordField::DelaySpeed, true},
    {"Place in the argumentum: ", RecordField::Place, true},
    {"Current time values: ", RecordField::Hour, false},
    {"", RecordField::Minute, false},
    {"", RecordField::Second, false},
    {"", RecordField::Hundredths, true},
}};

// The longest record: every caption, every number at its longest ("-2147483648"), and
// the line ends.
constexpr std::size_t record_text_max = [] {
  std::size_t size = 0;
  for (std::size_t i = 0; i < record_layout.size(); ++i) {
    size += record_layout[i].caption.size() + TextBuffer::number_max;
    if (record_layout[i].ends_line)
      size += TextBuffer::line_end_text.size() * (i + 1 < record_layout.size() ? 2 : 1);
  }
  return size;
}();
static_assert(record_text_max <= TextBuffer::capacity);

// One layout for every kind of output, each called directly. The items are written one
// by one as the table lists them at compile time, so every caption is a copy of a known
// length.
template <std::size_t I, class Out>
void write_item(const EventRecordValues& v, Out& out) {
  constexpr RecordItem item = record_layout[I];
  out.text(item.caption);
  out.number(v[item.field]);
  if constexpr (item.ends_line) {
    out.line_end();
    if constexpr (I + 1 < record_layout.size()) out.line_end();
  }
}

template <class Out, std::size_t... I>
void write_record(const EventRecordValues& v, Out& out, std::index_sequence<I...>) {
  (write_item<I>(v, out), ...);
}

template <class Out>
void write_record(const EventRecordValues& v, Out& out) {
  write_record(v, out, std::make_index_sequence<record_layout.size()>());
}

}  // namespace

EventRecordValues event_record_values(const ClockSample& clock, int16_t counter, uint8_t x,
                                      uint8_t y) {
  const int32_t h = clock.hundredths;
  const int32_t c = counter;
  const auto map_length = static_cast<int16_t>(static_cast<uint16_t>(1 - c));
  const auto place = static_cast<uint16_t>((clock.hundredths << 8) | (clock.hundredths >> 8));
  return {{h, c, h - c, c - h, x, y, map_length, sample_pause_ms - c, place, clock.hour,
           clock.minute, clock.second}};
}

void format_event_record(const EventRecordValues& v, TextSink& out) { write_record(v, out); }

void format_event_record(const EventRecordValues& v, TextBuffer& out) {
  TextBuffer::Writer text = out.writer();
  write_record(v, text);
  out.finish(text);
}
