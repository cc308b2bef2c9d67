// The code page 437 table: the glyphs the programs draw, the UTF-8 they travel as, and the
// reverse lookup the key decoder uses for typed text.
#include "console/base/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Glyph {
  uint8_t byte;
  char32_t code_point;
  const char* utf8;
};

// The five mark blocks, the pictures of control bytes, letters of each UTF-8 length.
constexpr Glyph known_glyphs[] = {
    {0xB0, U'\u2591', "\xE2\x96\x91"},
    {0xB1, U'\u2592', "\xE2\x96\x92"},
    {0xB2, U'\u2593', "\xE2\x96\x93"},
    {0xDB, U'\u2588', "\xE2\x96\x88"},
    {0xDD, U'\u258C', "\xE2\x96\x8C"},
    {0x00, U' ', " "},
    {0x01, U'\u263A', "\xE2\x98\xBA"},
    {0x03, U'\u2665', "\xE2\x99\xA5"},
    {0x1B, U'\u2190', "\xE2\x86\x90"},
    {0x7F, U'\u2302', "\xE2\x8C\x82"},
    {0x41, U'A', "A"},
    {0x7E, U'~', "~"},
    {0x82, U'\u00E9', "\xC3\xA9"},
    {0x9F, U'\u0192', "\xC6\x92"},
    {0xE1, U'\u00DF', "\xC3\x9F"},
    {0xE3, U'\u03C0', "\xCF\x80"},
    {0xC9, U'\u2554', "\xE2\x95\x94"},
    {0xFF, U'\u00A0', "\xC2\xA0"},
};

std::string utf8_of(uint8_t byte) {
  char buffer[cp437_utf8_max];
  return std::string(cp437_to_utf8(byte, buffer));
}

// A minimal decoder for 1-3 byte UTF-8, independent of the encoder under test.
char32_t decode(const std::string& s) {
  const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<uint8_t>(s[i])); };
  if (s.size() == 1) return b(0);
  if (s.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
}

TEST(Cp437, KnownGlyphsAndTheirUtf8) {
  for (const Glyph& g : known_glyphs) {
    SCOPED_TRACE(testing::Message() << "byte " << std::hex << int{g.byte});
    EXPECT_EQ(cp437_to_unicode(g.byte), g.code_point);
    EXPECT_EQ(utf8_of(g.byte), g.utf8);
  }
}

TEST(Cp437, Utf8OfEveryByteIsItsGlyphAndNeverAControl) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const std::string utf8 = utf8_of(static_cast<uint8_t>(byte));
    ASSERT_GE(utf8.size(), 1u);
    ASSERT_LE(utf8.size(), 3u);
    EXPECT_EQ(decode(utf8), cp437_to_unicode(static_cast<uint8_t>(byte)));
    const char32_t cp = decode(utf8);
    EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) << "a terminal control would be sent";
  }
}

TEST(Cp437, EveryByteExceptNulRoundTrips) {
  // 00h and 20h both show as a space; a typed space must be 20h.
  EXPECT_EQ(unicode_to_cp437(U' '), std::optional<uint8_t>(0x20));
  for (int byte = 1; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(static_cast<uint8_t>(byte))),
              std::optional<uint8_t>(static_cast<uint8_t>(byte)));
  }
}

TEST(Cp437, ReverseLookupRefusesControlsAndUnknownCodePoints) {
  constexpr char32_t refused[] = {U'\0',     U'\x1B',   U'\r',     U'\x7F',
                                  U'\u0085', U'\u20AC', U'\u4E2D', U'\U0001F600'};
  for (const char32_t cp : refused) {
    EXPECT_EQ(unicode_to_cp437(cp), std::nullopt) << std::hex << static_cast<uint32_t>(cp);
  }
}

}  // namespace
