#pragma once
// What timeprobe-view does with its options, apart from reading the command line: the
// mode's work on the run in options.directory, its text on `out` and messages on `err`.
// Returns the exit status: 0 consistent, 1 the files disagree (every mode then shows the
// passes before the first difference), 2 the run cannot be read; a replay or a follow on
// a terminal ended by the break key gives 255.
#include <cstdio>
#include <string>

#include "run_format/run_check.h"
#include "viewer/options.h"

int run_view(const ViewOptions& options, std::FILE* out, std::FILE* err);

inline constexpr int inconsistent_status = 1;

// The one line on `err` for a replay, export or follow of a salvaged result: the first
// difference as --check names it and the passes shown; the status to end with (1).
int report_salvage(const CheckResult& result, const std::string& path, std::FILE* err);
