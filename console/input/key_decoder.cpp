// Key decoding: one byte in, at most one key out. Invariants: every byte is consumed by
// exactly one state; a byte that cannot continue the sequence in progress ends that
// sequence (dropped) and is then decoded afresh from the ground state, so a broken
// sequence never swallows the key after it and never leaks as text. Only an Esc that
// nothing followed turns into a key on expire(); every other cut-off sequence is lost.
#include "console/input/key_decoder.h"

#include <array>

#include "console/base/cp437.h"

namespace {

constexpr uint8_t backspace_byte = 0x08;
constexpr uint8_t line_feed = 0x0A;
constexpr uint8_t carriage_return = 0x0D;
constexpr uint8_t escape_byte = 0x1B;
constexpr uint8_t first_printable = 0x20;
constexpr uint8_t delete_byte = 0x7F;
constexpr uint8_t first_non_ascii = 0x80;

constexpr uint8_t csi_introducer = '[';  // ESC [
constexpr uint8_t ss3_introducer = 'O';  // ESC O
// Parameter (30h-3Fh) and intermediate (20h-2Fh) bytes of a control sequence.
constexpr uint8_t first_sequence_byte = 0x20;
constexpr uint8_t last_sequence_byte = 0x3F;
constexpr uint8_t first_final_byte = 0x40;
constexpr uint8_t last_final_byte = 0x7E;

constexpr uint8_t continuation_low = 0x80;
constexpr uint8_t continuation_high = 0xBF;
constexpr uint8_t continuation_payload = 0x3F;
constexpr int continuation_bits = 6;

// The well-formed UTF-8 lead bytes. The ranges for the first continuation byte exclude
// overlong forms (E0, F0), UTF-16 surrogates (ED) and code points past 10FFFFh (F4);
// C0h, C1h and F5h-FFh can never start a character.
struct LeadRange {
  uint8_t first_lead;
  uint8_t last_lead;
  uint8_t payload_mask;   // the lead's own code point bits
  uint8_t continuations;  // bytes that follow the lead
  uint8_t lowest_next;
  uint8_t highest_next;
};
constexpr std::array<LeadRange, 8> lead_ranges{{
    {0xC2, 0xDF, 0x1F, 1, 0x80, 0xBF},
    {0xE0, 0xE0, 0x0F, 2, 0xA0, 0xBF},
    {0xE1, 0xEC, 0x0F, 2, 0x80, 0xBF},
    {0xED, 0xED, 0x0F, 2, 0x80, 0x9F},
    {0xEE, 0xEF, 0x0F, 2, 0x80, 0xBF},
    {0xF0, 0xF0, 0x07, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 0x07, 3, 0x80, 0xBF},
    {0xF4, 0xF4, 0x07, 3, 0x80, 0x8F},
}};

constexpr bool in_range(uint8_t byte, uint8_t low, uint8_t high) {
  return byte >= low && byte <= high;
}

constexpr Key no_character_key{KeyKind::NoCharacter};

}  // namespace

std::optional<Key> KeyDecoder::feed(uint8_t byte) {
  // CR LF is one Enter only when the LF comes straight after the CR.
  const bool after_cr = after_cr_;
  after_cr_ = false;
  switch (state_) {
    case State::Ground: return in_ground(byte, after_cr);
    case State::Escape: return after_escape(byte);
    case State::Sequence: return in_sequence(byte);
    case State::FinalOnly: return in_final_only(byte);
    case State::Utf8: return in_utf8(byte);
  }
  return std::nullopt;
}

bool KeyDecoder::waiting_for_more() const { return state_ != State::Ground; }

std::optional<Key> KeyDecoder::expire() {
  const bool lone_escape = state_ == State::Escape;
  state_ = State::Ground;
  if (lone_escape) return Key{KeyKind::Escape};
  return std::nullopt;
}

void KeyDecoder::reset() { *this = KeyDecoder{}; }

std::optional<Key> KeyDecoder::in_ground(uint8_t byte, bool after_cr) {
  switch (byte) {
    case carriage_return: after_cr_ = true; return Key{KeyKind::Enter};
    case line_feed:
      if (after_cr) return std::nullopt;
      return Key{KeyKind::Enter};
    case backspace_byte:
    case delete_byte: return Key{KeyKind::Backspace};
    case escape_byte: state_ = State::Escape; return std::nullopt;
    default: break;
  }
  if (byte < first_printable) return Key{KeyKind::Control, byte};
  if (byte < first_non_ascii) return Key{KeyKind::Character, byte};
  begin_utf8(byte, false);  // a byte that cannot lead a character is dropped
  return std::nullopt;
}

std::optional<Key> KeyDecoder::after_escape(uint8_t byte) {
  // ESC ESC: the first was a lone Esc, the second may begin a sequence of its own.
  if (byte == escape_byte) return Key{KeyKind::Escape};
  state_ = State::Ground;
  if (byte == csi_introducer || byte == ss3_introducer) {
    state_ = State::Sequence;
    sequence_start_ = byte == csi_introducer;
    return std::nullopt;
  }
  // Alt with a non-ASCII character: swallow the whole character, not just its lead.
  if (byte >= first_non_ascii && begin_utf8(byte, true)) return std::nullopt;
  return no_character_key;
}

// CSI and SS3 share one grammar here: parameters and intermediates, then a final byte.
// Plain SS3 keys (ESC O P) are the case with no parameters; some terminals put a
// modifier parameter into SS3 (ESC O 2 P), which this also consumes whole.
std::optional<Key> KeyDecoder::in_sequence(uint8_t byte) {
  const bool start = sequence_start_;
  sequence_start_ = false;
  if (start && byte == csi_introducer) {
    state_ = State::FinalOnly;  // ESC [ [ A: the '[' is not the final byte here
    return std::nullopt;
  }
  if (in_range(byte, first_sequence_byte, last_sequence_byte)) return std::nullopt;
  return in_final_only(byte);
}

std::optional<Key> KeyDecoder::in_final_only(uint8_t byte) {
  if (!in_range(byte, first_final_byte, last_final_byte)) return abort_and_refeed(byte);
  state_ = State::Ground;
  return no_character_key;
}

std::optional<Key> KeyDecoder::in_utf8(uint8_t byte) {
  if (!in_range(byte, next_lowest_, next_highest_)) return abort_and_refeed(byte);
  code_point_ =
      (code_point_ << continuation_bits) | static_cast<char32_t>(byte & continuation_payload);
  next_lowest_ = continuation_low;
  next_highest_ = continuation_high;
  if (--continuations_left_ > 0) return std::nullopt;
  state_ = State::Ground;
  return finish_utf8();
}

bool KeyDecoder::begin_utf8(uint8_t lead, bool with_alt) {
  for (const LeadRange& range : lead_ranges) {
    if (!in_range(lead, range.first_lead, range.last_lead)) continue;
    state_ = State::Utf8;
    alt_ = with_alt;
    continuations_left_ = range.continuations;
    next_lowest_ = range.lowest_next;
    next_highest_ = range.highest_next;
    code_point_ = static_cast<char32_t>(lead & range.payload_mask);
    return true;
  }
  return false;
}

std::optional<Key> KeyDecoder::finish_utf8() const {
  if (alt_) return no_character_key;
  const std::optional<uint8_t> byte = unicode_to_cp437(code_point_);
  if (!byte) return std::nullopt;
  return Key{KeyKind::Character, *byte};
}

std::optional<Key> KeyDecoder::abort_and_refeed(uint8_t byte) {
  state_ = State::Ground;
  return in_ground(byte, false);
}
