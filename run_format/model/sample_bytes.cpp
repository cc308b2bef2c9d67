// The bytes of the eight byte files for one pass, from one table: a row per file, and in
// it what each of the four bytes is made of, the clock field in the byte's position
// (hour, minute, second, hundredths) taken as it is or through a spread, or a fixed
// value. Bytes are taken unchanged, zero included; only "tdatheap.da2" (runs end
// before a zero) and "tdatheap.da3" (zero fields are left out) never receive a zero byte.
#include "run_format/model/sample_bytes.h"

#include <algorithm>

#include "run_format/model/low_memory.h"
#include "run_format/model/output_files.h"
#include "run_format/model/probe_targets.h"

namespace {

using Fields = std::array<uint16_t, clock_field_count>;

Fields fields_of(const ClockSample& c) { return {c.hour, c.minute, c.second, c.hundredths}; }

// What one byte is made of, given the field in its position; null: the file has no byte
// there.
using ByteOf = uint8_t (*)(uint16_t field);

constexpr uint8_t as_is(uint16_t v) { return static_cast<uint8_t>(v); }

template <uint8_t Byte>
constexpr uint8_t fixed(uint16_t) {
  return Byte;
}

struct ByteFile {
  std::array<ByteOf, clock_field_count> bytes;
  bool zero_field_left_out;  // a field of 0 gives no byte at all
};

constexpr std::array<ByteFile, data_file_count> byte_files = {{
    {{as_is, as_is, as_is, as_is}, false},                          // tdatheap.da0
    {{fixed<0xD0>, fixed<0xD2>, fixed<0xD4>, fixed<0xD6>}, false},  // tdatheap.da1
    {{nullptr, nullptr, nullptr, nullptr}, false},                  // tdatheap.da2: runs only
    {{as_is, as_is, as_is, as_is}, true},                           // tdatheap.da3
    {{spread_1352, spread_1352, spread_1352, spread_1352}, false},  // tdatheap.da4
    {{spread_84, spread_84, spread_84, spread_84}, false},          // tdatheap.da5
    {{spread_2, spread_2, spread_2, spread_2}, false},              // tdatheap.da6
    {{spread_1352, spread_84, spread_2, spread_1352}, false},       // tdatmxdh.dat
}};

// The roles output_files.h names are this table's. A byte a file lacks fails to compile:
// calling it is no constant.
constexpr bool bytes_are(std::size_t file, ByteOf spread) {
  bool same = !byte_files[file].zero_field_left_out;
  for (const ByteOf b : byte_files[file].bytes)
    for (uint16_t v = 0; v < 100; ++v) same = same && b(v) == spread(v);
  return same;
}
constexpr bool bytes_follow_clock(std::size_t file) {
  bool follows = !byte_files[file].zero_field_left_out;
  for (const ByteOf b : byte_files[file].bytes) follows = follows && b(0) != b(1);
  return follows;
}
constexpr bool bytes_fixed(std::size_t file) {
  bool constant = true;
  for (const ByteOf b : byte_files[file].bytes) constant = constant && b(0) == b(99);
  return constant;
}
static_assert(bytes_are(clock_file, as_is) && bytes_are(inverse_file, spread_2));
static_assert(std::all_of(clock_files.begin(), clock_files.end(), bytes_follow_clock));
static_assert(bytes_fixed(constant_file));

}  // namespace

LowMemoryRuns low_memory_runs(const ClockSample& clock) {
  LowMemoryRuns runs;
  const Fields f = fields_of(clock);
  for (std::size_t i = 0; i < f.size(); ++i) {
    const uint8_t* run = read_low_memory_run(f[i]);
    if (run != nullptr) runs[i] = reinterpret_cast<const char*>(run);
  }
  return runs;
}

std::optional<uint8_t> sample_byte(std::size_t file, std::size_t field, uint16_t value) {
  if (file >= byte_files.size() || field >= clock_field_count) return std::nullopt;
  const ByteFile& row = byte_files[file];
  if (row.bytes[field] == nullptr || (row.zero_field_left_out && value == 0)) return std::nullopt;
  return row.bytes[field](value);
}

SampleBytes sample_bytes(std::size_t file, const ClockSample& clock) {
  SampleBytes out;
  const Fields f = fields_of(clock);
  for (std::size_t i = 0; i < f.size(); ++i)
    if (const std::optional<uint8_t> byte = sample_byte(file, i, f[i]))
      out.bytes[out.count++] = *byte;
  return out;
}
