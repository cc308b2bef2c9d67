#pragma once
// The human-readable pieces the modes share: class names, a time of day as hh:mm:ss.cc,
// how the run ended, and the lines of the summary. The summary is at most 20 lines of at
// most 80 characters, so that it fits one screen.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "run_format/model/event_classes.h"
#include "run_format/model/run_values.h"
#include "run_format/run_check.h"

std::string_view class_name(EventClass c);
std::string time_of_day_text(const ClockSample& clock);

// "ok: N passes, M records" or the count of differences, and how the run ended.
std::string check_verdict(const CheckResult& result);
std::string run_end_text(const CheckResult& result);

// Whole lines for plain text, which is never cut; `screen_width` cuts the long ones to
// what the screen shows (the summary screen of the replay and the follower).
inline constexpr std::size_t plain_text_width = static_cast<std::size_t>(-1);
std::vector<std::string> summary_lines(const CheckResult& result, std::string_view directory,
                                       std::size_t screen_width = plain_text_width);
