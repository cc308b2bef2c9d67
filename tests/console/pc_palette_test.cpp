// PC text colours to ANSI indexes: the blue/red and cyan/brown swaps, bright colours 8 up.
#include "console/screen/pc_palette.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct Mapping {
  uint8_t pc;
  uint8_t ansi;
};

// The mapping swaps bits 0 and 2 and keeps the others: 3 (011) becomes 6 (110), while 5 (101)
// stays 5.
constexpr Mapping mappings[] = {
    {0, 0}, {1, 4},  {2, 2},   {3, 6},   {4, 1},  {5, 5},   {6, 3},   {7, 7},
    {8, 8}, {9, 12}, {10, 10}, {11, 14}, {12, 9}, {13, 13}, {14, 11}, {15, 15},
};

TEST(PcPalette, EachPcColourHasItsAnsiIndex) {
  for (const Mapping& m : mappings) {
    // The int conversion prints a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(pc_to_ansi(m.pc), m.ansi) << "PC colour " << int{m.pc};
  }
}

TEST(PcPalette, IsAPermutationThatKeepsBrightnessApart) {
  std::set<int> seen;
  for (uint8_t pc = 0; pc < 16; ++pc) {
    seen.insert(pc_to_ansi(pc));
    // For 1 and 9 this compares 12 with 4 | 8.
    EXPECT_EQ(pc_to_ansi(static_cast<uint8_t>(pc | 8)),
              pc_to_ansi(static_cast<uint8_t>(pc & 7)) | 8);
  }
  EXPECT_EQ(seen.size(), 16u);
}

}  // namespace
