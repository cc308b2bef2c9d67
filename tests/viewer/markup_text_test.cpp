// Chart markup made from a format, against printf's own text for the same format and
// values: halves that printf rounds to even, a negative that rounds to zero, large and
// small coordinates, whole numbers of both widths and texts.
#include "viewer/markup_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

template <class... Values>
void expect_as_printf(const char* format, Values... values) {
  char want[512];
  if constexpr (sizeof...(Values) == 0)
    std::snprintf(want, sizeof want, "%s", format);  // a format of no directive is its text
  else
    std::snprintf(want, sizeof want, format, values...);
  std::string got;
  append(got, format, values...);
  EXPECT_EQ(got, want) << format;
}

TEST(MarkupText, EveryDirectiveAsPrintfWritesIt) {
  for (const double v : {0.0, -0.0, 0.04, -0.04, 0.05, 0.15, 0.25, 0.35, 2.5, 2.45, 12.75,
                         -3.25, 99.95, 123456.789, 1e15, -1e-9, 1e300})
    expect_as_printf("<rect y=\"%.1f\"/>", v);
  expect_as_printf("M%ld.5 %.1fV%.1fH%ld.5V%.1f", 42L, 180.25, 20.5, -7L, 180.0);
  expect_as_printf("<line x1=\"%d\" x2=\"%d\">%s</line>\n", 0, -2147483647, "pass");
  expect_as_printf("no directive at all");
  expect_as_printf("%s%s", "", "two texts side by side");
}

}  // namespace
