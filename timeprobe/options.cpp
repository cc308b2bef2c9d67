// -h/--help and -V/--version answer as for the other two programs (the same version, the
// same shape of help and refusal); the rest are this program's own. Every argument is
// checked before any is acted on, so a bad one anywhere is refused, and a help or version
// request anywhere then answers. A number is taken only as one word that the dialogue
// would accept typed at its prompt, so that a value given here can never come out as
// anything else than the same word typed.
#include "timeprobe/options.h"

#include <getopt.h>

#include <string_view>

#include "console/program/command_line.h"
#include "console/base/int_token.h"
#include "docs/help_texts.h"
#include "console/base/printable_text.h"

namespace {

constexpr std::string_view program_name = "timeprobe";

constexpr std::string_view help_text =
    "Usage: timeprobe [--resume | --new | --start-or-resume]\n"
    "                 [--from N --to N --left N --right N] [-h | --help] [-V | --version]\n"
    "\n"
    "Makes a sampling run on this terminal. It asks for four numbers (the first\n"
    "and the last counter value, a left and a right shift factor), shows a colour\n"
    "legend and waits for a key, then makes one pass per counter value: each pass\n"
    "reads the time of day, draws a coloured mark, appends to the run's files and\n"
    "pauses " SAMPLE_PAUSE_SECONDS " s. A closing screen then reads two lines (Enter, Enter).\n"
    "\n"
    "Each number is the first word of its line. The counter values are kept in 16\n"
    "bits and wrap above 32767 (65535 is -1, so 0 to 65535 plans no pass); the whole\n"
    "range is -32768 to 32767, 65536 passes, about two weeks. The shift factors are\n"
    "kept in 8 bits (300 is 44).\n"
    "\n"
    TIMEPROBE_FILES_HELP
    "\n"
    TIMEPROBE_KEYS_HELP
    "\n"
    TIMEPROBE_EXIT_STATUS_HELP
    "\n"
    "Options:\n"
    "      --resume   go on with the run cut short in this folder, from its last\n"
    "                 complete pass, with no dialogue\n"
    "      --new      start a new run without asking, also over a run cut short\n"
    "      --start-or-resume\n"
    "                 with the four numbers: start a run where there is none, go on\n"
    "                 with one cut short, leave a complete one as it is (for a service)\n"
    "      --from N, --to N, --left N, --right N\n"
    "                 answer the dialogue's four prompts (all four or none): each\n"
    "                 is shown after its prompt as if typed\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the name and version and exit\n"
    "\n"
    "The manual page timeprobe(1) tells more.\n";

// The values getopt_long gives the long options without a short form.
constexpr int resume_code = 0x100;
constexpr int new_code = 0x101;
constexpr int start_or_resume_code = 0x102;
constexpr int number_code = 0x200;  // + the prompt's index

// The number options in the order of the prompts.
constexpr std::string_view number_options[] = {"--from", "--to", "--left", "--right"};

// clang-format off
constexpr option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"resume", no_argument, nullptr, resume_code},
    {"new", no_argument, nullptr, new_code},
    {"start-or-resume", no_argument, nullptr, start_or_resume_code},
    {"from", required_argument, nullptr, number_code + 0},
    {"to", required_argument, nullptr, number_code + 1},
    {"left", required_argument, nullptr, number_code + 2},
    {"right", required_argument, nullptr, number_code + 3},
    {nullptr, 0, nullptr, 0},
};
// clang-format on

ParsedTimeprobeOptions ended(int status, std::string out, std::string err) {
  ParsedTimeprobeOptions p;
  p.run = false;
  p.status = status;
  p.out = std::move(out);
  p.err = std::move(err);
  return p;
}

ParsedTimeprobeOptions refuse(std::string_view message) {
  return refused_command_line<TimeprobeOptions>(program_name, message);
}

