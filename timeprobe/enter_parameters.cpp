// The four numbers of the dialogue. Each is read as a signed 32-bit value and cut to its
// stored width (the low 16 bits as two's complement, or the low 8 bits), with no range
// check and no default, and logged as stored. A line whose token is no valid integer is
// refused and the prompt asked again on the next row; only accepted values are stored
// and logged. The log is emptied first, then each accepted value is its own step: its
// line is appended and the file closed before the next prompt, so a run ended in the
// middle of the dialogue, by whatever means, leaves the numbers entered so far. A log
// that cannot be created or written ends the run with its report.
#include "timeprobe/enter_parameters.h"

#include <array>
#include <optional>
#include <string_view>

#include "console/program/program.h"
#include "console/screen/pc_palette.h"
#include "console/streams/io_error.h"
#include "console/streams/stream_set.h"
#include "console/text_console/console.h"
#include "run_format/model/input_log_text.h"
#include "run_format/model/output_files.h"
#include "timeprobe/run_file.h"
#include "timeprobe/run_state.h"

namespace {

struct ParameterField {
  std::string_view prompt;
  std::string_view log_caption;
  int32_t (*store)(RunParameters&, int32_t);  // returns the value as stored
};

int32_t store_first(RunParameters& p, int32_t v) {
  return p.first_drawing = static_cast<int16_t>(v);
}
int32_t store_last(RunParameters& p, int32_t v) { return p.last_drawing = static_cast<int16_t>(v); }
int32_t store_left(RunParameters& p, int32_t v) { return p.left_shift = static_cast<uint8_t>(v); }
int32_t store_right(RunParameters& p, int32_t v) { return p.right_shift = static_cast<uint8_t>(v); }

// The log captions come from the model, which the viewer reads the log back by.
constexpr std::array<ParameterField, 4> parameter_fields = {{
    {"Drawings from (0) ?: ", input_log_captions[0], store_first},
    {"Drawing to (65535) ?: ", input_log_captions[1], store_last},
    {"Left Shift Factor Number (127) [-] ?: ", input_log_captions[2], store_left},
    {"Right Shift Factor Number (127) [+] ?: ", input_log_captions[3], store_right},
}};

// Input that fails (a folder as standard input, an input/output error) is no answer: the
// run ends here with its report, before any pass, rather than take it for the end of
// input and run on the zeros that end would give.
void refuse_failed_input(Console& console) {
  const int error = console.input_error();
  if (error == 0) return;
  latch_io_error(console.streams().latch, io_code::read_failed, "read", "standard input", error);
  check_io_error(console);
}

// The prompt until a line holds a valid number. The echo of Enter has already moved the
// cursor to the next row, where the prompt comes again. At the end of input (no
// terminal) the read yields 0, which is accepted, so this never loops without a key.
int32_t ask(Console& console, std::string_view prompt) {
  for (;;) {
    write_string(console.standard_output(), prompt);
    end_write(console.standard_output());
    const std::optional<int32_t> entered = read_int32_or_refuse(console.standard_input());
    end_line_read(console.standard_input());
    refuse_failed_input(console);
    if (entered) return *entered;
  }
}

void enter_one(Console& console, const ParameterField& field, RunParameters& parameters,
               TextStream& log) {
  const int32_t stored = field.store(parameters, ask(console, field.prompt));
  bind_stream(console.streams(), log, input_log_file);
  append_stream(log);
  write_string(log, field.log_caption);
  write_int32(log, stored);
  end_line(log);
  close_run_file(console, log);
}

}  // namespace

void enter_parameters(Console& console, RunState& run) {
  TextStream& log = run.file;
  bind_stream(console.streams(), log, input_log_file);
  create_stream(log);
  close_run_file(console, log);
  console.set_text_colour(pc_colour::light_grey);
  for (const ParameterField& field : parameter_fields)
    enter_one(console, field, run.parameters, log);
}
