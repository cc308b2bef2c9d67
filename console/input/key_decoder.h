#pragma once
// Turns terminal input bytes into keys. Pure: no file descriptor, no clock; the caller
// says when the escape time-out has passed (expire), so a lone Esc is testable without
// sleeping.
//   20h-7Eh            their characters
//   7Fh (DEL), 08h     backspace
//   CR, LF, CR LF      enter (one enter for CR LF)
//   UTF-8 sequences    the code page 437 byte of that character; dropped where none
//   Esc alone          escape, once nothing has followed within escape_timeout_ms
//   Esc sequences      CSI and SS3 sequences of cursor and function keys, and Alt
//                      combinations, are consumed whole: keys with no character
//   other 00h-1Fh      control keys, carrying their code (Ctrl-A is 01h)
#include <cstdint>
#include <optional>

enum class KeyKind : uint8_t { Character, Enter, Backspace, Escape, Control, NoCharacter };

struct Key {
  KeyKind kind;
  uint8_t value = 0;  // character: the code page 437 byte; control: the control code
  friend bool operator==(const Key&, const Key&) = default;
};

class KeyDecoder {
 public:
  static constexpr int escape_timeout_ms = 30;

  // Feeds one input byte; returns a key when this byte completes one.
  std::optional<Key> feed(uint8_t byte);
  // True while a sequence has begun and more bytes are expected; the caller then waits
  // at most escape_timeout_ms for the next byte and calls expire() if none came.
  bool waiting_for_more() const;
  // The time-out passed: a pending lone Esc becomes escape, a cut-off sequence is dropped.
  std::optional<Key> expire();
  // Forgets any half-read sequence (after the break key dropped the input).
  void reset();

 private:
  // ground: between keys. escape: an Esc was read. sequence: inside a CSI or SS3 key
  // sequence (parameters until a final byte). final_only: after ESC [ [ (the Linux
  // console's F1-F5), exactly one final byte is still due. utf8: inside a multi-byte
  // character, `continuations_left` bytes still to come.
  enum class State : uint8_t { Ground, Escape, Sequence, FinalOnly, Utf8 };

  std::optional<Key> in_ground(uint8_t byte, bool after_cr);
  std::optional<Key> after_escape(uint8_t byte);
  std::optional<Key> in_sequence(uint8_t byte);
  std::optional<Key> in_final_only(uint8_t byte);
  std::optional<Key> in_utf8(uint8_t byte);
  bool begin_utf8(uint8_t lead, bool with_alt);
  std::optional<Key> finish_utf8() const;
  std::optional<Key> abort_and_refeed(uint8_t byte);

  State state_ = State::Ground;
  bool after_cr_ = false;        // the last byte was CR: an LF now is its other half
  bool sequence_start_ = false;  // in `sequence`, no byte after ESC [ read yet
  bool alt_ = false;             // the UTF-8 character in progress followed an Esc
  uint8_t continuations_left_ = 0;
  uint8_t next_lowest_ = 0;   // the range the next continuation byte must fall in;
  uint8_t next_highest_ = 0;  // narrower than 80h-BFh only right after some leads
  char32_t code_point_ = 0;
};
