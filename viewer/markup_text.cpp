/*
 * Scans the format once, copying the literal text between directives and formatting numbers with
 * to_chars, which ignores the locale.
 */
#include "viewer/markup_text.h"

#include <cassert>
#include <charconv>

// Every '%' takes one value, so the format cannot hold a literal percent sign, and the values must
// match the directives in number and order.
void append_markup(std::string& out, std::string_view format, std::span<const MarkupValue> values) {
  std::size_t next = 0;
  for (std::size_t i = 0;;) {
    const std::size_t mark = format.find('%', i);
    // With no mark left the count is huge and substr cuts it at the end, so the tail is copied
    // before the loop stops.
    out.append(format.substr(i, mark - i));
    if (mark == std::string_view::npos) break;
    const std::string_view rest = format.substr(mark);
    const MarkupValue& v = values[next++];
    char text[320];  // the longest double in fixed notation with one decimal, and more
    if (rest.starts_with("%.1f")) {
      assert(v.kind == MarkupValue::Kind::Decimal);
      out.append(text,
                 std::to_chars(text, text + sizeof text, v.decimal, std::chars_format::fixed, 1).ptr);
      i = mark + 4;
    } else if (rest.starts_with("%s")) {
      assert(v.kind == MarkupValue::Kind::Text);
      out.append(v.text);
      i = mark + 2;
    } else {
      assert(v.kind == MarkupValue::Kind::Whole &&
             (rest.starts_with("%d") || rest.starts_with("%ld")));
      out.append(text, std::to_chars(text, text + sizeof text, v.whole).ptr);
      i = mark + (rest.starts_with("%ld") ? 3 : 2);
    }
  }
  assert(next == values.size());
}
