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

enum class KeyKind : uint8_t { character, enter, backspace, escape, control, no_character };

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
  // (state added by the implementation)
};
