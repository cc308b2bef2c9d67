#pragma once
// A run as one self-contained HTML page (a consistent one, or the salvage of one whose
// files disagree, which the page says in words): the run's numbers and how it ended,
// its final screen, and charts of its timing, hundredths and classes, each with a caption
// and a table that carry its key numbers in words. The page loads nothing (no script, no
// font, no file), follows the reader's light or dark preference, prints, and parses as
// XML as well as HTML. Its size is bounded whatever the run: the screen is 80x25 cells
// and every chart is cut into at most a few hundred buckets.
#include <string>
#include <string_view>

#include "run_format/run_check.h"
#include "viewer/pass_timing.h"

std::string html_report(const CheckResult& result, const PassTiming& timing,
                        std::string_view directory);
