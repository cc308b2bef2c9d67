#pragma once
// The names of the run's output files, letter case as the files are named, in the order
// the run creates them. The other steps name their files by index into this one table,
// so that a name is spelled in exactly one place. "Inputval.lst" is not among them: the
// parameter entry creates it later.
#include <array>
#include <cstddef>
#include <string_view>

inline constexpr std::array<std::string_view, 14> output_files = {
    "tdatheap.da0", "tdatheap.da1", "tdatheap.da2", "tdatheap.da3", "tdatheap.da4",
    "tdatheap.da5", "tdatheap.da6", "tdatmxdh.dat", "BlackEvn.lst", "BlueEvn.lst",
    "RedEvn.lst",   "GreenEvn.lst", "WhiteEvn.lst", "bcounter.lst",
};

inline constexpr std::size_t first_data_file = 0;  // eight byte files, 0-7
inline constexpr std::size_t data_file_count = 8;
inline constexpr std::size_t first_list_file = 8;  // five list files, 8-12, in class order
inline constexpr std::size_t counter_log_file = 13;

// What some byte files hold, for a reader that judges a pass by its bytes (the whole table
// is in sample_bytes.cpp). Each of these gets four bytes in every pass:
inline constexpr std::size_t clock_file = 0;     // the clock fields as they are
inline constexpr std::size_t constant_file = 1;  // the same four bytes, whatever the clock
inline constexpr std::size_t inverse_file = 6;   // each field through a spread one to one on 0-99
// The files whose four bytes are the clock's alone: the clock file and the four spreads.
inline constexpr std::array<std::size_t, 5> clock_files = {0, 4, 5, 6, 7};

inline constexpr std::string_view input_log_file = "Inputval.lst";
