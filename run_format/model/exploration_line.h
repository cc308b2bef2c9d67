#pragma once
// The screen the passes draw on. After the key that leaves the notice the run clears the
// screen in the colour the notice's prompt left set (light grey on black), and writes the
// exploration line at the top left in blinking cyan; the first pass's cursor starts right
// after it. The colour stays set, so the clear and the line are all that precede the
// first pass's moves.
#include <cstdint>
#include <string_view>

#include "console/screen/pc_palette.h"

inline constexpr uint8_t exploration_clear_colour = pc_colour::light_grey;  // set by the prompt
inline constexpr uint8_t exploration_colour = blinking(pc_colour::cyan);
inline constexpr std::string_view exploration_line = "During the exploration...";
