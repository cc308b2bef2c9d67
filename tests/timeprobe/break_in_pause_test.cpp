// Ctrl-C in a sample pause ends the pause at once, and the break is carried out where it
// would be had it waited for the pause to end: at the next pass's mark. So a run broken
// in the pause and a run broken at that mark leave the same files and the same screen;
// only the first one's clock shows the pause cut short.
#include <map>
#include <string>
#include <vector>

#include "console/terminal/break_request.h"
#include "run_format/model/output_files.h"
#include "tests/timeprobe/timeprobe_fixture.h"

namespace {

// Hands out the readings in order and requests a break at the reading numbered
// `break_at` (0-based): the start of that pass, just before its mark.
class BreakingTimeOfDay : public ScriptedTimeOfDay {
 public:
  std::size_t break_at = SIZE_MAX;
  ClockSample read() override {
    if (next == break_at) request_break();
    return ScriptedTimeOfDay::read();
  }
};

struct Outcome {
  int status;
  std::map<std::string, std::string> files;
  std::vector<std::string> rows;
  ConsoleClock::time_point::duration paused;
};

using BreakInPauseTest = TimeprobeTest;

TEST_F(BreakInPauseTest, ABreakInThePauseLeavesWhatABreakAtTheNextMarkLeaves) {
  const std::vector<ClockSample> readings = {{0, 5, 0, 7}, {1, 2, 3, 45}, {2, 27, 4, 60}};
  const auto run_broken = [&](bool in_the_pause) {
    BreakingTimeOfDay time{};
    time.readings = readings;
    if (!in_the_pause) time.break_at = 2;
    tested_run.time_of_day = &time;
    MemoryTerminal keys;
    keys.type("0\r2\r1\r1\rk");
    ScriptedClock pauses;
    // Pause 0 is the 1 ms after the exploration line, pause 2 the one after pass 1.
    if (in_the_pause)
      pauses.on_pause = [](std::size_t index) {
        if (index == 2) request_break();
      };
    const auto start = pauses.now();
    const ProgramRun result = run_in_memory(timeprobe_program, keys, pauses);
    Outcome outcome{result.status, {}, {}, pauses.now() - start};
    outcome.files["Inputval.lst"] = file("Inputval.lst");
    for (std::string_view name : output_files)
      outcome.files[std::string(name)] = file(std::string(name));
    for (int y = 1; y <= screen_rows; ++y) outcome.rows.push_back(screen_row(y));
    EXPECT_EQ(pauses.pauses, pauses_of(2));
    return outcome;
  };
  const Outcome in_pause = run_broken(true);
  const Outcome at_mark = run_broken(false);
  tested_run.time_of_day = &time_of_day;
  EXPECT_EQ(in_pause.status, 255);
  EXPECT_EQ(at_mark.status, 255);
  EXPECT_EQ(in_pause.files, at_mark.files);
  EXPECT_EQ(in_pause.rows, at_mark.rows);
  EXPECT_EQ(in_pause.files.at("bcounter.lst").size(), 2 * (41u + 41u + 47u + 51u))
      << "two passes logged";
  std::size_t breaks_shown = 0;
  for (const std::string& row : in_pause.rows)
    if (row.find("^C") != std::string::npos) ++breaks_shown;
  EXPECT_EQ(breaks_shown, 1u);
  const auto full = std::chrono::milliseconds(1 + 2 * sample_pause_ms);
  EXPECT_EQ(at_mark.paused, full);
  EXPECT_EQ(in_pause.paused, full - std::chrono::milliseconds(sample_pause_ms))
      << "the second pause cut short";
}

}  // namespace
