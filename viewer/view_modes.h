#pragma once
// What timeprobe-view does with its options, apart from reading the command line: the
// mode's work on the run in options.directory, its text on `out` and messages on `err`.
// Returns the exit status: 0 consistent, 1 the files disagree (check and summary, and
// follow without a terminal), 2 the run cannot be read, or a replay, export or follow was
// asked of a run whose files disagree; follow on a terminal ends as the replay does.
#include <cstdio>
#include <string>

#include "run_format/run_check.h"
#include "viewer/options.h"

int run_view(const ViewOptions& options, std::FILE* out, std::FILE* err);

// The refusal of a replay, export or follow of a run whose files disagree: the message
// on `err`, and status 2 to end with.
int refuse_disagreeing(const CheckResult& result, const std::string& path, std::FILE* err);
