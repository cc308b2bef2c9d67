// The one place that knows the PC and ANSI colour orders differ. Both keep black, green,
// magenta and white in place and put the bright colours 8 above the normal ones; the PC
// swaps blue with red and cyan with brown (ANSI yellow) relative to ANSI.
#include "console/screen/pc_palette.h"

#include <array>

namespace {

constexpr std::array<uint8_t, 16> ansi_of_pc = {
    0,   // 0 black
    4,   // 1 blue
    2,   // 2 green
    6,   // 3 cyan
    1,   // 4 red
    5,   // 5 magenta
    3,   // 6 brown (ANSI yellow)
    7,   // 7 light grey
    8,   // 8 dark grey (bright black)
    12,  // 9 light blue
    10,  // 10 light green
    14,  // 11 light cyan
    9,   // 12 light red
    13,  // 13 light magenta
    11,  // 14 yellow (bright yellow)
    15,  // 15 white
};

}  // namespace

uint8_t pc_to_ansi(uint8_t pc_colour) { return ansi_of_pc[pc_colour & 0x0F]; }
