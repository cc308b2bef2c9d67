#pragma once
// A screen as a self-contained SVG image: 80x25 cells of cell_width x cell_height pixels
// in the PC palette. Every cell's background is a rectangle; the five block glyphs are
// drawn as shapes (the shades as 2x2 pixel patterns covering one, two or three pixels
// of four, the full and the left half block as rectangles), other characters as text
// placed cell by cell, so that the image looks the same in any renderer. Blink is not
// shown: the image holds the steady colours.
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen/screen_model.h"

inline constexpr int svg_cell_width = 8;
inline constexpr int svg_cell_height = 16;

// "#RRGGBB" of PC colour 0-15.
std::string pc_rgb(uint8_t colour);

// A whole SVG file: the XML declaration, then the image.
std::string screen_svg(const ScreenModel& screen);
// The image alone, as an <svg> element to place inside a page; a non-empty `label`
// becomes its accessible name and title (given as escaped markup text).
std::string screen_svg_element(const ScreenModel& screen, std::string_view label);
