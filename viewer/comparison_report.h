#pragma once
// Several runs side by side on one self-contained HTML page, as the single
// run's report is made (the same style, the same rules: it loads nothing and parses as
// XML): a table with one row per run (its folder, the four numbers, passes done of
// those planned, how it ended, the check, its irregular gaps, the regular gaps'
// quantiles and each class's share against the even spread), then each run's hundredths
// as a histogram of shares on the one scale all of them share, and each run's
// regularity. Its size grows with the number of runs only.
#include <span>
#include <string>

#include "run_format/run_check.h"
#include "viewer/pass_timing.h"

// A run as its own report shows it: its folder as given, what the views show of its check
// (shown_result), and the timing of those passes.
struct ComparedRun {
  std::string folder;
  CheckResult result;
  PassTiming timing;
};

std::string comparison_report(std::span<const ComparedRun> runs);
