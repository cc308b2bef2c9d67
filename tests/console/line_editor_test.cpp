// Line editor cases as key scripts -> the line held and what the screen shows of the
// edits. The editor reports each edit as data; the cases write it down as the bytes a
// terminal would need (BS space BS per erased character, the appended text, CR LF at
// the end), which is short and shows the order. Each case may first finish some earlier
// lines, which makes the last of them the previous line that Ctrl-D and Ctrl-F recall
// from; only the echo of the case's own script is checked.
#include "console/input/line_editor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console/input/key_decoder.h"

namespace {

constexpr Key enter{KeyKind::Enter};
constexpr Key backspace{KeyKind::Backspace};
constexpr Key escape{KeyKind::Escape};
constexpr Key function_key{KeyKind::NoCharacter};
constexpr Key ctrl(char letter) {
  return Key{KeyKind::Control, static_cast<uint8_t>(letter - 'A' + 1)};
}
constexpr Key character(uint8_t byte) { return Key{KeyKind::Character, byte}; }

// Builds a key script: typed text, then single keys, in order.
struct Script {
  std::vector<Key> keys;
  Script& type(std::string_view text) {
    for (char c : text) keys.push_back(character(static_cast<uint8_t>(c)));
    return *this;
  }
  Script& press(Key key, int times = 1) {
    for (int i = 0; i < times; ++i) keys.push_back(key);
    return *this;
  }
};

std::string erased(std::size_t count) {
  std::string echo;
  for (std::size_t i = 0; i < count; ++i) echo += "\b \b";
  return echo;
}

// Feeds one key and notes its echo; true when the line ended.
bool feed(LineEditor& editor, const Key& key, std::string& echo) {
  const LineEcho edit = editor.feed(key);
  echo += erased(edit.erased);
  echo += edit.appended;
  if (edit.ended) echo += "\r\n";
  return edit.ended;
}

struct EditCase {
  const char* name;
  std::vector<std::string> earlier_lines;
  Script script;
  std::string line;
  std::string echo;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }
std::string case_name(const testing::TestParamInfo<EditCase>& info) { return info.param.name; }

class LineEditorTable : public testing::TestWithParam<EditCase> {
 protected:
  LineEditor editor;

  void finish_earlier_lines() {
    for (const std::string& text : GetParam().earlier_lines) {
      std::string ignored;
      editor.start();
      for (char c : text) feed(editor, character(static_cast<uint8_t>(c)), ignored);
      ASSERT_TRUE(feed(editor, enter, ignored));
      ASSERT_EQ(editor.line(), text);
    }
  }
};

// Feeds the script; the line may only finish on an Enter, and on the script's last key.
TEST_P(LineEditorTable, EditsLineAndEchoes) {
  finish_earlier_lines();
  const std::vector<Key>& keys = GetParam().script.keys;
  editor.start();
  std::string echo;
  std::optional<std::size_t> finished_at;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (feed(editor, keys[i], echo) && !finished_at) finished_at = i;
  }
  EXPECT_EQ(editor.line(), GetParam().line);
  EXPECT_EQ(echo, GetParam().echo);
  const bool ends_with_enter = !keys.empty() && keys.back() == enter;
  EXPECT_EQ(finished_at, ends_with_enter ? std::optional(keys.size() - 1) : std::nullopt);
}

const EditCase typing_and_erasing[] = {
    {"typed_line", {}, Script{}.type("a1 ?").press(enter), "a1 ?", "a1 ?\r\n"},
    {"high_bytes_kept",
     {},
     Script{}.press(character(0x82)).press(character(0xFF)).press(character(0x20)),
     "\x82\xff ",
     "\x82\xff "},
    {"control_bytes_as_characters_ignored",
     {},
     Script{}.press(character(0x01)).press(character(0x1F)).type("a"),
     "a",
     "a"},
    {"backspace_erases_one", {}, Script{}.type("abc").press(backspace), "ab", "abc" + erased(1)},
    {"ctrl_s_erases_one",
     {},
     Script{}.type("abc").press(ctrl('S')).type("x"),
     "abx",
     "abc" + erased(1) + "x"},
    {"erase_at_empty_line_echoes_nothing",
     {},
     Script{}.press(backspace, 2).press(ctrl('S')).type("a"),
     "a",
     "a"},
    {"erase_past_start", {}, Script{}.type("ab").press(backspace, 3), "", "ab" + erased(2)},
    {"esc_clears_all",
     {},
     Script{}.type("abc").press(escape).type("d"),
     "d",
     "abc" + erased(3) + "d"},
    {"ctrl_a_clears_all", {}, Script{}.type("ab").press(ctrl('A')), "", "ab" + erased(2)},
    {"esc_at_empty_line", {}, Script{}.press(escape).press(ctrl('A')), "", ""},
    {"limit_126",
     {},
     Script{}.type(std::string(130, 'x')),
     std::string(126, 'x'),
     std::string(126, 'x')},
    {"room_again_after_erase",
     {},
     Script{}.type(std::string(127, 'x')).press(backspace).type("yz"),
     std::string(125, 'x') + "y",
     std::string(126, 'x') + erased(1) + "y"},
    {"full_line_still_ends",
     {},
     Script{}.type(std::string(126, 'x')).press(enter),
     std::string(126, 'x'),
     std::string(126, 'x') + "\r\n"},
    {"enter_on_empty_line", {}, Script{}.press(enter), "", "\r\n"},
};
INSTANTIATE_TEST_SUITE_P(Typing, LineEditorTable, testing::ValuesIn(typing_and_erasing), case_name);

