// The last file action of a pass: four lines appended to the progress log, the counter
// in decimal and then the counter, second and hundredths as four-character hexadecimal
// fields. The counter's hexadecimal field shows its 16-bit pattern (FFFF for -1).
#include "timeprobe/counter_log.h"

#include <array>

#include "timeprobe/output_files.h"
#include "timeprobe/run_state.h"
#include "timeprobe/run_steps.h"

namespace {

enum class LogField : uint8_t { counter_decimal, counter_hex, second_hex, hundredths_hex };

struct LogLine {
  std::string_view caption;  // ends in the space that comes before the "..."
  LogField field;
};

constexpr std::array<LogLine, 4> log_lines = {{
    {"Counter progress value in decimal: ", LogField::counter_decimal},
    {"Counter progress value in hexa: ", LogField::counter_hex},
    {"Time (Second) progress value in hexa: ", LogField::second_hex},
    {"Time (Second 100) progress value in hexa: ", LogField::hundredths_hex},
}};

uint16_t hex_value(LogField field) {
  switch (field) {
    case LogField::counter_hex: return static_cast<uint16_t>(run_state.counter);
    case LogField::second_hex: return run_state.clock.second;
    default: return run_state.clock.hundredths;
  }
}

}  // namespace

void append_counter_log() {
  TextStream& file = run_state.file;
  bind_stream(file, output_files[counter_log_file]);
  append_stream(file);
  for (const LogLine& line : log_lines) {
    write_string(file, line.caption);
    write_string(file, "...");
    if (line.field == LogField::counter_decimal) {
      write_int32(file, run_state.counter);
    } else {
      write_string(file, format_hex4(hex_value(line.field)).view());
    }
    end_line(file);
  }
  close_stream(file);
}
