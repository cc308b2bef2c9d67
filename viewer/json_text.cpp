/*
 * Builds the quoted string in one pass from left to right that copies, escapes or replaces, moving
 * on by at least one byte each round, so it ends on any input.
 */
#include "viewer/json_text.h"

#include <cstdint>
#include <cstdio>

#include "console/base/printable_text.h"

std::string json_string(std::string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
      ++i;
    } else if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++i;
    } else if (const Utf8Sequence s = utf8_sequence(text.substr(i)); s.length > 0) {
      out.append(text.substr(i, s.length));
      i += s.length;
    } else {
      // Skipping just one byte lets a whole sequence right after a stray byte still be kept.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out + "\"";
}
