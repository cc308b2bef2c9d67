#pragma once
// The command line of timeprobe-view: at most one mode option, a replay speed and at most
// one directory. Parsing is pure: it builds the options or the text to show and the
// status to end with, and touches no file and no terminal.
#include <cstdint>
#include <span>
#include <string>

#include "console/terminal/terminal_look.h"

enum class ViewMode : uint8_t { Replay, Check, Summary, Csv, Svg, Report, Follow };

struct ViewOptions {
  ViewMode mode = ViewMode::Replay;
  std::string directory = ".";
  std::string output;  // the file for --csv, --svg and --report; "-" is standard output
  uint32_t speed = 0;  // passes per second; 0: a whole run in about ten seconds
  TerminalLook look{};  // what the terminal can do: not from the command line, main sets it
};

struct ParsedOptions {
  bool run = true;  // false: end at once with `status` after printing out and err
  int status = 0;
  std::string out;  // for standard output (help, version)
  std::string err;  // for standard error (a refused argument)
  ViewOptions options;
};

ParsedOptions parse_view_options(std::span<const char* const> arguments);
