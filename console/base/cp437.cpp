// Code page 437 to Unicode: one row per byte, the glyph the PC's character ROM draws.
// Every byte has a printable glyph, so the control bytes 01h-1Fh and 7Fh show as the PC's
// pictures, never as terminal controls; 00h shows as a space. The reverse lookup is for
// decoding typed text: it never yields a control byte for a control code point, and a
// space is always 20h (never 00h, which also shows as a space).
#include "console/base/cp437.h"

#include <array>

namespace {

constexpr std::array<char32_t, 256> glyphs = {
    U' ',       // 00 blank (NUL shows as a space)
    U'\u263A',  // 01 white smiling face
    U'\u263B',  // 02 black smiling face
    U'\u2665',  // 03 heart
    U'\u2666',  // 04 diamond
    U'\u2663',  // 05 club
    U'\u2660',  // 06 spade
    U'\u2022',  // 07 bullet
    U'\u25D8',  // 08 inverse bullet
    U'\u25CB',  // 09 white circle
    U'\u25D9',  // 0A inverse white circle
    U'\u2642',  // 0B male sign
    U'\u2640',  // 0C female sign
    U'\u266A',  // 0D eighth note
    U'\u266B',  // 0E beamed eighth notes
    U'\u263C',  // 0F sun with rays
    U'\u25BA',  // 10 right-pointing pointer
    U'\u25C4',  // 11 left-pointing pointer
    U'\u2195',  // 12 up down arrow
    U'\u203C',  // 13 double exclamation mark
    U'\u00B6',  // 14 pilcrow
    U'\u00A7',  // 15 section sign
    U'\u25AC',  // 16 black rectangle
    U'\u21A8',  // 17 up down arrow with base
    U'\u2191',  // 18 up arrow
    U'\u2193',  // 19 down arrow
    U'\u2192',  // 1A right arrow
    U'\u2190',  // 1B left arrow
    U'\u221F',  // 1C right angle
    U'\u2194',  // 1D left right arrow
    U'\u25B2',  // 1E up-pointing triangle
    U'\u25BC',  // 1F down-pointing triangle
    U' ',       // 20 space
    U'!',       // 21
    U'"',       // 22
    U'#',       // 23
    U'$',       // 24
    U'%',       // 25
    U'&',       // 26
    U'\'',      // 27
    U'(',       // 28
    U')',       // 29
    U'*',       // 2A
    U'+',       // 2B
    U',',       // 2C
    U'-',       // 2D
    U'.',       // 2E
    U'/',       // 2F
    U'0',       // 30
    U'1',       // 31
    U'2',       // 32
    U'3',       // 33
    U'4',       // 34
    U'5',       // 35
    U'6',       // 36
    U'7',       // 37
    U'8',       // 38
    U'9',       // 39
    U':',       // 3A
    U';',       // 3B
    U'<',       // 3C
    U'=',       // 3D
    U'>',       // 3E
    U'?',       // 3F
    U'@',       // 40
    U'A',       // 41
    U'B',       // 42
    U'C',       // 43
    U'D',       // 44
    U'E',       // 45
    U'F',       // 46
    U'G',       // 47
    U'H',       // 48
    U'I',       // 49
    U'J',       // 4A
    U'K',       // 4B
    U'L',       // 4C
    U'M',       // 4D
    U'N',       // 4E
    U'O',       // 4F
    U'P',       // 50
    U'Q',       // 51
    U'R',       // 52
    U'S',       // 53
    U'T',       // 54
    U'U',       // 55
    U'V',       // 56
    U'W',       // 57
    U'X',       // 58
    U'Y',       // 59
    U'Z',       // 5A
    U'[',       // 5B
    U'\\',      // 5C
    U']',       // 5D
    U'^',       // 5E
    U'_',       // 5F
    U'`',       // 60
    U'a',       // 61
    U'b',       // 62
    U'c',       // 63
    U'd',       // 64
    U'e',       // 65
    U'f',       // 66
    U'g',       // 67
    U'h',       // 68
    U'i',       // 69
    U'j',       // 6A
    U'k',       // 6B
    U'l',       // 6C
    U'm',       // 6D
    U'n',       // 6E
    U'o',       // 6F
    U'p',       // 70
    U'q',       // 71
    U'r',       // 72
    U's',       // 73
    U't',       // 74
    U'u',       // 75
    U'v',       // 76
    U'w',       // 77
    U'x',       // 78
    U'y',       // 79
    U'z',       // 7A
    U'{',       // 7B
    U'|',       // 7C
    U'}',       // 7D
    U'~',       // 7E
    U'\u2302',  // 7F house
    U'\u00C7',  // 80 C cedilla
    U'\u00FC',  // 81 u diaeresis
    U'\u00E9',  // 82 e acute
    U'\u00E2',  // 83 a circumflex
    U'\u00E4',  // 84 a diaeresis
    U'\u00E0',  // 85 a grave
    U'\u00E5',  // 86 a ring
    U'\u00E7',  // 87 c cedilla
    U'\u00EA',  // 88 e circumflex
    U'\u00EB',  // 89 e diaeresis
    U'\u00E8',  // 8A e grave
    U'\u00EF',  // 8B i diaeresis
    U'\u00EE',  // 8C i circumflex
    U'\u00EC',  // 8D i grave
    U'\u00C4',  // 8E A diaeresis
    U'\u00C5',  // 8F A ring
    U'\u00C9',  // 90 E acute
    U'\u00E6',  // 91 ae
    U'\u00C6',  // 92 AE
    U'\u00F4',  // 93 o circumflex
    U'\u00F6',  // 94 o diaeresis
    U'\u00F2',  // 95 o grave
    U'\u00FB',  // 96 u circumflex
    U'\u00F9',  // 97 u grave
    U'\u00FF',  // 98 y diaeresis
    U'\u00D6',  // 99 O diaeresis
    U'\u00DC',  // 9A U diaeresis
    U'\u00A2',  // 9B cent sign
    U'\u00A3',  // 9C pound sign
    U'\u00A5',  // 9D yen sign
    U'\u20A7',  // 9E peseta sign
    U'\u0192',  // 9F f with hook
    U'\u00E1',  // A0 a acute
    U'\u00ED',  // A1 i acute
    U'\u00F3',  // A2 o acute
    U'\u00FA',  // A3 u acute
    U'\u00F1',  // A4 n tilde
    U'\u00D1',  // A5 N tilde
    U'\u00AA',  // A6 feminine ordinal
    U'\u00BA',  // A7 masculine ordinal
    U'\u00BF',  // A8 inverted question mark
    U'\u2310',  // A9 reversed not sign
    U'\u00AC',  // AA not sign
    U'\u00BD',  // AB one half
    U'\u00BC',  // AC one quarter
    U'\u00A1',  // AD inverted exclamation mark
    U'\u00AB',  // AE left guillemet
    U'\u00BB',  // AF right guillemet
    U'\u2591',  // B0 light shade
    U'\u2592',  // B1 medium shade
    U'\u2593',  // B2 dark shade
    U'\u2502',  // B3 box: vertical
    U'\u2524',  // B4 box: vertical and left
    U'\u2561',  // B5 box: vertical single, left double
    U'\u2562',  // B6 box: vertical double, left single
    U'\u2556',  // B7 box: down double, left single
    U'\u2555',  // B8 box: down single, left double
    U'\u2563',  // B9 box: double vertical and left
    U'\u2551',  // BA box: double vertical
    U'\u2557',  // BB box: double down and left
    U'\u255D',  // BC box: double up and left
    U'\u255C',  // BD box: up double, left single
    U'\u255B',  // BE box: up single, left double
    U'\u2510',  // BF box: down and left
    U'\u2514',  // C0 box: up and right
    U'\u2534',  // C1 box: up and horizontal
    U'\u252C',  // C2 box: down and horizontal
    U'\u251C',  // C3 box: vertical and right
    U'\u2500',  // C4 box: horizontal
    U'\u253C',  // C5 box: vertical and horizontal
    U'\u255E',  // C6 box: vertical single, right double
    U'\u255F',  // C7 box: vertical double, right single
    U'\u255A',  // C8 box: double up and right
    U'\u2554',  // C9 box: double down and right
    U'\u2569',  // CA box: double up and horizontal
    U'\u2566',  // CB box: double down and horizontal
    U'\u2560',  // CC box: double vertical and right
    U'\u2550',  // CD box: double horizontal
    U'\u256C',  // CE box: double vertical and horizontal
    U'\u2567',  // CF box: up single, horizontal double
    U'\u2568',  // D0 box: up double, horizontal single
    U'\u2564',  // D1 box: down single, horizontal double
    U'\u2565',  // D2 box: down double, horizontal single
    U'\u2559',  // D3 box: up double, right single
    U'\u2558',  // D4 box: up single, right double
    U'\u2552',  // D5 box: down single, right double
    U'\u2553',  // D6 box: down double, right single
    U'\u256B',  // D7 box: vertical double, horizontal single
    U'\u256A',  // D8 box: vertical single, horizontal double
    U'\u2518',  // D9 box: up and left
    U'\u250C',  // DA box: down and right
    U'\u2588',  // DB full block
    U'\u2584',  // DC lower half block
    U'\u258C',  // DD left half block
    U'\u2590',  // DE right half block
    U'\u2580',  // DF upper half block
    U'\u03B1',  // E0 alpha
    U'\u00DF',  // E1 sharp s (also beta)
    U'\u0393',  // E2 Gamma
    U'\u03C0',  // E3 pi
    U'\u03A3',  // E4 Sigma
    U'\u03C3',  // E5 sigma
    U'\u00B5',  // E6 micro sign
    U'\u03C4',  // E7 tau
    U'\u03A6',  // E8 Phi
    U'\u0398',  // E9 Theta
    U'\u03A9',  // EA Omega
    U'\u03B4',  // EB delta
    U'\u221E',  // EC infinity
    U'\u03C6',  // ED phi
    U'\u03B5',  // EE epsilon
    U'\u2229',  // EF intersection
    U'\u2261',  // F0 identical to
    U'\u00B1',  // F1 plus-minus
    U'\u2265',  // F2 greater than or equal
    U'\u2264',  // F3 less than or equal
    U'\u2320',  // F4 top half integral
    U'\u2321',  // F5 bottom half integral
    U'\u00F7',  // F6 division sign
    U'\u2248',  // F7 almost equal
    U'\u00B0',  // F8 degree sign
    U'\u2219',  // F9 bullet operator
    U'\u00B7',  // FA middle dot
    U'\u221A',  // FB square root
    U'\u207F',  // FC superscript n
    U'\u00B2',  // FD superscript two
    U'\u25A0',  // FE black square
    U'\u00A0',  // FF no-break space
};

// C0 controls, DEL and C1 controls: keys, not text.
constexpr bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

}  // namespace

char32_t cp437_to_unicode(uint8_t byte) { return glyphs[byte]; }

std::optional<uint8_t> unicode_to_cp437(char32_t code_point) {
  if (is_control(code_point)) return std::nullopt;
  if (code_point < 0x7F) return static_cast<uint8_t>(code_point);
  // Bytes 00h-1Fh are searched too: their glyphs (hearts, arrows) are ordinary code points.
  for (std::size_t byte = 1; byte < glyphs.size(); ++byte) {
    if (glyphs[byte] == code_point) return static_cast<uint8_t>(byte);
  }
  return std::nullopt;
}

std::string_view cp437_to_utf8(uint8_t byte, std::span<char, cp437_utf8_max> out) {
  const char32_t cp = glyphs[byte];
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return {out.data(), 1};
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return {out.data(), 2};
  }
  out[0] = static_cast<char>(0xE0 | (cp >> 12));
  out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (cp & 0x3F));
  return {out.data(), 3};
}
