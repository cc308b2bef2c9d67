// The four numbers of the dialogue. Each is read as a signed 32-bit value and cut to its
// stored width (the low 16 bits as two's complement, or the low 8 bits), with no range
// check and no default, and logged as stored. A line whose token is no valid integer is
// refused: on a keyboard the next row says why and the prompt is asked again; from plain
// input, which cannot be asked again, the run ends with one line on standard error. Only
// accepted values are stored and logged. Numbers the command line gave are shown after
// their prompts as if typed, so the screen and the log are those of the same words typed. The log is emptied first, then each accepted value is its own step: its
// line is appended and the file closed before the next prompt, so a run ended in the
// middle of the dialogue, by whatever means, leaves the numbers entered so far. A log
// that cannot be created or written ends the run with its report.
#include "timeprobe/enter_parameters.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "console/base/int_token.h"
#include "console/base/printable_text.h"
#include "console/program/program.h"
#include "console/screen/pc_palette.h"
#include "console/streams/io_error.h"
#include "console/streams/stream_set.h"
#include "console/text_console/console.h"
#include "run_format/model/input_log_text.h"
#include "run_format/model/output_files.h"
#include "timeprobe/run_file.h"
#include "timeprobe/run_notes.h"
#include "timeprobe/run_state.h"
#include "timeprobe/run_statuses.h"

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

// Why a word was refused, said on the row under it before the prompt comes again.
std::string_view refusal_reason(std::string_view word) {
  switch (int32_token_refusal(word)) {
    case Int32Refusal::BeyondRange: return "beyond the 32-bit range";
    case Int32Refusal::TooLong: return "longer than 32 characters";
    case Int32Refusal::NotANumber:
    case Int32Refusal::None: break;
  }
  return "not a number (only the first word of a line counts)";
}

// Nobody to ask again: the run ends before its first pass, with the word quoted.
[[noreturn]] void end_on_refusal(RunState& run, std::string_view prompt, std::string_view word) {
  std::string line = "timeprobe: '" + printable_text(word) + "' refused at \"";
  line.append(prompt.substr(0, prompt.find_last_not_of(' ') + 1)).append("\": ");
  line.append(refusal_reason(word)).append("; the run ends before its first pass");
  note_on_standard_error(run.notes, line);
  end_program(refused_answer_status);
}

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
// cursor to the next row, where the reason and then the prompt come again. At the end of
// input (no terminal) the read yields 0, which is accepted, so this never loops without a
// key; without a keyboard a refused word ends the run instead.
int32_t ask(Console& console, RunState& run, std::string_view prompt) {
  std::string refused;
  for (;;) {
    write_string(console.standard_output(), prompt);
    end_write(console.standard_output());
    const std::optional<int32_t> entered =
        read_int32_or_refuse(console.standard_input(), &refused);
    end_line_read(console.standard_input());
    refuse_failed_input(console);
    if (entered) return *entered;
    if (!console.has_keyboard()) end_on_refusal(run, prompt, refused);
    write_string(console.standard_output(), refusal_reason(refused));
    end_line(console.standard_output());
  }
}

// A number the command line gave: its word after the prompt and the line's end, as the
// echo of the same word typed would have shown them.
int32_t answer(Console& console, std::string_view prompt, std::string_view word, int32_t value) {
  write_string(console.standard_output(), prompt);
  write_string(console.standard_output(), word);
  end_line(console.standard_output());
  return value;
}

void enter_one(Console& console, RunState& run, std::size_t index) {
  const ParameterField& field = parameter_fields[index];
  const GivenAnswers* given = run.answers;
  const int32_t entered = given != nullptr ? answer(console, field.prompt, given->words[index],
                                                    given->values[index])
                                           : ask(console, run, field.prompt);
  const int32_t stored = field.store(run.parameters, entered);
  TextStream& log = run.file;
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
  for (std::size_t index = 0; index < parameter_fields.size(); ++index)
    enter_one(console, run, index);
}

RunParameters stored_parameters(const std::array<int32_t, 4>& entered) {
  RunParameters parameters;
  for (std::size_t index = 0; index < parameter_fields.size(); ++index)
    parameter_fields[index].store(parameters, entered[index]);
  return parameters;
}
