#pragma once
// A record or log text made in a fixed buffer, for a reader that builds one per pass and
// compares it at once: no allocation and no virtual call per piece. The buffer never
// grows, so each formatter that writes into it states, at compile time, that the most it
// can write fits (event_record.cpp, counter_log_text.cpp); nothing is checked per piece.
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

class TextBuffer {
 public:
  static constexpr std::size_t capacity = 512;
  static constexpr std::string_view line_end_text = "\r\n";
  // The longest number: "-2147483648".
  static constexpr std::size_t number_max = std::numeric_limits<int32_t>::digits10 + 2;

  void text(std::string_view piece) {
    std::memcpy(text_.data() + size_, piece.data(), piece.size());
    size_ += piece.size();
  }
  // Decimal, "-" before negatives, as TextSink::number.
  void number(int32_t value) {
    size_ = static_cast<std::size_t>(
        std::to_chars(text_.data() + size_, text_.data() + text_.size(), value).ptr -
        text_.data());
  }
  void line_end() { text(line_end_text); }
  void clear() { size_ = 0; }
  std::string_view view() const { return {text_.data(), size_}; }

 private:
  std::array<char, capacity> text_;
  std::size_t size_ = 0;
};
