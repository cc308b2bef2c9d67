// Every chart is drawn the same way: the plot's background, its grid and axis labels
// from "nice" ticks (1, 2 or 5 times a power of ten), then the data, then the axis
// titles. The data shapes are merged into buckets first, so a run of 65536 passes draws
// no more than a short one of a few hundred.
#include "viewer/report_charts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "docs/help_texts.h"
#include "run_format/model/count_text.h"
#include "viewer/markup_text.h"
#include "viewer/run_report.h"
#include "viewer/svg_export.h"

namespace {

// Text is 11 px sans-serif: a character is at most 7 px wide, a line 14 px high.
constexpr double label_char_width = 7;
constexpr double label_line = 14;
constexpr double label_gap = 8;  // the least room between two labels along the x axis
constexpr int y_title_x = 12;

// Maps values onto the plot: x from [x_lo, x_hi] to the plot's width, y likewise upwards.
struct Scale {
  // The two ends of each axis must differ, since both mappings divide by their distance; the
  // charts widen an empty range before they build a scale.
  double x_lo, x_hi, y_lo, y_hi;
  double x(double v) const { return plot_left + (v - x_lo) / (x_hi - x_lo) * plot_width; }
  double y(double v) const {
    // SVG's y grows downwards, so the value is taken off the bottom edge: `y_lo` lands on the
    // bottom of the plot and `y_hi` on its top.
    return plot_top + plot_height - (v - y_lo) / (y_hi - y_lo) * plot_height;
  }
};

std::string number(int64_t v) { return std::to_string(v); }

std::string one_decimal(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// Every quantity the charts count is whole (passes, marks, milliseconds of whole
// hundredths), so no tick step is below 1.
double nice_step(double span, int ticks) {
  const double raw = std::max(1.0, span / ticks);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * power >= raw * (1 - 1e-9)) return m * power;
  return 10.0 * power;
}

// The nice step after `step`: 1, 2, 5, 10, 20, ...
double next_step(double step) {
  const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
  const double m = step / power;
  return (m < 1.5 ? 2.0 : m < 3.5 ? 5.0 : 10.0) * power;
}

struct Ticks {
  std::vector<double> values;
  std::vector<std::string> labels;
  std::size_t widest = 0;  // characters
};

// A tick's text: large values in thousands (k) or millions (M), each axis in one unit,
// with as many decimals as the step needs, so that labels stay short at any range.
Ticks label_ticks(std::vector<double> values, double step) {
  Ticks t;
  double largest = 0;
  for (double v : values) largest = std::max(largest, std::fabs(v));
  const double unit = largest >= 1e7 ? 1e6 : largest >= 1e4 ? 1e3 : 1;
  const char* suffix = unit == 1e6 ? "M" : unit == 1e3 ? "k" : "";
  const int decimals = step / unit >= 1 ? 0 : step / unit >= 0.1 ? 1 : 2;
  for (double v : values) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f%s", decimals, v / unit, suffix);
    std::string label = text;
    if (label.starts_with("-") && std::fabs(v) < step * 1e-6) label.erase(0, 1);
    t.widest = std::max(t.widest, label.size());
    t.labels.push_back(std::move(label));
  }
  t.values = std::move(values);
  return t;
}

std::vector<double> ticks_of_step(double lo, double hi, double step) {
  std::vector<double> out;
  for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step)
    out.push_back(std::fabs(v) < step * 1e-9 ? 0.0 : v);
  return out;
}

// About `ticks` ticks from lo to hi, all inside [lo, hi] and drawn `pixels` long, the
// step widened until no two labels touch: `across` is the width of a label's character
// along the axis (0: the labels are stacked along it, one line each).
Ticks ticks_between(double lo, double hi, int ticks, double pixels, double across) {
  if (!(hi > lo)) return label_ticks({lo}, 1);
  double step = nice_step(hi - lo, ticks);
  for (;;) {
    Ticks t = label_ticks(ticks_of_step(lo, hi, step), step);
    const double needed =
        across > 0 ? static_cast<double>(t.widest) * across + label_gap : label_line;
    if (step / (hi - lo) * pixels >= needed || t.values.size() <= 2) return t;
    step = next_step(step);
  }
}

