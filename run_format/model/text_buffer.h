#pragma once
// A record or log text made in a fixed buffer, for a reader that builds one per pass and
// compares it at once: no allocation and no virtual call per piece. A formatter writes the
// whole text through a Writer, a plain pointer that it keeps to itself (so the write
// position stays in a register instead of being stored after every piece), and hands it
// back with finish(). The buffer never grows, so each formatter that writes into it states,
// at compile time, that the most it can write fits (event_record.cpp,
// counter_log_text.cpp); nothing is checked per piece.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/base/decimal_text.h"

class TextBuffer {
 public:
  static constexpr std::size_t capacity = 512;
  static constexpr std::string_view line_end_text = "\r\n";
  // The longest number: "-2147483648".
  static constexpr std::size_t number_max = decimal_text_max<int32_t>;

  // The pieces of a TextSink, written from the start of the buffer on.
  class Writer {
   public:
    void text(std::string_view piece) {
      std::memcpy(at_, piece.data(), piece.size());
      at_ += piece.size();
    }
    // Decimal, "-" before negatives, as TextSink::number.
    void number(int32_t value) { at_ = put_decimal(at_, value); }
    void line_end() { text(line_end_text); }

   private:
    friend class TextBuffer;
    explicit Writer(char* at) : at_(at) {}
    char* at_;
  };

  // A writer of a new text, which replaces the buffer's once it is finished.
  Writer writer() { return Writer(text_.data()); }
  void finish(const Writer& w) { size_ = static_cast<std::size_t>(w.at_ - text_.data()); }
  std::string_view view() const { return {text_.data(), size_}; }

 private:
  std::array<char, capacity> text_;
  std::size_t size_ = 0;
};
