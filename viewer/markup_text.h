#pragma once
// Chart markup made from a format and its values, as printf would make it in the C
// locale, for the few directives the charts use: %d and %ld (a whole number), %s (a text)
// and %.1f (a number with one decimal). A page's charts hold thousands of these, and
// printf's parse of the format and its general conversion of each float took more time
// than all the rest of the page.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct MarkupValue {
  enum class Kind : uint8_t { Whole, Text, Decimal };
  Kind kind;
  long long whole = 0;
  double decimal = 0;
  const char* text = nullptr;
  MarkupValue(int v) : kind(Kind::Whole), whole(v) {}
  MarkupValue(long v) : kind(Kind::Whole), whole(v) {}
  MarkupValue(double v) : kind(Kind::Decimal), decimal(v) {}
  MarkupValue(const char* v) : kind(Kind::Text), text(v) {}
};

// `format` with each directive replaced by the next value, which is of its kind.
void append_markup(std::string& out, std::string_view format, std::span<const MarkupValue> values);

template <class... Values>
void append(std::string& out, std::string_view format, const Values&... values) {
  const std::array<MarkupValue, sizeof...(Values)> list = {MarkupValue(values)...};
  append_markup(out, format, list);
}
