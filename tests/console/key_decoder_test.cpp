// Key decoder cases as tables of byte chunks -> key traces. Between chunks, and after
// the last one, the escape time-out passes (expire() is called, written "|" in the
// trace), so each case shows both which keys come out and when: on a byte, or only on
// the time-out. Characters print as 'a' when ASCII and as ch:XX otherwise.
#include "console/input/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The value is printed only for Character and Control keys, so a trace can't show a stray value on
// an Enter, Backspace, Escape or NoCharacter key.
std::string key_name(const Key& key) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02x", key.value);
  switch (key.kind) {
    case KeyKind::Character:
      // 0x7F is left out with the controls and high bytes, so these print as hex, such as ch:82
      // for the byte of an e acute.
      if (key.value >= 0x20 && key.value < 0x7F) return std::string("'") + char(key.value) + "'";
      return std::string("ch:") + hex;
    case KeyKind::Enter: return "enter";
    case KeyKind::Backspace: return "bs";
    case KeyKind::Escape: return "esc";
    case KeyKind::Control: return std::string("ctl:") + hex;
    case KeyKind::NoCharacter: return "none";
  }
  // Reached only by a kind outside the switch; no expected trace holds "?", so such a key fails
  // its case.
  return "?";
}

void append(std::string& trace, const std::string& token) {
  if (!trace.empty()) trace += ' ';
  trace += token;
}

// One decoder serves all chunks, so what a chunk leaves open carries over to its time-out. For
// {"\x1b", "a"} the Esc byte yields nothing, "|" is written, expire() yields esc, then 'a' and the
// second "|" follow.
std::string decode(const std::vector<std::string>& chunks) {
  KeyDecoder decoder;
  std::string trace;
  for (const std::string& chunk : chunks) {
    // Runs over the string's length and not to a terminator, so the zero byte in control_keys is
    // fed too.
    for (char c : chunk) {
      if (auto key = decoder.feed(static_cast<uint8_t>(c))) append(trace, key_name(*key));
    }
    // Written before expire() is called, so a key right after a bar came from the time-out and not
    // from a byte.
    append(trace, "|");
    if (auto key = decoder.expire()) append(trace, key_name(*key));
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and can't be used
    // in a function that returns a string.
    EXPECT_FALSE(decoder.waiting_for_more()) << "still waiting after the time-out";
  }
  return trace;
}

struct DecodeCase {
  // Also becomes part of the test's name through case_name, so it must be unique within its table
  // and hold only letters, digits and underscores.
  const char* name;
  std::vector<std::string> chunks;
  const char* trace;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecodeCase.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }
std::string case_name(const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; }

class KeyDecoderTable : public testing::TestWithParam<DecodeCase> {};

TEST_P(KeyDecoderTable, DecodesBytesIntoKeys) {
  EXPECT_EQ(decode(GetParam().chunks), GetParam().trace);
}

// A CR yields its Enter at once and swallows only an LF that comes straight after it: "\r\n\n"
// gives enter, nothing, enter.
const DecodeCase plain_keys[] = {
    {"printable", {"aZ~ 0"}, "'a' 'Z' '~' ' ' '0' |"},
    {"del_and_bs_are_backspace", {"\x7f\x08"}, "bs bs |"},
    {"cr", {"\r"}, "enter |"},
    {"lf", {"\n"}, "enter |"},
    {"cr_lf_is_one_enter", {"\r\n"}, "enter |"},
    {"lf_cr_is_two", {"\n\r"}, "enter enter |"},
    {"cr_cr", {"\r\r"}, "enter enter |"},
    {"only_one_lf_swallowed", {"\r\n\n"}, "enter enter |"},
    {"lf_not_straight_after_cr", {"\rx\n"}, "enter 'x' enter |"},
    {"piped_lines", {"12\r\n3\n"}, "'1' '2' enter '3' enter |"},
    {"control_keys",
     {std::string("\x01\x1a\x13\x09\x00", 5)},
     "ctl:01 ctl:1a ctl:13 ctl:09 ctl:00 |"},
};
INSTANTIATE_TEST_SUITE_P(Plain, KeyDecoderTable, testing::ValuesIn(plain_keys), case_name);