const EditCase ignored_keys[] = {
    {"ctrl_z", {}, Script{}.type("a").press(ctrl('Z')).type("b"), "ab", "ab"},
    {"other_controls",
     {"prev"},
     Script{}.press(ctrl('C')).press(ctrl('Q')).press(ctrl('I')).press(ctrl('B')).press(
         Key{KeyKind::Control, 0}),
     "",
     ""},
    {"function_keys", {}, Script{}.type("a").press(function_key, 3).type("b"), "ab", "ab"},
};
INSTANTIATE_TEST_SUITE_P(Ignored, LineEditorTable, testing::ValuesIn(ignored_keys), case_name);

const EditCase recalling[] = {
    {"ctrl_d_one_at_cursor", {"hello"}, Script{}.type("HE").press(ctrl('D')), "HEl", "HEl"},
    {"ctrl_d_on_empty_line", {"hello"}, Script{}.press(ctrl('D'), 2), "he", "he"},
    {"ctrl_d_past_previous_end", {"ab"}, Script{}.press(ctrl('D'), 3), "ab", "ab"},
    {"ctrl_d_line_longer_than_previous",
     {"ab"},
     Script{}.type("xyz").press(ctrl('D')),
     "xyz",
     "xyz"},
    {"ctrl_f_rest",
     {"hello"},
     Script{}.type("HE").press(ctrl('F')).press(enter),
     "HEllo",
     "HEllo\r\n"},
    {"ctrl_f_after_erase",
     {"hello"},
     Script{}.type("help").press(backspace, 2).press(ctrl('F')),
     "hello",
     "help" + erased(2) + "llo"},
    {"ctrl_f_without_previous", {}, Script{}.press(ctrl('F')).press(ctrl('D')), "", ""},
    {"previous_is_last_finished", {"first line", "2nd"}, Script{}.press(ctrl('F')), "2nd", "2nd"},
    {"empty_line_becomes_previous", {"hello", ""}, Script{}.press(ctrl('F')), "", ""},
    {"ctrl_f_up_to_limit",
     {std::string(126, 'p')},
     Script{}.type("ab").press(ctrl('F')).press(ctrl('D')).type("c"),
     "ab" + std::string(124, 'p'),
     "ab" + std::string(124, 'p')},
    {"ctrl_f_recalls_high_bytes", {"\xb0\xdb"}, Script{}.press(ctrl('F')), "\xb0\xdb", "\xb0\xdb"},
};
INSTANTIATE_TEST_SUITE_P(Recall, LineEditorTable, testing::ValuesIn(recalling), case_name);

TEST(LineEditor, FinishedLineStaysUntilTheNextStart) {
  LineEditor editor;
  std::string echo;
  editor.start();
  for (char c : std::string("abc")) feed(editor, character(static_cast<uint8_t>(c)), echo);
  ASSERT_TRUE(feed(editor, enter, echo));
  EXPECT_EQ(editor.line(), "abc");
  editor.start();
  EXPECT_EQ(editor.line(), "");
  EXPECT_FALSE(feed(editor, ctrl('F'), echo));
  EXPECT_EQ(editor.line(), "abc");
}

// Terminal bytes through the decoder into the editor, as the console chains them.
TEST(LineEditor, EditsWhatTheDecoderProduces) {
  const struct {
    const char* bytes;
    const char* line;
  } cases[] = {
      {"ab\x7f"
       "c\r",
       "ac"},
      {"a\x1b[Db\x1bOPc\r", "abc"},
      {"caf\xc3\xa9 \xe2\x82\xac!\r", "caf\x82 !"},
      {"junk\x1b\x1b[Aok\r", "ok"},
      {"x\x1a\x13y\n", "y"},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    LineEditor editor;
    editor.start();
    std::string echo;
    bool done = false;
    for (const char* p = c.bytes; *p != '\0' && !done; ++p) {
      if (auto key = decoder.feed(static_cast<uint8_t>(*p))) done = feed(editor, *key, echo);
    }
    EXPECT_TRUE(done) << c.bytes;
    EXPECT_EQ(editor.line(), c.line) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
