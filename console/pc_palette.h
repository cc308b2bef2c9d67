#pragma once
// PC text colours 0-15 to the 16 ANSI terminal colours. The two orders differ: the PC
// counts blue, green, cyan, red; ANSI red, green, yellow, blue.
#include <cstdint>

// The ANSI colour index (0-7 normal, 8-15 bright) for a PC colour 0-15.
uint8_t pc_to_ansi(uint8_t pc_colour);
