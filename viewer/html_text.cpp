#include "viewer/html_text.h"

#include <cstdint>

#include "console/base/printable_text.h"

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence that starts at `at`, or 0 when none does: whole UTF-8
// as an XML parser takes it, which refuses the noncharacters U+FFFE and U+FFFF too.
std::size_t utf8_length(std::string_view text, std::size_t at) {
  const Utf8Sequence s = utf8_sequence(text.substr(at));
  return s.code == 0xFFFE || s.code == 0xFFFF ? 0 : s.length;
}

}  // namespace

std::string html_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    if (c >= 0x80) {
      const std::size_t n = utf8_length(text, i);
      out += n ? text.substr(i, n) : replacement;
      i += n ? n : 1;
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += (c < 0x20 || c == 0x7F) ? replacement : std::string_view(&text[i], 1);
    }
    ++i;
  }
  return out;
}