// Leaves the svg element open; each chart closes it after its last axis. The id prefixes the
// title's and description's ids, which `aria-labelledby` refers to, so charts placed in one page
// need different ids. The texts go in unescaped and must hold no markup characters.
void open_chart(std::string& out, std::string_view id, std::string_view title,
                std::string_view desc) {
  append(out,
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
         "viewBox=\"0 0 %d %d\" role=\"img\" aria-labelledby=\"%s-title %s-desc\" "
         "font-family=\"sans-serif\" font-size=\"11\">\n",
         chart_width, chart_height, chart_width, chart_height, std::string(id).c_str(),
         std::string(id).c_str());
  out += "<title id=\"" + std::string(id) + "-title\">" + std::string(title) + "</title>\n";
  out += "<desc id=\"" + std::string(id) + "-desc\">" + std::string(desc) + "</desc>\n";
  append(out, "<rect class=\"plot\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\"/>\n", plot_left,
         plot_top, plot_width, plot_height);
}

void y_axis(std::string& out, const Scale& s, std::string_view title) {
  const Ticks t = ticks_between(s.y_lo, s.y_hi, 5, plot_height, 0);
  for (std::size_t i = 0; i < t.values.size(); ++i) {
    const double v = t.values[i];
    append(out, "<line class=\"grid\" x1=\"%d\" x2=\"%d\" y1=\"%.1f\" y2=\"%.1f\"/>\n", plot_left,
           plot_left + plot_width, s.y(v), s.y(v));
    append(out, "<text class=\"tick\" x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n",
           plot_left - 4, s.y(v) + 4, t.labels[i].c_str());
  }
  append(out,
         "<text class=\"axis-title\" x=\"%d\" y=\"%d\" text-anchor=\"middle\" "
         "transform=\"rotate(-90 %d %d)\">%s</text>\n",
         y_title_x, plot_top + plot_height / 2, y_title_x, plot_top + plot_height / 2,
         std::string(title).c_str());
}

// Labels under the plot at the given values (already mapped by `x`).
void x_axis(std::string& out, const std::vector<std::pair<double, std::string>>& labels,
            std::string_view title) {
  const int bottom = plot_top + plot_height;
  append(out, "<line class=\"axis\" x1=\"%d\" x2=\"%d\" y1=\"%d\" y2=\"%d\"/>\n", plot_left,
         plot_left + plot_width, bottom, bottom);
  for (const auto& [x, text] : labels) {
    append(out, "<line class=\"axis\" x1=\"%.1f\" x2=\"%.1f\" y1=\"%d\" y2=\"%d\"/>\n", x, x,
           bottom, bottom + 4);
    append(out, "<text class=\"tick\" x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", x,
           bottom + 16, text.c_str());
  }
  append(out, "<text class=\"axis-title\" x=\"%d\" y=\"%d\" text-anchor=\"middle\">%s</text>\n",
         plot_left + plot_width / 2, bottom + 36, std::string(title).c_str());
  append(out, "<line class=\"axis\" x1=\"%d\" x2=\"%d\" y1=\"%d\" y2=\"%d\"/>\n", plot_left,
         plot_left, plot_top, bottom);
}

// Labels along the x axis for values lo to hi, placed by `at`.
template <class Place>
std::vector<std::pair<double, std::string>> value_labels(double lo, double hi, double pixels,
                                                         Place at) {
  std::vector<std::pair<double, std::string>> labels;
  const Ticks t = ticks_between(lo, hi, 8, pixels, label_char_width);
  for (std::size_t i = 0; i < t.values.size(); ++i)
    labels.emplace_back(at(t.values[i]), t.labels[i]);
  return labels;
}

std::string class_colour(EventClass c) { return pc_rgb(event_class_info(c).colour); }

