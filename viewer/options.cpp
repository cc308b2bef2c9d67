// -h/--help and -V/--version answer as for the other two programs (the same version, the
// same shape of help and refusal); the rest are this program's own. Every argument is
// checked before any is acted on, so a bad one anywhere is refused.
#include "viewer/options.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

#include "console/base/printable_text.h"
#include "console/program/command_line.h"
#include "docs/help_texts.h"
#include "viewer/view_modes.h"

namespace {

constexpr std::string_view program_name = "timeprobe-view";

constexpr std::string_view help_head =
    "Usage: timeprobe-view [OPTIONS] [DIR...]\n"
    "\n"
    "Replays, checks and exports a timeprobe run from its fifteen files in DIR (the\n"
    "current directory by default). It only reads them; it never changes a file.\n"
    "With no mode option it replays the run on this terminal: the drawing pass by pass,\n"
    "the final screen, then a summary.\n"
    "\n"
    "Options:\n";

// The options that are not modes, after the modes' lines.
constexpr std::string_view help_options =
    "  --speed N       replay N passes per second (default: the run in ten seconds)\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the name and version and exit\n";

constexpr std::string_view help_tail =
    "\n" VIEWER_KEYS_HELP "\n" VIEWER_EXIT_STATUS_HELP
    "A run timeprobe is still making is checked as far as it has come; one whose\n"
    "files disagree is shown up to the pass its first difference is in.\n"
    "\n"
    "The manual page timeprobe-view(1) tells more.\n";

// Where an option's help text starts on its line, and on the lines under it.
constexpr std::size_t help_column = 18;

std::string help_line(const ViewModeRow& row) {
  std::string line = "  --";
  line.append(row.option).append(row.takes_file ? " FILE" : "");
  line.resize(std::max(line.size() + 2, help_column), ' ');
  for (const char c : row.help) {
    line += c;
    if (c == '\n') line.append(help_column, ' ');
  }
  return line + "\n";
}

// "--a, --b and --c" for the modes `pick` chooses.
template <class Pick>
std::string mode_list(Pick&& pick) {
  std::vector<std::string> names;
  for (const ViewModeRow& row : view_modes())
    if (!row.option.empty() && pick(row)) names.push_back(std::string(row.option));
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i)
    text.append(i == 0 ? "" : i + 1 == names.size() ? " and " : ", ").append("--").append(names[i]);
  return text;
}

std::string help_text() {
  std::string text(help_head);
  for (const ViewModeRow& row : view_modes())
    if (!row.option.empty()) text += help_line(row);
  text.append(help_options).append("\n");
  text.append(mode_list([](const ViewModeRow& row) { return row.many_folders; }));
  text.append(" take several DIRs, one run each.\n").append(help_tail);
  return text;
}

std::string one_mode_only() {
  std::string text = "only one of ";
  text.append(mode_list([](const ViewModeRow&) { return true; })).append(" at a time");
  text.append(" (--follow also with ")
      .append(mode_list([](const ViewModeRow& row) { return row.with_follow; }))
      .append(")");
  return text;
}

ParsedOptions refuse(std::string_view message) {
  return refused_command_line<ViewOptions>(program_name, message);
}

// The values getopt_long gives each long option; a mode's is its ViewMode, above 0x200.
constexpr int speed_code = 0x100;
constexpr int mode_code = 0x200;

constexpr int code_of(ViewMode mode) { return mode_code + static_cast<int>(mode); }

// The help and version options and the modes without a file take an optional value only
// to refuse it in our words ("takes no value") or, for help and version, to ignore it, as
// this program always has; a required one would take the next word.
std::vector<option> long_options() {
  std::vector<option> options = {
      {"help", optional_argument, nullptr, 'h'},
      {"version", optional_argument, nullptr, 'V'},
      {"speed", required_argument, nullptr, speed_code},
  };
  for (const ViewModeRow& row : view_modes())
    if (!row.option.empty())
      options.push_back({row.option.data(), row.takes_file ? required_argument : optional_argument,
                         nullptr, code_of(row.mode)});
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

// What the arguments have said so far; the first refusal ends the parse.
struct ParseState {
  ParsedOptions parsed;
  bool mode_set = false;
  std::vector<std::string> directories;
  bool help = false;
  bool version = false;
  std::optional<ParsedOptions> refused;

  void refuse_with(std::string_view message) { refused = refuse(message); }
};

// One folder, or several for a mode that takes them; a second folder before any mode is
// judged once the mode is known.
bool takes_several(const ParseState& state) {
  return view_mode_row(state.parsed.options.mode).many_folders;
}

void refuse_second_folder(ParseState& state) {
  state.refuse_with("unexpected argument '" + printable_text(state.directories[1]) + "'");
}

void take_directory(ParseState& state, const char* word) {
  state.directories.emplace_back(word);
  if (state.directories.size() == 2 && state.mode_set && !takes_several(state))
    refuse_second_folder(state);
}

void take_speed(ParseState& state, std::string_view value) {
  uint32_t speed = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), speed);
  if (error != std::errc() || end != value.data() + value.size() || speed == 0)
    return state.refuse_with("--speed takes a whole number of passes per second, 1 or more: '" +
                             printable_text(value) + "'");
  state.parsed.options.speed = speed;
}

// --follow and a mode that goes with it make one follow that also writes that mode's file.
bool follows_with(ViewMode first, ViewMode second) {
  return (first == ViewMode::Follow && view_mode_row(second).with_follow) ||
         (second == ViewMode::Follow && view_mode_row(first).with_follow);
}

void take_mode(ParseState& state, ViewMode mode, std::string_view name, const char* value) {
  if (state.mode_set && !follows_with(state.parsed.options.mode, mode))
    return state.refuse_with(one_mode_only());
  if (view_mode_row(mode).takes_file) {
    if (value == nullptr || *value == '\0')
      return state.refuse_with("option '" + std::string(name) +
                               "' needs a file name (- for standard output)");
    state.parsed.options.output = value;
  } else if (value != nullptr) {
    return state.refuse_with("option '" + std::string(name) + "' takes no value");
  }
  if (!state.mode_set || mode == ViewMode::Follow) state.parsed.options.mode = mode;
  state.mode_set = true;
  if (state.directories.size() == 2 && !takes_several(state)) refuse_second_folder(state);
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
      if (step.lacking == speed_code) return state.refuse_with("option '--speed' needs a number");
      return take_mode(state, static_cast<ViewMode>(step.lacking - mode_code), step.word, nullptr);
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
  const std::vector<option> long_table = long_options();
  OptionScanner scan(arguments, "-:hV", long_table.data());
  for (OptionScanner::Step step = scan.next(); step.code != -1 && !state.refused;
       step = scan.next())
    take_step(state, step);
  for (const char* word : scan.rest()) {
    if (state.refused) break;
    take_directory(state, word);
  }
  if (!state.refused && state.directories.size() > 1 && !takes_several(state))
    refuse_second_folder(state);
  // A follower rewrites its file after every pass, which a stream cannot take back.
  if (!state.refused && state.parsed.options.mode == ViewMode::Follow &&
      state.parsed.options.output == "-")
    state.refuse_with("--follow writes its metrics to a file, not to standard output");
  if (state.refused) return *state.refused;
  ViewOptions& options = state.parsed.options;
  if (!state.directories.empty()) {
    options.directory = state.directories.front();
    options.more_directories.assign(state.directories.begin() + 1, state.directories.end());
  }
  if (state.help || state.version) {
    state.parsed.run = false;
    state.parsed.out = state.help ? help_text() : version_text(program_name);
  }
  return state.parsed;
}