// What the arguments have said so far.
struct ParseState {
  TimeprobeOptions options;
  bool start_set = false;
  bool help = false;
  bool version = false;
  std::array<bool, 4> given{};
  GivenAnswers answers;
  std::optional<ParsedTimeprobeOptions> refused;
};

void take_start(ParseState& state, StartMode mode) {
  if (state.start_set)
    return void(state.refused = refuse("only one of --resume, --new and --start-or-resume"));
  state.options.start = mode;
  state.start_set = true;
}

// One word of bytes above the blank, valid as the dialogue's integer token.
void take_number(ParseState& state, std::size_t field, std::string_view value) {
  const std::string_view option = number_options[field];
  if (state.given[field])
    return void(state.refused = refuse("option '" + std::string(option) + "' given twice"));
  bool one_word = !value.empty();
  for (const char byte : value) one_word = one_word && static_cast<unsigned char>(byte) > ' ';
  const std::optional<int32_t> number =
      one_word ? parse_int32_token(value) : std::optional<int32_t>();
  if (!number) {
    // One line: the value is the whole fault, the usage is not.
    return void(state.refused = ended(usage_error_status, {},
                                      std::string(program_name) + ": " + std::string(option) +
                                          ": '" + printable_text(value) +
                                          "' is not a number the dialogue takes\n"));
  }
  state.given[field] = true;
  state.answers.words[field] = value;
  state.answers.values[field] = *number;
}

void take_step(ParseState& state, const OptionScanner::Step& step) {
  switch (step.code) {
    case 'h': state.help = true; return;
    case 'V': state.version = true; return;
    case resume_code: return take_start(state, StartMode::Resume);
    case new_code: return take_start(state, StartMode::New);
    case start_or_resume_code: return take_start(state, StartMode::StartOrResume);
    case ':':
      state.refused = refuse("option '" + std::string(number_options[optopt - number_code]) +
                             "' needs a number");
      return;
    case '?':
      state.refused = refuse("unrecognized option '" + printable_text(step.word) + "'");
      return;
    default: return take_number(state, static_cast<std::size_t>(step.code - number_code), step.value);
  }
}

// The numbers all four or none, and where the start mode allows them.
void check_numbers(ParseState& state) {
  std::size_t count = 0;
  std::string missing;
  for (std::size_t f = 0; f < state.given.size(); ++f) {
    if (state.given[f]) {
      ++count;
    } else {
      missing.append(missing.empty() ? "" : ", ").append(number_options[f]);
    }
  }
  const StartMode mode = state.options.start;
  if (count == 0) {
    if (mode == StartMode::StartOrResume)
      state.refused = refuse("--start-or-resume needs --from, --to, --left and --right");
    return;
  }
  if (count < state.given.size()) {
    state.refused = refuse("--from, --to, --left and --right go together; missing " + missing);
    return;
  }
  if (mode == StartMode::Resume) {
    state.refused = refuse("--resume goes on with the run's own numbers; it takes no --from, --to, "
                           "--left or --right");
    return;
  }
  state.options.answers = state.answers;
}

}  // namespace

ParsedTimeprobeOptions parse_timeprobe_options(std::span<const char* const> arguments) {
  ParseState state;
  // '+': the first operand ends the scan; ':' tells a missing value from an unknown option.
  OptionScanner scan(arguments, "+:hV", long_options);
  for (OptionScanner::Step step = scan.next(); step.code != -1 && !state.refused;
       step = scan.next())
    take_step(state, step);
  if (!state.refused && !scan.rest().empty())
    state.refused = refuse("unexpected argument '" + printable_text(scan.rest().front()) + "'");
  if (state.refused) return *state.refused;
  if (state.help) return ended(0, std::string(help_text), {});
  if (state.version) return ended(0, version_text(program_name), {});
  check_numbers(state);
  if (state.refused) return *state.refused;
  ParsedTimeprobeOptions parsed;
  parsed.options = state.options;
  return parsed;
}