std::string gap_description(const PassTiming& timing, const GapStats& st, std::size_t stretches) {
  const std::size_t irregular = timing.irregular_gaps().size();
  std::string text =
      "Time between consecutive passes' clock readings less " SAMPLE_PAUSE_SECONDS
      " s, in milliseconds, over " +
      count_text(timing.gaps().size(), "regular gap", "regular gaps") + ": minimum " +
      number(st.min) + ", median " + number(st.median) + ", 99th percentile " + number(st.p99) +
      ", maximum " + number(st.max) + ". Each of " + count_text(stretches, "stretch", "stretches") +
      " of passes is drawn as a band from its smallest to its largest gap, with "
      "a line through its median.";
  if (irregular == 0) return text;
  // Appended piece by piece: GCC 12 at -O3 takes a sum that starts with a literal for an
  // overlapping copy.
  text += ' ';
  text += count_text(irregular, "irregular gap", "irregular gaps");
  text += " (a clock set or a run stopped and resumed) ";
  text += irregular == 1 ? "is" : "are";
  text += " left out and marked by a dashed line.";
  return text;
}

// A band is at least a pixel high, so a stretch of equal gaps still shows.
void append_gap_bands(std::string& out, const Scale& s, const std::vector<GapBucket>& buckets) {
  // The median points are collected during the loop and written after it, so that one unbroken
  // line lies on top of all the bands.
  std::string line;
  for (const GapBucket& b : buckets) {
    const double x0 = s.x(b.first_pass);
    // The band ends where the next stretch begins: one that opens at pass 2 with 3 gaps spans 2 to
    // 5, and neighbours meet without a hole.
    const double x1 = s.x(b.first_pass + b.passes);
    const double top = s.y(static_cast<double>(b.max));
    // The smallest gap has the larger y, so the height is its y less that of the largest gap.
    const double height = std::max(1.0, s.y(static_cast<double>(b.min)) - top);
    append(out, "<rect class=\"band\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>\n", x0,
           top, std::max(0.5, x1 - x0), height);
    append(line, "%.1f,%.1f ", (x0 + x1) / 2, s.y(static_cast<double>(b.median)));
  }
  if (!line.empty()) out += "<polyline class=\"median\" points=\"" + line + "\"/>\n";
}

// A dashed line across the plot at the x of each irregular gap (`x_of`, rising with the
// gaps), one per pixel column however many fall there. A long run can have an irregular
// gap at every pass, so after each line the gaps that round to the same column are
// passed over by bisection rather than one by one: all those left of the column's right
// half, as the x only rises.
template <class X>
void append_irregular_marks(std::string& out, const std::vector<IrregularGap>& gaps, X x_of) {
  for (auto gap = gaps.begin(); gap != gaps.end();) {
    const long column = std::lround(x_of(*gap));
    append(out, "<line class=\"irregular\" x1=\"%ld\" x2=\"%ld\" y1=\"%d\" y2=\"%d\"/>\n", column,
           column, plot_top, plot_top + plot_height);
    const double right = static_cast<double>(column) + 0.5;
    gap = std::partition_point(gap + 1, gaps.end(),
                               [&](const IrregularGap& g) { return x_of(g) < right; });
  }
}

// The hours merged `per_bar` to a bar, so that no run draws more than a few hundred.
std::vector<PassTiming::ClassMarks> hour_bars(const PassTiming& timing, uint64_t hours,
                                              uint64_t per_bar) {
  // Rounded up so that a last, partly filled bar has room: 601 hours at 2 to a bar give 301 bars,
  // and hour 600 falls in bar 300. `hours` must exceed the highest hour in the list. Bars start at
  // zero, so hours without a pass simply add nothing.
  std::vector<PassTiming::ClassMarks> bars((hours + per_bar - 1) / per_bar);
  for (const auto& [hour, marks] : timing.hourly_marks())
    for (std::size_t c = 0; c < class_count; ++c) bars[hour / per_bar][c] += marks[c];
  return bars;
}

