// UTF-8 is taken as it is only where the sequence is well-formed (no overlong form, no
// surrogate, nothing past U+10FFFF): a terminal may act on a C1 control however it is
// encoded, and a broken sequence can swallow the bytes that follow it.
#include "console/base/printable_text.h"

#include <cstdint>
#include <cstdio>

Utf8Sequence utf8_sequence(std::string_view text) {
  if (text.empty()) return {};
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(0);
  std::size_t length = 0;
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return {};
  }
  if (text.size() < length) return {};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {};
    code = code << 6 | (byte(i) & 0x3Fu);
  }
  constexpr uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < shortest[length] || code > 0x10FFFF) return {};
  if (code >= 0xD800 && code <= 0xDFFF) return {};
  return {length, code};
}

namespace {

// The length of the sequence at the front of `text` that may go out as it is: whole
// UTF-8 that encodes no C1 control (U+0080-U+009F); 0 when there is none.
std::size_t utf8_sequence_shown(std::string_view text) {
  const Utf8Sequence s = utf8_sequence(text);
  return s.code <= 0x9F ? 0 : s.length;
}

}  // namespace

std::string printable_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if (byte == '\\') {
      out += "\\\\";
      ++i;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
      ++i;
    } else if (const std::size_t n = byte >= 0x80 ? utf8_sequence_shown(text.substr(i)) : 0;
               n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
      ++i;
    }
  }
  return out;
}
