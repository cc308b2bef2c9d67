// -h/--help and -V/--version answer as for the other two programs (the same version, the
// same shape of help and refusal); the rest are this program's own. Every argument is
// checked before any is acted on, so a bad one anywhere is refused.
#include "viewer/options.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "console/base/printable_text.h"
#include "console/program/command_line.h"
#include "docs/help_texts.h"

namespace {

constexpr std::string_view program_name = "timeprobe-view";

constexpr std::string_view help_text =
    "Usage: timeprobe-view [OPTIONS] [DIR]\n"
    "\n"
    "Replays, checks and exports a timeprobe run from its fifteen files in DIR (the\n"
    "current directory by default). It only reads them; it never changes a file.\n"
    "With no mode option it replays the run on this terminal: the drawing pass by pass,\n"
    "the final screen, then a summary. Any key skips to the final screen, q or Esc ends.\n"
    "\n"
    "Options:\n"
    "  --check        cross-check the files; print \"ok: ...\" or each difference\n"
    "  --summary      print the summary as plain text\n"
    "  --csv FILE     write one row per mark as CSV (FILE - is standard output)\n"
    "  --svg FILE     write the final screen as an SVG image (FILE - likewise)\n"
    "  --report FILE  write a page of charts and tables as HTML (FILE - likewise)\n"
    "  --follow       watch a run timeprobe is still making, pass by pass as it is\n"
    "                 written; without a terminal, print one line per pass\n"
    "  --speed N      replay N passes per second (default: the run in ten seconds)\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the name and version and exit\n"
    "\n"
    VIEWER_EXIT_STATUS_HELP
    "A run timeprobe is still making is checked as far as it has come; one whose\n"
    "files disagree is shown up to the pass its first difference is in.\n"
    "\n"
    "The manual page timeprobe-view(1) tells more.\n";

ParsedOptions refuse(std::string_view message) {
  ParsedOptions p;
  p.run = false;
  p.status = usage_error_status;
  p.err = refusal_text(program_name, message);
  return p;
}

// The values getopt_long gives each long option; a mode's is its ViewMode, above 0x100.
constexpr int speed_code = 0x100;
constexpr int mode_code = 0x200;

constexpr int code_of(ViewMode mode) { return mode_code + static_cast<int>(mode); }

// The help and version options and the modes without a file take an optional value only
// to refuse it in our words ("takes no value") or, for help and version, to ignore it, as
// this program always has; a required one would take the next word.
// clang-format off
constexpr option long_options[] = {
    {"help", optional_argument, nullptr, 'h'},
    {"version", optional_argument, nullptr, 'V'},
    {"speed", required_argument, nullptr, speed_code},
    {"check", optional_argument, nullptr, code_of(ViewMode::Check)},
    {"summary", optional_argument, nullptr, code_of(ViewMode::Summary)},
    {"csv", required_argument, nullptr, code_of(ViewMode::Csv)},
    {"svg", required_argument, nullptr, code_of(ViewMode::Svg)},
    {"report", required_argument, nullptr, code_of(ViewMode::Report)},
    {"follow", optional_argument, nullptr, code_of(ViewMode::Follow)},
    {nullptr, 0, nullptr, 0},
};
// clang-format on

bool takes_file(ViewMode mode) {
  return mode == ViewMode::Csv || mode == ViewMode::Svg || mode == ViewMode::Report;
}

// What the arguments have said so far; the first refusal ends the parse.
struct ParseState {
  ParsedOptions parsed;
  bool mode_set = false;
  bool directory_set = false;
  bool help = false;
  bool version = false;
  std::optional<ParsedOptions> refused;

  void refuse_with(std::string_view message) { refused = refuse(message); }
};

void take_directory(ParseState& state, const char* word) {
  if (state.directory_set)
    return state.refuse_with("unexpected argument '" + printable_text(word) + "'");
  state.parsed.options.directory = word;
  state.directory_set = true;
}

void take_speed(ParseState& state, std::string_view value) {
  uint32_t speed = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), speed);
  if (error != std::errc() || end != value.data() + value.size() || speed == 0)
    return state.refuse_with("--speed takes a whole number of passes per second, 1 or more: '" +
                             printable_text(value) + "'");
  state.parsed.options.speed = speed;
}

void take_mode(ParseState& state, ViewMode mode, std::string_view name, const char* value) {
  if (state.mode_set)
    return state.refuse_with(
        "only one of --check, --summary, --csv, --svg, --report and --follow at a time");
  if (takes_file(mode)) {
    if (value == nullptr || *value == '\0')
      return state.refuse_with("option '" + std::string(name) +
                               "' needs a file name (- for standard output)");
    state.parsed.options.output = value;
  } else if (value != nullptr) {
    return state.refuse_with("option '" + std::string(name) + "' takes no value");
  }
  state.parsed.options.mode = mode;
  state.mode_set = true;
}

// The option as the user spelt it, without any "=VALUE".
std::string_view option_name(std::string_view word) { return word.substr(0, word.find('=')); }

void take_step(ParseState& state, const OptionScanner::Step& step) {
  switch (step.code) {
    case 1: return take_directory(state, step.value);
    case 'h': state.help = true; return;
    case 'V': state.version = true; return;
    case speed_code: return take_speed(state, step.value);
    case ':':
      if (optopt == speed_code) return state.refuse_with("option '--speed' needs a number");
      return take_mode(state, static_cast<ViewMode>(optopt - mode_code), step.word, nullptr);
    case '?': return state.refuse_with("unrecognized option '" + printable_text(step.word) + "'");
    default:
      return take_mode(state, static_cast<ViewMode>(step.code - mode_code), option_name(step.word),
                       step.value);
  }
}

}  // namespace

ParsedOptions parse_view_options(std::span<const char* const> arguments) {
  ParseState state;
  // '-': operands come back in their place among the options, so the first bad argument
  // is the one refused; ':' tells a missing value from an unknown option.
  OptionScanner scan(arguments, "-:hV", long_options);
  for (OptionScanner::Step step = scan.next(); step.code != -1 && !state.refused;
       step = scan.next())
    take_step(state, step);
  for (const char* word : scan.rest()) {
    if (state.refused) break;
    take_directory(state, word);
  }
  if (state.refused) return *state.refused;
  if (state.help || state.version) {
    state.parsed.run = false;
    state.parsed.out = state.help ? std::string(help_text) : version_text(program_name);
  }
  return state.parsed;
}