// Black at the bottom; a pixel's gap between bars once they are wide enough to spare it.
// The stacks' outline (their tops and sides) is drawn over them in a colour that stands
// out from the plot in either scheme, so a class whose own colour does not (White on the
// light page, Black on the dark one) still shows where it ends.
void append_stacked_bars(std::string& out, const Scale& s,
                         const std::vector<PassTiming::ClassMarks>& bars) {
  std::string outline;
  for (std::size_t bar = 0; bar < bars.size(); ++bar) {
    // Whole pixels, so that the outline lies on the very columns the bar covers.
    const long x = std::lround(s.x(static_cast<double>(bar)));
    const long next = std::lround(s.x(static_cast<double>(bar + 1)));
    const long width = std::max(1L, next - x - (next - x > 3 ? 1 : 0));
    double base = 0;
    for (std::size_t c = 0; c < class_count; ++c) {
      const auto n = static_cast<double>(bars[bar][c]);
      if (n == 0) continue;
      const double top = s.y(base + n);
      append(out, "<rect x=\"%ld\" y=\"%.1f\" width=\"%ld\" height=\"%.1f\" fill=\"%s\"/>\n", x,
             top, width, s.y(base) - top, class_colour(static_cast<EventClass>(c)).c_str());
      base += n;
    }
    // On pixel centres, so that a stack as tall as the plot keeps its top line inside it.
    if (base > 0)
      append(outline, "M%ld.5 %.1fV%.1fH%ld.5V%.1f", x, s.y(0), std::floor(s.y(base)) + 0.5,
             x + width - 1, s.y(0));
  }
  if (!outline.empty()) out += "<path class=\"outline\" d=\"" + outline + "\"/>\n";
}

}  // namespace

EventClass class_of_hundredths(int value) {
  const ReadingMarks marks = reading_marks(static_cast<uint16_t>(value));
  return marks.count > 0 ? marks.classes[0] : EventClass::Black;
}

std::string gap_chart(const PassTiming& timing, const GapStats& st, std::string_view id) {
  const std::vector<GapBucket> buckets = timing.gap_buckets(max_chart_buckets);
  std::string out;
  open_chart(out, id, "Regularity of the passes", gap_description(timing, st, buckets.size()));
  const double lo = static_cast<double>(std::min<int64_t>(st.min, 0));
  double hi = static_cast<double>(std::max<int64_t>(st.max, 0));
  if (hi - lo < 10) hi = lo + 10;
  const double first = 2;
  const double last = std::max(3.0, static_cast<double>(timing.passes()) + 1);
  const Scale s{first, last, lo - (hi - lo) * 0.05, hi + (hi - lo) * 0.05};
  y_axis(out, s, "gap less " SAMPLE_PAUSE_SECONDS " s (ms)");
  append(out, "<line class=\"zero\" x1=\"%d\" x2=\"%d\" y1=\"%.1f\" y2=\"%.1f\"/>\n", plot_left,
         plot_left + plot_width, s.y(0), s.y(0));
  append_gap_bands(out, s, buckets);
  append_irregular_marks(out, timing.irregular_gaps(),
                         [&](const IrregularGap& g) { return s.x(g.pass + 0.5); });
  x_axis(out,
         value_labels(first, std::max(first, last - 1),
                      plot_width * (last - 1 - first) / (last - first),
                      [&](double v) { return s.x(v + 0.5); }),
         "pass");
  out += "</svg>\n";
  return out;
}

namespace {

// The bars of `heights` (one per hundredths value, in the y scale's unit), each outlined,
// on a plot whose y axis runs from 0 to `top`.
void hundredths_bars(std::string& out, const std::array<double, hundredths_values>& heights,
                     double top, std::string_view y_title) {
  const Scale s{0, hundredths_values, 0, std::max(top, 1e-9)};
  y_axis(out, s, y_title);
  std::string outline;
  for (int v = 0; v < hundredths_values; ++v) {
    const double height = heights[static_cast<std::size_t>(v)];
    if (height <= 0) continue;
    const double y = s.y(height);
    const int x = plot_left + v * bar_step;
    append(out, "<rect x=\"%d\" y=\"%.1f\" width=\"%d\" height=\"%.1f\" fill=\"%s\"/>\n", x, y,
           bar_width, plot_top + plot_height - y, class_colour(class_of_hundredths(v)).c_str());
    append(outline, "M%d.5 %dV%.1fH%d.5V%d", x, plot_top + plot_height, y + 0.5, x + bar_width - 1,
           plot_top + plot_height);
  }
  if (!outline.empty()) out += "<path class=\"outline\" d=\"" + outline + "\"/>\n";
  std::vector<std::pair<double, std::string>> labels;
  for (int v = 0; v < hundredths_values; v += 10)
    labels.emplace_back(plot_left + v * bar_step + bar_width / 2.0, std::to_string(v));
  labels.emplace_back(plot_left + 99 * bar_step + bar_width / 2.0, "99");
  x_axis(out, labels, "hundredths of the clock reading");
  out += "</svg>\n";
}

}  // namespace

