// The whole counter range, -32768 to 32767, in-process: 65536 passes with the pause
// replaced by a clock that only counts. The terminal here keeps nothing it is sent, and
// the clock records nothing, so that any growth in memory between the first and the last
// pass is the program's own. Allocations are counted by replacing the global operator
// new for this test binary.
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "console/program/program.h"
#include "run_format/model/output_files.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/discarding_terminal.h"
#include "tests/timeprobe/timeprobe_fixture.h"

namespace {

struct Footprint {
  std::size_t allocations;
  std::size_t heap_in_use;
};

Footprint footprint() { return {heap_allocations.load(), mallinfo2().uordblks}; }

// Counts the pauses and takes the footprint inside the first and the last sample pause.
class CountingClock : public ConsoleClock {
 public:
  explicit CountingClock(std::size_t last_pass) : last_(last_pass) {}
  time_point now() override { return {}; }
  // now() stands still, so the time left to a deadline is the whole pause asked for.
  bool sleep_until(time_point deadline, int) override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now()).count();
    if (ms == sample_pause_ms)
      ++sample_pauses;
    else
      ++other_pauses;
    if (sample_pauses == 1 && ms == sample_pause_ms) first = footprint();
    if (sample_pauses == last_ && ms == sample_pause_ms) last = footprint();
    return true;
  }
  std::size_t sample_pauses = 0;
  std::size_t other_pauses = 0;
  Footprint first{};
  Footprint last{};

 private:
  std::size_t last_;
};

using FullRangeTest = TimeprobeTest;

TEST_F(FullRangeTest, EveryCounterValueOnePassWithoutMemoryGrowth) {
  constexpr std::size_t passes = 65536;
  // Readings that touch every class, H = 1 among them, and on-screen cursor targets.
  time_of_day.readings = {{0, 0, 0, 0}, {23, 59, 59, 99}, {14, 3, 9, 37}, {0, 5, 0, 7},
                          {0, 2, 0, 1}, {12, 27, 0, 1},   {0, 0, 43, 27}, {7, 30, 15, 50}};
  DiscardingTerminal terminal_port("-32768\r32767\r0\r0\r\r\r\r");
  CountingClock counting(passes);
  std::string report;
  const int status = run_console_program(
      timeprobe_program,
      {&terminal_port, &counting, [&report](std::string_view t) { report += t; }});

  EXPECT_EQ(status, 0) << report;
  EXPECT_EQ(counting.sample_pauses, passes);
  EXPECT_EQ(counting.other_pauses, 1u);
  EXPECT_EQ(tested_run.counter, 32767);
  EXPECT_EQ(counting.last.allocations, counting.first.allocations);
  EXPECT_EQ(counting.last.heap_in_use, counting.first.heap_in_use);

  const std::string log = file("bcounter.lst");
  std::size_t lines = 0;
  for (std::size_t at = log.find("\r\n"); at != std::string::npos; at = log.find("\r\n", at + 2))
    ++lines;
  EXPECT_EQ(lines, 4 * passes);
  EXPECT_EQ(log.rfind("Counter progress value in decimal: ...-32768\r\n", 0), 0u);
  const std::string last_block = crlf_lines(
      {"Counter progress value in decimal: ...32767", "Counter progress value in hexa: ...7FFF"});
  EXPECT_NE(log.find(last_block, log.size() - 200), std::string::npos);
  for (const std::size_t f : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{5},
                              std::size_t{6}, std::size_t{7}})
    EXPECT_EQ(std::filesystem::file_size(output_files[f]), 4 * passes) << output_files[f];
  const std::string da1 = file("tdatheap.da1");
  EXPECT_EQ(da1.find_first_not_of(bytes_of({0xD0, 0xD2, 0xD4, 0xD6})), std::string::npos);
  // Eight readings in turn: 8192 passes each. Two of them have H = 1 (two Blue records),
  // and the other six one record each.
  std::size_t records = 0;
  for (std::size_t f = first_list_file; f < first_list_file + 5; ++f) {
    const std::string text = file(std::string(output_files[f]));
    for (std::size_t at = text.find("...Evnts num: "); at != std::string::npos;
         at = text.find("...Evnts num: ", at + 1))
      ++records;
  }
  EXPECT_EQ(records, passes / 8 * 10);
}

}  // namespace
