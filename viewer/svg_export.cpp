// The image is built as one string: an 80x25 screen gives a bounded text (a few hundred
// kilobytes at most), whatever the run. Background rectangles are merged along a row
// where neighbouring cells share a background, and patterns are defined once per
// shade and colour that occurs.
#include "viewer/svg_export.h"

#include <array>
#include <cstdio>
#include <set>

#include "console/base/cp437.h"

namespace {

// The PC text palette.
constexpr std::array<const char*, 16> palette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF",
};

// One shade glyph of code page 437 and the tile that stands for it; the name is the first part of
// the pattern's id.
struct Shade {
  uint8_t glyph;
  const char* name;
  // The pixels of the 2x2 tile drawn in the foreground colour, as x,y pairs.
  std::array<std::array<int, 2>, 3> pixels;
  // How many entries of the pixel list are real. The rest are {0, 0} fillers, which a loop over
  // the whole list would draw as foreground.
  std::size_t count;
};

constexpr std::array<Shade, 3> shades = {{
    {0xB0, "light", {{{0, 0}, {0, 0}, {0, 0}}}, 1},
    {0xB1, "medium", {{{0, 0}, {1, 1}, {0, 0}}}, 2},
    {0xB2, "dark", {{{0, 0}, {1, 1}, {0, 1}}}, 3},
}};

constexpr uint8_t full_block = 0xDB;
constexpr uint8_t left_half_block = 0xDD;

// Gives a pointer into the constant table, valid for the whole run, or null when the character is
// no shade.
const Shade* shade_of(uint8_t ch) {
  for (const Shade& s : shades)
    if (s.glyph == ch) return &s;
  return nullptr;
}

// The definition and the cells that refer to it both build the id here, so the two cannot drift
// apart. Shade 0xB1 in colour 7 on 1 gives "medium-7-1".
std::string pattern_id(const Shade& s, uint8_t fg, uint8_t bg) {
  return std::string(s.name) + "-" + std::to_string(fg) + "-" + std::to_string(bg);
}

// The fill is either a palette colour or a "url(#id)" reference. The buffer cuts longer text
// silently, which would leave the tag unclosed, so a longer kind of fill needs a larger buffer.
void append_rect(std::string& out, int x, int y, int w, int h, const std::string& fill) {
  char text[160];
  std::snprintf(text, sizeof text,
                "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", x, y, w, h,
                fill.c_str());
  out += text;
}

// Quotes need no escape, as the result is placed only between tags, never in an attribute.
void append_escaped(std::string& out, uint8_t ch) {
  switch (ch) {
    case '&': out += "&amp;"; return;
    case '<': out += "&lt;"; return;
    case '>': out += "&gt;"; return;
    default: break;
  }
  char utf8[cp437_utf8_max];
  out.append(cp437_to_utf8(ch, utf8));
}

void append_patterns(std::string& out, const ScreenModel& screen) {
  std::set<std::string> done;
  out += "<defs>\n";
  for (int y = 1; y <= screen_rows; ++y) {
    for (int x = 1; x <= screen_columns; ++x) {
      const Cell& c = screen.cell(x, y);
      const Shade* s = shade_of(c.ch);
      if (s == nullptr) continue;
      const uint8_t fg = attr_foreground(c.attr);
      const uint8_t bg = attr_background(c.attr);
      const std::string id = pattern_id(*s, fg, bg);
      // An id already in the set has its pattern written, and a second one would repeat the id
      // within the image.
      if (!done.insert(id).second) continue;
      out +=
          "<pattern id=\"" + id + "\" width=\"2\" height=\"2\" patternUnits=\"userSpaceOnUse\">\n";
      // The tile is opaque: its background comes first, then the foreground pixels over it.
      append_rect(out, 0, 0, 2, 2, palette[bg]);
      for (std::size_t i = 0; i < s->count; ++i)
        append_rect(out, s->pixels[i][0], s->pixels[i][1], 1, 1, palette[fg]);
      out += "</pattern>\n";
    }
  }
  out += "</defs>\n";
}

void append_backgrounds(std::string& out, const ScreenModel& screen) {
  for (int y = 1; y <= screen_rows; ++y) {
    int start = 1;
    // The loop goes one column past the end to close the row's last run; the bound is tested
    // before the cell is read. With columns 1-10 in one background and 11-80 in another, x = 11
    // writes a rectangle at 0 of width 80, and x = 81 one at 80 of width 560.
    for (int x = 2; x <= screen_columns + 1; ++x) {
      const uint8_t bg = attr_background(screen.cell(start, y).attr);
      if (x <= screen_columns && attr_background(screen.cell(x, y).attr) == bg) continue;
      append_rect(out, (start - 1) * svg_cell_width, (y - 1) * svg_cell_height,
                  (x - start) * svg_cell_width, svg_cell_height, palette[bg]);
      start = x;
    }
  }
}

// Column and row count from 1, pixels from 0. A space or a zero byte draws nothing, leaving the
// background already painted.
void append_glyph(std::string& out, const Cell& c, int x, int y) {
  const int px = (x - 1) * svg_cell_width;
  const int py = (y - 1) * svg_cell_height;
  const uint8_t fg = attr_foreground(c.attr);
  if (const Shade* s = shade_of(c.ch)) {
    append_rect(out, px, py, svg_cell_width, svg_cell_height,
                "url(#" + pattern_id(*s, fg, attr_background(c.attr)) + ")");
  } else if (c.ch == full_block) {
    append_rect(out, px, py, svg_cell_width, svg_cell_height, palette[fg]);
  } else if (c.ch == left_half_block) {
    append_rect(out, px, py, svg_cell_width / 2, svg_cell_height, palette[fg]);
  } else if (c.ch != ' ' && c.ch != 0) {
    char head[128];
    // The y of a text is its baseline, here 12 pixels below the cell's top, leaving 4 for
    // descenders.
    std::snprintf(head, sizeof head, "<text x=\"%d\" y=\"%d\" fill=\"%s\">", px,
                  py + svg_cell_height - 4, palette[fg]);
    out += head;
    append_escaped(out, c.ch);
    out += "</text>\n";
  }
}

}  // namespace

// The mask keeps any byte inside the table: 0x1F gives entry 15.
std::string pc_rgb(uint8_t colour) { return palette[colour & 0x0F]; }

std::string screen_svg(const ScreenModel& screen) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + screen_svg_element(screen, {});
}

std::string screen_svg_element(const ScreenModel& screen, std::string_view label) {
  const int width = screen_columns * svg_cell_width;
  const int height = screen_rows * svg_cell_height;
  std::string out;
  out.reserve(64 * 1024);
  char head[400];
  std::snprintf(head, sizeof head,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                "viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\" "
                "font-family=\"monospace\" font-size=\"13\"",
                width, height, width, height);
  out += head;
  if (label.empty()) {
    out += ">\n";
  } else {
    out += " role=\"img\" aria-label=\"";
    // The label goes in unchanged, both inside a quoted attribute and as element text, so quotes
    // in it must be escaped too. It is appended apart from the fixed buffer, so its length is not
    // limited.
    out += label;
    out += "\">\n<title>";
    out += label;
    out += "</title>\n";
  }
  append_patterns(out, screen);
  // Later elements paint over earlier ones, so backgrounds must precede the glyphs or they would
  // cover them.
  append_backgrounds(out, screen);
  for (int y = 1; y <= screen_rows; ++y)
    for (int x = 1; x <= screen_columns; ++x) append_glyph(out, screen.cell(x, y), x, y);
  out += "</svg>\n";
  return out;
}
