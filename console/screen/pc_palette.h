#pragma once
// PC text colours 0-15 to the 16 ANSI terminal colours. The two orders differ: the PC
// counts blue, green, cyan, red; ANSI red, green, yellow, blue.
#include <cstdint>

// The ANSI colour index (0-7 normal, 8-15 bright) for a PC colour 0-15.
uint8_t pc_to_ansi(uint8_t pc_colour);

// The PC text colours by name, as set_text_colour takes them.
namespace pc_colour {
inline constexpr uint8_t black = 0;
inline constexpr uint8_t blue = 1;
inline constexpr uint8_t green = 2;
inline constexpr uint8_t cyan = 3;
inline constexpr uint8_t red = 4;
inline constexpr uint8_t magenta = 5;
inline constexpr uint8_t brown = 6;
inline constexpr uint8_t light_grey = 7;
inline constexpr uint8_t dark_grey = 8;
inline constexpr uint8_t light_blue = 9;
inline constexpr uint8_t light_green = 10;
inline constexpr uint8_t light_cyan = 11;
inline constexpr uint8_t light_red = 12;
inline constexpr uint8_t light_magenta = 13;
inline constexpr uint8_t yellow = 14;
inline constexpr uint8_t white = 15;
}  // namespace pc_colour

// The set_text_colour value that shows `colour` blinking.
constexpr uint8_t blinking(uint8_t colour) { return static_cast<uint8_t>(colour + 16); }
