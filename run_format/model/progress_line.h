#pragma once
// The one line of progress shown under the 80x25 screen while a run goes on, as text
// only: "pass N of M" (N passes done of M planned), the time of day of the next pass and
// the expected end of the run (when the closing screen comes, after the last pass's
// pause), both local. Every pass takes its pause of sample_pause_ms, so the times follow
// from the moment the line is made. Pure and without allocation: a run formats it once
// per pass, and the viewer can show the same text for a run it follows.
#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string_view>

struct ProgressTimes {
  std::time_t next_pass = 0;  // meaningless once every pass is done
  std::time_t end = 0;
};

// The times after `done` of `planned` passes, a pass's files just written at `now`.
ProgressTimes progress_times(std::time_t now, uint32_t done, uint32_t planned);

struct ProgressText {
  std::array<char, 80> chars{};
  std::size_t size = 0;
  std::string_view view() const { return {chars.data(), size}; }
};

// "pass 3 of 10  next pass 21:45:12  end 2026-12-25 02:17:40"; after the last pass
// "pass 10 of 10  all passes done  end 2026-12-25 02:17:40". The times as broken down
// in local time by the caller.
ProgressText progress_line(uint32_t done, uint32_t planned, const std::tm& next_pass,
                           const std::tm& end);

struct ClockSample;

// The line after `done` of `planned` passes, the last of them read at `last`, as made at
// `now`. A reading names a time of day only, so it stands for the latest moment at or
// before `now` that shows that time (or a moment a little after `now`, where a coarser
// clock's lag puts `now` before the reading). timeprobe makes it just after its pass and
// a follower whenever it looks: both count from the same reading, so both show the same
// line.
ProgressText progress_after(uint32_t done, uint32_t planned, const ClockSample& last,
                            std::time_t now);
