#pragma once
// One CSV row per mark of a consistent run, in the order the run drew them, after a
// header row. Columns: pass (1-based), counter, class, hundredths, time (hh:mm:ss.cc),
// mark_column, mark_row (where the mark was drawn), cursor_column, cursor_row (after it,
// as the record names it). Plain ASCII, LF line ends, no quoting needed.
#include <cstdio>

#include "run_format/run_check.h"
#include "run_format/run_files.h"

// A failed write is left in `out`'s error flag, for whoever closes it to report.
void write_csv(const RunDirectory& run, const CheckResult& result, std::FILE* out);
