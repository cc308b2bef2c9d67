// The progress log's lines: a caption, "...", then the field.
#include "run_format/model/counter_log_text.h"

#include <array>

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

}  // namespace

void format_counter_log(int16_t counter, const ClockSample& clock, TextSink& out) {
  for (const LogLine& line : log_lines) {
    out.text(line.caption);
    out.text("...");
    const int32_t value = line.value(counter, clock);
    if (line.shown == Shown::Decimal) {
      out.number(value);
    } else {
      out.text(format_hex4(static_cast<uint16_t>(value)).view());
    }
    out.line_end();
  }
}
