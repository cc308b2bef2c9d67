// The third action of a pass: the eight byte files, each bound, opened for appending,
// written and closed before the next one is opened.
#include "timeprobe/append_sample_data.h"

#include <string_view>

#include "run_format/model/output_files.h"
#include "run_format/model/sample_bytes.h"
#include "timeprobe/run_file.h"
#include "timeprobe/run_state.h"

void append_sample_data(Console& console, RunState& run) {
  // Every file's bytes are worked out before the first open: code run between two system
  // calls finds the caches cold, so it costs less run once for all eight files.
  const ClockSample& clock = run.clock;
  std::array<SampleBytes, data_file_count> bytes;
  for (std::size_t i = 0; i < data_file_count; ++i) bytes[i] = sample_bytes(i, clock);
  const LowMemoryRuns runs = low_memory_runs(clock);

  TextStream& file = run.file;
  for (std::size_t i = 0; i < data_file_count; ++i) {
    append_run_file(console, run, first_data_file + i);
    if (i == low_memory_file) {
      for (std::string_view piece : runs) write_string(file, piece);
    }
    // write_string takes any bytes, zero included, as long as the view carries the count.
    write_string(file, {reinterpret_cast<const char*>(bytes[i].bytes.data()), bytes[i].count});
    close_run_file(console, run, first_data_file + i);
  }
}
