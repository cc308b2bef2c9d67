#pragma once
// What timeprobe-view does with its options, apart from reading the command line: the
// mode's work on the run in options.directory (and the folders after it, for a mode that
// takes several), its text on `out` and messages on `err`. Returns the exit status: 0
// consistent, 1 the files disagree (every mode then shows the passes before the first
// difference), 2 the run cannot be read; a replay or a follow on a terminal ended by the
// break key gives 255. Of several folders, the worst of theirs.
//
// Every mode is one row of view_modes(): the option that asks for it, the help line, the
// function that carries it out. The option parser, its refusals and the help are made
// from the rows, so a mode is added in one place, and a mode nobody asked for never runs.
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "run_format/run_check.h"
#include "viewer/options.h"

struct ViewModeRow {
  ViewMode mode;
  // The long option without its dashes ("check"); empty for the replay, which is what
  // the viewer does when no option names a mode.
  std::string_view option;
  bool takes_file;  // the option's value is the output file, "-" for standard output
  // The help's text for the option, beside it; a line end starts a line of its own under
  // the first, in the same column.
  std::string_view help;
  int (*run)(const ViewOptions& options, std::FILE* out, std::FILE* err);
  // Needs a terminal that can place its cursor; without one the summary is printed.
  bool needs_terminal;
  bool many_folders;  // takes several folders, DIR...
  bool with_follow;   // goes with --follow, which then writes this mode's file too
};

// In the order the help lists them; the row of each ViewMode is the one at its value.
std::span<const ViewModeRow> view_modes();
const ViewModeRow& view_mode_row(ViewMode mode);

int run_view(const ViewOptions& options, std::FILE* out, std::FILE* err);

inline constexpr int inconsistent_status = 1;

// The one line on `err` for a replay, export or follow of a salvaged result: the first
// difference as --check names it and the passes shown; the status to end with (1).
int report_salvage(const CheckResult& result, const std::string& path, std::FILE* err);
