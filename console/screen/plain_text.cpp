// Plain-text output for the no-terminal path. The result is valid UTF-8 and holds no
// C0 control character other than '\n', whatever bytes come in.
#include "console/screen/plain_text.h"

#include <cstdint>

#include "console/base/cp437.h"

void append_plain_text(std::string_view cp437_bytes, std::string& out) {
  for (const char c : cp437_bytes) {
    const auto byte = static_cast<uint8_t>(c);
    switch (byte) {
      case '\n': out += '\n'; break;
      case '\r':
      case '\b':
      case '\a': break;
      default: {
        char glyph[cp437_utf8_max];
        out.append(cp437_to_utf8(byte, glyph));
      }
    }
  }
}
