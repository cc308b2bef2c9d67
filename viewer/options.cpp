// -h/--help and -V/--version answer as for the other two programs (the same version, the
// same shape of help and refusal); the rest are this program's own. Every argument is
// checked before any is acted on, so a bad one anywhere is refused.
#include "viewer/options.h"

#include <charconv>
#include <string_view>

#include "console/program/command_line.h"
#include "viewer/printable_text.h"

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
    "Exit status: 0 the files are consistent; 1 they disagree (--check, --summary);\n"
    "2 unreadable, not a run directory, a replay or export of a run whose files\n"
    "disagree, an output onto one of the run's files, or an argument not understood;\n"
    "255 Ctrl-C.\n"
    "A run timeprobe is still making is checked as far as it has come.\n"
    "\n"
    "The manual page timeprobe-view(1) tells more.\n";

ParsedOptions refuse(std::string_view message) {
  ParsedOptions p;
  p.run = false;
  p.status = usage_error_status;
  p.err = refusal_text(program_name, message);
  return p;
}

struct ModeOption {
  std::string_view name;
  ViewMode mode;
  bool takes_file;
};

// clang-format off
constexpr ModeOption mode_options[] = {
    {"--check", ViewMode::Check, false},
    {"--summary", ViewMode::Summary, false},
    {"--csv", ViewMode::Csv, true},
    {"--svg", ViewMode::Svg, true},
    {"--report", ViewMode::Report, true},
    {"--follow", ViewMode::Follow, false},
};
// clang-format on

}  // namespace

ParsedOptions parse_view_options(std::span<const char* const> arguments) {
  ParsedOptions parsed;
  ViewOptions& o = parsed.options;
  bool mode_set = false;
  bool directory_set = false;
  bool help = false;
  bool version = false;
  bool options_end = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view arg = arguments[i];
    std::string_view value;
    bool has_value = false;
    if (!options_end && arg.starts_with("--") && arg.find('=') != std::string_view::npos) {
      value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
      has_value = true;
    }
    auto take_value = [&]() -> bool {
      if (has_value) return true;
      if (i + 1 >= arguments.size()) return false;
      value = arguments[++i];
      return true;
    };
    if (options_end || arg == "-" || !arg.starts_with("-")) {
      if (directory_set)
        return refuse("unexpected argument '" + printable_text(arguments[i]) + "'");
      o.directory = arguments[i];
      directory_set = true;
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      help = true;
      continue;
    }
    if (arg == "-V" || arg == "--version") {
      version = true;
      continue;
    }
    if (arg == "--speed") {
      if (!take_value()) return refuse("option '--speed' needs a number");
      uint32_t speed = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), speed);
      if (error != std::errc() || end != value.data() + value.size() || speed == 0)
        return refuse("--speed takes a whole number of passes per second, 1 or more: '" +
                      printable_text(value) + "'");
      o.speed = speed;
      continue;
    }
    const ModeOption* mode = nullptr;
    for (const ModeOption& m : mode_options)
      if (arg == m.name) mode = &m;
    if (mode == nullptr)
      return refuse("unrecognized option '" + printable_text(arguments[i]) + "'");
    if (mode_set)
      return refuse("only one of --check, --summary, --csv, --svg, --report and --follow at a time");
    if (mode->takes_file) {
      if (!take_value() || value.empty())
        return refuse("option '" + std::string(mode->name) +
                      "' needs a file name (- for standard output)");
      o.output = value;
    } else if (has_value) {
      return refuse("option '" + std::string(mode->name) + "' takes no value");
    }
    o.mode = mode->mode;
    mode_set = true;
  }
  if (help || version) {
    parsed.run = false;
    parsed.out = help ? std::string(help_text) : version_text(program_name);
  }
  return parsed;
}