// A complete sequence comes out as a single none. One cut off by the time-out yields nothing, and
// its remaining bytes are then read as text; only a lone Esc turns into a key there. CR, Esc or
// DEL inside a sequence drops it and still acts itself.
const DecodeCase escape_keys[] = {
    {"lone_esc_only_at_timeout", {"\x1b"}, "| esc"},
    {"esc_then_key_after_gap", {"\x1b", "a"}, "| esc 'a' |"},
    {"esc_esc", {"\x1b\x1b"}, "esc | esc"},
    {"esc_then_arrow", {"\x1b\x1b[A"}, "esc none |"},
    {"arrow_up", {"\x1b[A"}, "none |"},
    {"arrow_then_text", {"\x1b[Dx"}, "none 'x' |"},
    {"f5", {"\x1b[15~"}, "none |"},
    {"ctrl_right", {"\x1b[1;5C"}, "none |"},
    {"ss3_f1", {"\x1bOP"}, "none |"},
    {"ss3_with_modifier", {"\x1bO2Pq"}, "none 'q' |"},
    {"linux_console_f1", {"\x1b[[Az"}, "none 'z' |"},
    {"alt_x", {"\x1bxy"}, "none 'y' |"},
    {"alt_bracket_cut_off", {"\x1b[", "A"}, "| 'A' |"},
    {"csi_cut_off", {"\x1b[1", "5~"}, "| '5' '~' |"},
    {"ss3_cut_off", {"\x1bO", "P"}, "| 'P' |"},
    {"csi_broken_by_cr", {"\x1b[1\r\n"}, "enter |"},
    {"csi_broken_by_esc", {"\x1b[1\x1b[B"}, "none |"},
    {"csi_broken_by_del", {"\x1b[\x7f"}, "bs |"},
    {"alt_with_utf8_char", {"\x1b\xc3\xa9z"}, "none 'z' |"},
};
INSTANTIATE_TEST_SUITE_P(Escape, KeyDecoderTable, testing::ValuesIn(escape_keys), case_name);

// Characters come out as their code page 437 byte, and those without one are dropped. The "a"
// after malformed input shows that decoding picks up again; it is a separate literal because a hex
// escape would take it as another digit.
const DecodeCase utf8_keys[] = {
    {"e_acute", {"\xc3\xa9"}, "ch:82 |"},
    {"light_shade", {"\xe2\x96\x91"}, "ch:b0 |"},
    {"sigma", {"\xce\xa3"}, "ch:e4 |"},
    {"euro_has_no_byte",
     {"\xe2\x82\xac"
      "a"},
     "'a' |"},
    {"four_byte_emoji_dropped",
     {"\xf0\x9f\x98\x80"
      "a"},
     "'a' |"},
    {"stray_continuation",
     {"\xa9"
      "a"},
     "'a' |"},
    {"truncated_then_new_lead", {"\xe2\x96\xc3\xa9"}, "ch:82 |"},
    {"truncated_then_ascii",
     {"\xe2\x96"
      "a"},
     "'a' |"},
    {"truncated_then_cr", {"\xc3\r"}, "enter |"},
    {"truncated_then_esc", {"\xc3\x1b"}, "| esc"},
    {"cut_off_by_timeout",
     {"\xc3",
      "\xa9"
      "a"},
     "| 'a' |"},
    {"never_lead_bytes",
     {"\xc0\xaf\xc1\xbf\xf5\xff"
      "a"},
     "'a' |"},
    {"overlong_three_byte",
     {"\xe0\x80\xaf"
      "a"},
     "'a' |"},
    {"surrogate",
     {"\xed\xa0\x80"
      "a"},
     "'a' |"},
    {"past_last_code_point",
     {"\xf4\x90\x80\x80"
      "a"},
     "'a' |"},
};
INSTANTIATE_TEST_SUITE_P(Utf8, KeyDecoderTable, testing::ValuesIn(utf8_keys), case_name);

// The console waits for more bytes exactly while a sequence is open; an Enter or a
// complete key must not make it wait out the time-out.
TEST(KeyDecoder, WaitsForMoreOnlyInsideASequence) {
  const struct {
    const char* bytes;
    bool waiting;
  } cases[] = {
      {"a", false},       {"\r", false},        {"\x1b", true},          {"\x1b[", true},
      {"\x1b[1;5", true}, {"\x1b[1;5C", false}, {"\x1bO", true},         {"\x1b[[", true},
      {"\xe2", true},     {"\xe2\x96", true},   {"\xe2\x96\x91", false}, {"\x1bx", false},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    // The keys returned are ignored, as only the state after the last byte counts.
    for (const char* p = c.bytes; *p != '\0'; ++p) decoder.feed(static_cast<uint8_t>(*p));
    EXPECT_EQ(decoder.waiting_for_more(), c.waiting) << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoder, ResetForgetsAHalfReadSequence) {
  KeyDecoder decoder;
  decoder.feed(0x1b);
  decoder.feed('[');
  decoder.reset();
  EXPECT_FALSE(decoder.waiting_for_more());
  // Had the Esc and bracket been kept, this 'A' would complete an arrow sequence and come out as
  // NoCharacter.
  EXPECT_EQ(decoder.feed('A'), (Key{KeyKind::Character, 'A'}));

  decoder.feed(0x1b);
  decoder.reset();
  EXPECT_EQ(decoder.expire(), std::nullopt) << "a dropped Esc must not come back";
}

}  // namespace
