#pragma once
// The command line of timeprobe-view: at most one mode option (or --follow with one that
// goes with it), a replay speed, and one directory, or several for a mode that takes them. Parsing
// is pure: it builds the options or the text to show and the status to end with, and touches no
// file and no terminal.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/program/command_line.h"
#include "console/terminal/terminal_look.h"

enum class ViewMode : uint8_t { Replay, Check, Summary, Csv, Svg, Report, Json, Metrics, Follow };

struct ViewOptions {
  ViewMode mode = ViewMode::Replay;
  std::string directory = ".";
  // The mode's output file, "-" for standard output; for --follow, the metrics file it
  // rewrites after every pass (--follow --metrics FILE), or empty.
  std::string output;
  uint32_t speed = 0;  // passes per second; 0: a whole run in about ten seconds
  std::vector<std::string> more_directories{};  // the folders after `directory`, in order
  TerminalLook look{};  // what the terminal can do: not from the command line, main sets it
};

using ParsedOptions = ParsedCommandLine<ViewOptions>;

ParsedOptions parse_view_options(std::span<const char* const> arguments);
