// The third action of a pass: the eight byte files, each bound, opened for appending,
// written and closed before the next one is opened. Bytes are written unchanged, zero
// included; only "tdatheap.da2" (runs end before a zero) and "tdatheap.da3" (zero fields
// are left out) never receive a zero byte.
#include "timeprobe/sample_data_files.h"

#include <string_view>

#include "timeprobe/clock_probe.h"
#include "timeprobe/low_memory.h"
#include "timeprobe/output_files.h"
#include "timeprobe/run_steps.h"

namespace {

constexpr std::size_t low_memory_file = 2;

using Fields = std::array<uint16_t, 4>;

Fields fields_of(const ClockSample& c) { return {c.hour, c.minute, c.second, c.hundredths}; }

SampleBytes each_field(const Fields& f, uint8_t (*spread)(uint16_t)) {
  SampleBytes out;
  for (uint16_t v : f) out.bytes[out.count++] = spread(v);
  return out;
}

uint8_t as_byte(uint16_t v) { return static_cast<uint8_t>(v); }

SampleBytes nonzero_fields(const Fields& f) {
  SampleBytes out;
  for (uint16_t v : f) {
    if (v != 0) out.bytes[out.count++] = as_byte(v);
  }
  return out;
}

using LowMemoryRuns = std::array<std::string_view, 4>;

LowMemoryRuns low_memory_runs(const ClockSample& clock) {
  LowMemoryRuns runs;
  const Fields f = fields_of(clock);
  for (std::size_t i = 0; i < f.size(); ++i) {
    const uint8_t* run = read_low_memory_run(f[i]);
    if (run != nullptr) runs[i] = reinterpret_cast<const char*>(run);
  }
  return runs;
}

}  // namespace

SampleBytes sample_bytes(std::size_t file, const ClockSample& clock) {
  const Fields f = fields_of(clock);
  switch (file) {
    case 0: return each_field(f, as_byte);
    case 1: return {{0xD0, 0xD2, 0xD4, 0xD6}, 4};
    case 3: return nonzero_fields(f);
    case 4: return each_field(f, spread_1352);
    case 5: return each_field(f, spread_84);
    case 6: return each_field(f, spread_2);
    case 7:
      return {{spread_1352(clock.hour), spread_84(clock.minute), spread_2(clock.second),
               spread_1352(clock.hundredths)},
              4};
    default: return {};
  }
}

void append_sample_data() {
  // Every file's bytes are worked out before the first open: code run between two system
  // calls finds the caches cold, so it costs less run once for all eight files.
  const ClockSample& clock = run_state.clock;
  std::array<SampleBytes, data_file_count> bytes;
  for (std::size_t i = 0; i < data_file_count; ++i) bytes[i] = sample_bytes(i, clock);
  const LowMemoryRuns runs = low_memory_runs(clock);

  TextStream& file = run_state.file;
  for (std::size_t i = 0; i < data_file_count; ++i) {
    bind_stream(file, output_files[first_data_file + i]);
    append_stream(file);
    if (i == low_memory_file) {
      for (std::string_view run : runs) write_string(file, run);
    }
    // write_string takes any bytes, zero included, as long as the view carries the count.
    write_string(file, {reinterpret_cast<const char*>(bytes[i].bytes.data()), bytes[i].count});
    close_stream(file);
  }
}
