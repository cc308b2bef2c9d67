/*
 * Predicts when the next pass and the end of the run fall due, and formats both as one status line
 * from calendar times the caller supplies.
 */
#include "timeprobe/model/progress_line.h"

#include <algorithm>
#include <cstdio>

#include "timeprobe/model/run_values.h"

ProgressTimes progress_times(std::time_t now, uint32_t done, uint32_t planned) {
  const int64_t now_ms = int64_t{now} * 1000;
  // Unsigned subtraction would wrap if done exceeded planned; at zero left, both results are one
  // pause from now.
  const uint32_t left = planned > done ? planned - done : 0;
  // The pause now starting, then a pass and its pause for every pass still to come.
  const int64_t end_ms = now_ms + int64_t{sample_pause_ms} * (int64_t{left} + 1);
  // Dividing only after summing keeps the part-seconds that repeated pauses add up to.
  return {static_cast<std::time_t>((now_ms + sample_pause_ms) / 1000),
          static_cast<std::time_t>(end_ms / 1000)};
}

ProgressText progress_line(uint32_t done, uint32_t planned, const std::tm& next_pass,
                           const std::tm& end) {
  ProgressText line;
  char next[32];
  if (done < planned)
    std::snprintf(next, sizeof next, "next pass %02d:%02d:%02d", next_pass.tm_hour,
                  next_pass.tm_min, next_pass.tm_sec);
  else
    std::snprintf(next, sizeof next, "all passes done");
  const int n = std::snprintf(line.chars.data(), line.chars.size(),
                              "pass %u of %u  %s  end %04d-%02d-%02d %02d:%02d:%02d", done, planned,
                              next, end.tm_year + 1900, end.tm_mon + 1, end.tm_mday, end.tm_hour,
                              end.tm_min, end.tm_sec);
  // snprintf returns the untruncated length, so the size is capped at what was stored, without the
  // terminating null; an error gives an empty line.
  line.size = n < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(n), line.chars.size() - 1);
  return line;
}
