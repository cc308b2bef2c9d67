// The second action of a pass: the class tests on the pass's hundredths and, for each
// that holds, the mark at the cursor and the record in the class's list file. The record
// reads the cursor after the mark, so it names the cell after the mark (the next row's
// first column after column 80). The list file is opened, written and closed within one
// action; H = 1 therefore opens BlueEvn.lst twice in one pass.
#include "timeprobe/event_records.h"

#include <string_view>

#include "console/console.h"
#include "console/text_builder.h"
#include "timeprobe/event_classes.h"
#include "timeprobe/output_files.h"
#include "timeprobe/run_steps.h"

namespace {

// One item of a record line: a caption, then a number. The thirteen lines are the
// items' lines with one empty line after each but the last.
struct RecordItem {
  std::string_view caption;
  RecordField field;
  bool ends_line;
};

constexpr std::array<RecordItem, 13> record_layout = {{
    {"...Evnts num: ", RecordField::hundredths, false},
    {"...Counter: ", RecordField::counter, false},
    {"...Difference [+]: ", RecordField::difference_plus, true},
    {"...Difference 2 [-]: ", RecordField::difference_minus, true},
    {"Coord Where X: ", RecordField::column, false},
    {"...Coord Where Y: ", RecordField::row, true},
    {"Model map length: ", RecordField::model_map_length, true},
    {"Delay / Speed value: ", RecordField::delay_speed, true},
    {"Place in the argumentum: ", RecordField::place, true},
    {"Current time values: ", RecordField::hour, false},
    {"", RecordField::minute, false},
    {"", RecordField::second, false},
    {"", RecordField::hundredths, true},
}};

// The longest record: every caption, every number at its widest and every line end.
constexpr std::size_t record_text_max = [] {
  std::size_t length = 0;
  for (std::size_t i = 0; i < record_layout.size(); ++i) {
    length += record_layout[i].caption.size() + int32_text_max;
    if (record_layout[i].ends_line) length += i + 1 < record_layout.size() ? 4 : 2;
  }
  return length;
}();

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

void write_event_record(TextStream& s, const EventRecordValues& v) {
  TextBuilder<record_text_max> record;
  for (std::size_t i = 0; i < record_layout.size(); ++i) {
    const RecordItem& item = record_layout[i];
    record.add(item.caption);
    record.add_int32(v[item.field]);
    if (!item.ends_line) continue;
    record.add_line_end();
    if (i + 1 < record_layout.size()) record.add_line_end();
  }
  write_string(s, record.view());
}

void event_action(EventClass c) {
  const EventClassInfo& info = event_class_info(c);
  set_text_colour(info.colour);
  write_char(standard_output, info.mark);
  end_write(standard_output);
  TextStream& file = run_state.file;
  bind_stream(file, output_files[info.list_file]);
  append_stream(file);
  write_event_record(file, event_record_values(run_state.clock, run_state.counter,
                                               cursor_column(), cursor_row()));
  close_stream(file);
}

void record_events() {
  const uint16_t h = run_state.clock.hundredths;
  for (const ClassTest& test : class_tests) {
    if (class_test_holds(test, h)) event_action(test.event_class);
  }
}
