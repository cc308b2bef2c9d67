#pragma once
// What timeprobe-view does with its options, apart from reading the command line: the
// mode's work on the run in options.directory (and the folders after it, for a mode that
// takes several), its text on `out` and messages on `err`. Returns the exit status: 0
// consistent, 1 the files disagree (check, summary, JSON and metrics, and follow without
// a terminal), 2 the run cannot be read, or a replay, export or follow was asked of a run
// whose files disagree; follow on a terminal ends as the replay does. Of several folders,
// the worst of theirs.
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

// The refusal of a replay, export or follow of a run whose files disagree: the message
// on `err`, and status 2 to end with.
int refuse_disagreeing(const CheckResult& result, const std::string& path, std::FILE* err);
