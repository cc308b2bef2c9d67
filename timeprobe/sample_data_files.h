#pragma once
// The bytes one pass appends to the eight byte files, as pure data. The clock fields are
// always taken as hour, minute, second, hundredths; every value fits one byte. The run of
// "tdatheap.da2" comes from the low-memory view and is written separately.
#include <array>
#include <cstddef>
#include <cstdint>

#include "timeprobe/run_state.h"

struct SampleBytes {
  std::array<uint8_t, 4> bytes{};
  std::size_t count = 0;
};

// `file` is the index into output_files, 0-7; for 2 (the low-memory runs) it is empty.
SampleBytes sample_bytes(std::size_t file, const ClockSample& clock);
