// The progress log's lines: a caption, "...", then the field.
#include "run_format/model/counter_log_text.h"

#include <array>
#include <utility>

#include "run_format/model/text_buffer.h"

namespace {

enum class Shown : uint8_t { Decimal, Hex4 };

using LogValue = int32_t (*)(int16_t counter, const ClockSample& clock);

constexpr int32_t counter_value(int16_t counter, const ClockSample&) { return counter; }
constexpr int32_t second_value(int16_t, const ClockSample& clock) { return clock.second; }
constexpr int32_t hundredths_value(int16_t, const ClockSample& clock) { return clock.hundredths; }

struct LogLine {
  std::string_view caption;  // ends in the space that comes before the "..."
  Shown shown;               // a Hex4 field shows the value's low 16 bits
  LogValue value;
};

constexpr std::array<LogLine, 4> log_lines = {{
    {"Counter progress value in decimal: ", Shown::Decimal, counter_value},
    {"Counter progress value in hexa: ", Shown::Hex4, counter_value},
    {"Time (Second) progress value in hexa: ", Shown::Hex4, second_value},
    {"Time (Second 100) progress value in hexa: ", Shown::Hex4, hundredths_value},
}};

constexpr std::string_view before_field = "...";

// The longest block: every caption, every field at its longest, and the line ends.
constexpr std::size_t log_text_max = [] {
  std::size_t size = 0;
  for (const LogLine& line : log_lines)
    size += line.caption.size() + before_field.size() + TextBuffer::line_end_text.size() +
            (line.shown == Shown::Decimal ? TextBuffer::number_max : sizeof(Hex4::text));
  return size;
}();
static_assert(log_text_max <= TextBuffer::capacity);

// One layout for every kind of output, each called directly. The lines are written one
// by one as the table lists them at compile time, so every caption is a copy of a known
// length.
template <std::size_t I, class Out>
void write_line(int16_t counter, const ClockSample& clock, Out& out) {
  constexpr LogLine line = log_lines[I];
  out.text(line.caption);
  out.text(before_field);
  const int32_t value = line.value(counter, clock);
  if constexpr (line.shown == Shown::Decimal) {
    out.number(value);
  } else {
    out.text(format_hex4(static_cast<uint16_t>(value)).view());
  }
  out.line_end();
}

template <class Out, std::size_t... I>
void write_log(int16_t counter, const ClockSample& clock, Out& out, std::index_sequence<I...>) {
  (write_line<I>(counter, clock, out), ...);
}

template <class Out>
void write_log(int16_t counter, const ClockSample& clock, Out& out) {
  write_log(counter, clock, out, std::make_index_sequence<log_lines.size()>());
}

}  // namespace

void format_counter_log(int16_t counter, const ClockSample& clock, TextSink& out) {
  write_log(counter, clock, out);
}

void format_counter_log(int16_t counter, const ClockSample& clock, TextBuffer& out) {
  TextBuffer::Writer text = out.writer();
  write_log(counter, clock, text);
  out.finish(text);
}