std::string hundredths_chart(const PassTiming& timing) {
  const auto& counts = timing.hundredths();
  const uint64_t most = *std::max_element(counts.begin(), counts.end());
  std::string out;
  open_chart(out, "hundredths", "The hundredths of the passes",
             "How many passes read each hundredths value from 0 to 99, one bar per value in "
             "its class's colour, outlined; the most frequent value was read " +
                 count_text(most, "time", "times") + ".");
  std::array<double, hundredths_values> heights{};
  for (std::size_t v = 0; v < heights.size(); ++v) heights[v] = static_cast<double>(counts[v]);
  hundredths_bars(out, heights, static_cast<double>(std::max<uint64_t>(most, 1)), "passes");
  return out;
}

double hundredths_percent(const PassTiming& timing, int value) {
  const uint64_t n = timing.hundredths()[static_cast<std::size_t>(value)];
  return timing.passes() ? 100.0 * static_cast<double>(n) / timing.passes() : 0.0;
}

std::string hundredths_share_chart(const PassTiming& timing, std::string_view id,
                                   std::string_view run, double top_percent) {
  std::string out;
  open_chart(
      out, id, "The hundredths of " + std::string(run),
      "The share of " + std::string(run) + "'s " + count_text(timing.passes(), "pass", "passes") +
          " that read each hundredths value from 0 to 99, in percent, one bar per value "
          "in its class's colour, outlined, on the scale every run of the page shares (0 to " +
          one_decimal(top_percent) + " %).");
  std::array<double, hundredths_values> heights{};
  for (int v = 0; v < hundredths_values; ++v)
    heights[static_cast<std::size_t>(v)] = hundredths_percent(timing, v);
  hundredths_bars(out, heights, top_percent, "share of passes (%)");
  return out;
}

std::string hourly_chart(const PassTiming& timing) {
  const auto& hourly = timing.hourly_marks();
  const uint64_t hours = hourly.empty() ? 1 : hourly.back().hour + 1;
  const uint64_t per_bar = (hours + max_chart_buckets - 1) / max_chart_buckets;
  const std::vector<PassTiming::ClassMarks> bars = hour_bars(timing, hours, per_bar);
  uint64_t most = 1;
  for (const PassTiming::ClassMarks& marks : bars) {
    uint64_t total = 0;
    for (uint64_t n : marks) total += n;
    most = std::max(most, total);
  }
  std::string out;
  const std::string unit = per_bar == 1 ? "hour" : count_text(per_bar, "hour", "hours");
  const std::size_t irregular = timing.irregular_gaps().size();
  open_chart(out, "hourly", "The classes over time",
             "Marks per class in each " + unit +
                 " of the run, stacked in the classes' colours "
                 "from Black at the bottom to White at the top and outlined, over " +
                 count_text(hours, "hour", "hours") + "; the busiest " + unit + " holds " +
                 count_text(most, "mark", "marks") + "." +
                 (irregular == 0 ? std::string()
                                 : " The time is counted from the regular gaps, each irregular "
                                   "gap as one pause of " SAMPLE_PAUSE_SECONDS
                                   " s; a dashed line marks the " +
                                       unit + " of each."));
  const auto bar_count = static_cast<double>(bars.size());
  const Scale s{0, bar_count, 0, static_cast<double>(most)};
  y_axis(out, s, "marks per " + unit);
  append_stacked_bars(out, s, bars);
  // A gap is marked in the middle of the bar that holds its hour.
  append_irregular_marks(out, timing.irregular_gaps(), [&](const IrregularGap& g) {
    const uint64_t bar = g.hour / per_bar;  // whole bars: the hour's own
    return s.x(static_cast<double>(bar) + 0.5);
  });
  const auto per = static_cast<double>(per_bar);
  x_axis(out,
         value_labels(0, static_cast<double>(hours),
                      plot_width * static_cast<double>(hours) / per / bar_count,
                      [&](double h) { return s.x(h / per); }),
         "hours since the first pass");
  out += "</svg>\n";
  return out;
}
