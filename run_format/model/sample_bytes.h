#pragma once
// The bytes one pass appends to the eight byte files, as pure data. The clock fields are
// always taken as hour, minute, second, hundredths; every value fits one byte. The run of
// "tdatheap.da2" comes from the low-memory view and is written separately.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "run_format/model/run_values.h"

struct SampleBytes {
  std::array<uint8_t, 4> bytes{};
  std::size_t count = 0;
};

// `file` is the index into output_files, 0-7; for 2 (the low-memory runs) it is empty.
SampleBytes sample_bytes(std::size_t file, const ClockSample& clock);

// The clock fields in the order a file's bytes take them.
inline constexpr std::size_t clock_field_count = 4;  // hour, minute, second, hundredths
// The byte that `file` (0-7) takes from clock field `field` when that field reads
// `value`; none where it takes no byte from that field for that value.
std::optional<uint8_t> sample_byte(std::size_t file, std::size_t field, uint16_t value);

// "tdatheap.da2" takes, before its own bytes, the low-memory run at each clock field's
// value taken as an address (none for a zero field).
inline constexpr std::size_t low_memory_file = 2;
using LowMemoryRuns = std::array<std::string_view, 4>;
LowMemoryRuns low_memory_runs(const ClockSample& clock);
