#pragma once
// What timeprobe-view does with its options, apart from reading the command line: the
// mode's work on the run in options.directory, its text on `out` and messages on `err`.
// Returns the exit status: 0 consistent, 1 the files disagree (check and summary), 2 the
// run cannot be read, or a replay or export was asked of a run whose files disagree.
#include <cstdio>

#include "viewer/options.h"

int run_view(const ViewOptions& options, std::FILE* out, std::FILE* err);
