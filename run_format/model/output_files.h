#pragma once
// The run's output files in one table, letter case as the files are named, in the order
// the run creates them: for each file its name and how a pass writes it, which is also
// how the check reads it back. The other steps name their files by index into this table,
// so that a name is spelled in exactly one place, and the pass and the check both walk
// pass_writes, so that the order of a pass's writes is written once. "Inputval.lst" is not
// among them: the parameter entry creates it later, and no pass writes it.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// How a pass writes a file. The check reads each kind its own way: records and the log
// block as text, block by block; the bytes byte for byte.
enum class PassWrite : uint8_t {
  records,    // one event record per mark of the file's class (event_classes.h)
  bytes,      // the pass's bytes for the file (sample_bytes.h), appended as they are
  log_block,  // the pass's block of the progress log
};

// The steps of a pass that write files, in the order it takes them; each writes every
// file of its kind. The check walks the same list, since it judges a file that ends early
// by what was found after it in the pass.
inline constexpr std::array<PassWrite, 3> pass_writes = {
    PassWrite::records,
    PassWrite::bytes,
    PassWrite::log_block,
};

struct OutputFile {
  std::string_view name;
  PassWrite write;
};

inline constexpr std::array<OutputFile, 14> output_file_table = {{
    {"tdatheap.da0", PassWrite::bytes},      // the clock fields as they are
    {"tdatheap.da1", PassWrite::bytes},      // four fixed bytes, whatever the clock
    {"tdatheap.da2", PassWrite::bytes},      // the low-memory runs at the clock fields
    {"tdatheap.da3", PassWrite::bytes},      // the clock fields, those of 0 left out
    {"tdatheap.da4", PassWrite::bytes},      // the clock fields through spread 1352
    {"tdatheap.da5", PassWrite::bytes},      // the clock fields through spread 84
    {"tdatheap.da6", PassWrite::bytes},      // the clock fields through spread 2
    {"tdatmxdh.dat", PassWrite::bytes},      // the clock fields through the three mixed
    {"BlackEvn.lst", PassWrite::records},    // the Black class's records
    {"BlueEvn.lst", PassWrite::records},     // the Blue class's records
    {"RedEvn.lst", PassWrite::records},      // the Red class's records
    {"GreenEvn.lst", PassWrite::records},    // the Green class's records
    {"WhiteEvn.lst", PassWrite::records},    // the White class's records
    {"bcounter.lst", PassWrite::log_block},  // the progress log, a block per pass
}};

namespace output_file_kinds {
constexpr std::array<std::string_view, output_file_table.size()> names() {
  std::array<std::string_view, output_file_table.size()> names{};
  for (std::size_t f = 0; f < names.size(); ++f) names[f] = output_file_table[f].name;
  return names;
}
constexpr std::size_t first_of(PassWrite write) {
  std::size_t f = 0;
  while (f < output_file_table.size() && output_file_table[f].write != write) ++f;
  return f;
}
constexpr std::size_t count_of(PassWrite write) {
  return static_cast<std::size_t>(
      std::count_if(output_file_table.begin(), output_file_table.end(),
                    [write](const OutputFile& file) { return file.write == write; }));
}
// The files of one kind stand together, so that the steps can go through them as a range.
constexpr bool together(PassWrite write) {
  const std::size_t first = first_of(write);
  const std::size_t end = first + count_of(write);
  for (std::size_t f = 0; f < output_file_table.size(); ++f)
    if ((output_file_table[f].write == write) != (first <= f && f < end)) return false;
  return true;
}
}  // namespace output_file_kinds

// The names alone, indexed as the table is.
inline constexpr std::array<std::string_view, output_file_table.size()> output_files =
    output_file_kinds::names();

inline constexpr std::size_t first_data_file = output_file_kinds::first_of(PassWrite::bytes);
inline constexpr std::size_t data_file_count = output_file_kinds::count_of(PassWrite::bytes);
inline constexpr std::size_t first_list_file = output_file_kinds::first_of(PassWrite::records);
inline constexpr std::size_t list_file_count = output_file_kinds::count_of(PassWrite::records);
inline constexpr std::size_t counter_log_file = output_file_kinds::first_of(PassWrite::log_block);
static_assert(output_file_kinds::together(PassWrite::bytes) &&
              output_file_kinds::together(PassWrite::records) &&
              output_file_kinds::count_of(PassWrite::log_block) == 1);

// What some byte files hold, for a reader that judges a pass by its bytes (the whole table
// is in sample_bytes.cpp). Each of these gets four bytes in every pass:
inline constexpr std::size_t clock_file = 0;     // the clock fields as they are
inline constexpr std::size_t constant_file = 1;  // the same four bytes, whatever the clock
inline constexpr std::size_t inverse_file = 6;   // each field through a spread one to one on 0-99
// The files whose four bytes are the clock's alone: the clock file and the four spreads.
inline constexpr std::array<std::size_t, 5> clock_files = {0, 4, 5, 6, 7};

inline constexpr std::string_view input_log_file = "Inputval.lst";
