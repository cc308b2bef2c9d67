#pragma once
// A run as one JSON document for programs, or several runs in one. The fields are those
// the README lists; the passes are written as they are rebuilt, one at a time, so that
// memory does not grow with the run but for the gaps the pass timing keeps for its
// median. Each pass's "time" is estimated: the first pass's clock reading is placed on
// the day of the input log's modification time (the end of the dialogue), each further
// one a gap after the one before. Every text goes through json_string.
#include <cstdio>
#include <span>

#include "viewer/folder_look.h"

// One run, `look.run` present, as {"format": "timeprobe-run", ...}. A failed write is
// left in `out`'s error flag.
void write_run_json(std::FILE* out, const FolderLook& run);
// Several as {"format": "timeprobe-runs", "version": 1, "runs": [...]}.
void write_runs_json(std::FILE* out, std::span<const FolderLook> runs);
