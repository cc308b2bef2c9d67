// The last file action of a pass: four lines appended to the progress log, the counter
// in decimal and then the counter, second and hundredths as four-character hexadecimal
// fields. The counter's hexadecimal field shows its 16-bit pattern (FFFF for -1).
#include "timeprobe/counter_log.h"

#include <array>

#include "console/text_builder.h"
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

// The four lines at their longest: caption, "...", the widest field, CR LF.
constexpr std::size_t log_text_max = [] {
  std::size_t length = 0;
  for (const LogLine& line : log_lines) length += line.caption.size() + 3 + int32_text_max + 2;
  return length;
}();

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
  TextBuilder<log_text_max> log;
  for (const LogLine& line : log_lines) {
    log.add(line.caption);
    log.add("...");
    if (line.field == LogField::counter_decimal) {
      log.add_int32(run_state.counter);
    } else {
      log.add(format_hex4(hex_value(line.field)).view());
    }
    log.add_line_end();
  }
  write_string(file, log.view());
  close_stream(file);
}
