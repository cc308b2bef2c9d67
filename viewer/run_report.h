#pragma once
// The human-readable pieces the modes share: class names, a time of day as hh:mm:ss.cc,
// how the run ended, what a salvage shows, and the lines of the summary. The summary is
// at most 24 lines of at most 80 characters, so that it fits one screen with the line
// that asks for a key.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "run_format/model/event_classes.h"
#include "run_format/model/run_values.h"
#include "run_format/run_check.h"
#include "viewer/pass_timing.h"

std::string_view class_name(EventClass c);
std::string time_of_day_text(const ClockSample& clock);

// "ok: N passes, M records" or the count of differences, and how the run ended.
std::string check_verdict(const CheckResult& result);
std::string run_end_text(const CheckResult& result);
// Which passes the views show of a run whose files disagree (a salvaged result), in
// words that fit a summary line: "shown: the 29 passes before the first difference, in
// pass 30".
std::string salvage_text(const CheckResult& result);
// How many irregular gaps the run has, the first of them one by one (at most `listed`).
inline constexpr std::size_t listed_irregular_gaps = 5;
std::string irregular_gaps_line(const PassTiming& timing);
std::vector<std::string> irregular_gap_items(const PassTiming& timing, std::size_t listed);

// Whole lines for plain text, which is never cut; `screen_width` cuts the long ones to
// what the screen shows (the summary screen of the replay and the follower).
inline constexpr std::size_t plain_text_width = static_cast<std::size_t>(-1);
// `timing` is of the passes the result shows (time_passes(run, result.drawn_passes)).
std::vector<std::string> summary_lines(const CheckResult& result, const PassTiming& timing,
                                       std::string_view directory,
                                       std::size_t screen_width = plain_text_width);
