// Every chart is drawn the same way: the plot's background, its grid and axis labels
// from "nice" ticks (1, 2 or 5 times a power of ten), then the data, then the axis
// titles. The data shapes are merged into buckets first, so a run of 65536 passes draws
// no more than a short one of a few hundred.
#include "viewer/report_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "run_format/model/count_text.h"
#include "viewer/run_report.h"
#include "viewer/svg_export.h"

namespace {

// Maps values onto the plot: x from [x_lo, x_hi] to the plot's width, y likewise upwards.
struct Scale {
  double x_lo, x_hi, y_lo, y_hi;
  double x(double v) const { return plot_left + (v - x_lo) / (x_hi - x_lo) * plot_width; }
  double y(double v) const {
    return plot_top + plot_height - (v - y_lo) / (y_hi - y_lo) * plot_height;
  }
};

std::string number(int64_t v) { return std::to_string(v); }

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  std::string s = text;
  if (s.size() > 2 && s.ends_with(".0")) s.resize(s.size() - 2);
  return s == "-0" ? "0" : s;
}

double nice_step(double span, int ticks) {
  const double raw = span / ticks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0})
    if (m * power >= raw) return m * power;
  return 10.0 * power;
}

// Tick values from lo to hi, about `ticks` of them, all inside [lo, hi].
std::vector<double> ticks_between(double lo, double hi, int ticks) {
  std::vector<double> out;
  if (!(hi > lo)) return {lo};
  const double step = nice_step(hi - lo, ticks);
  for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) out.push_back(v);
  return out;
}

void append(std::string& out, const char* format, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  out += text;
}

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
  for (double v : ticks_between(s.y_lo, s.y_hi, 5)) {
    append(out, "<line class=\"grid\" x1=\"%d\" x2=\"%d\" y1=\"%.1f\" y2=\"%.1f\"/>\n", plot_left,
           plot_left + plot_width, s.y(v), s.y(v));
    append(out, "<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", plot_left - 4,
           s.y(v) + 4, number(v).c_str());
  }
  append(
      out,
      "<text x=\"14\" y=\"%d\" text-anchor=\"middle\" transform=\"rotate(-90 14 %d)\">%s</text>\n",
      plot_top + plot_height / 2, plot_top + plot_height / 2, std::string(title).c_str());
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
    append(out, "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%s</text>\n", x, bottom + 16,
           text.c_str());
  }
  append(out, "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">%s</text>\n",
         plot_left + plot_width / 2, bottom + 36, std::string(title).c_str());
  append(out, "<line class=\"axis\" x1=\"%d\" x2=\"%d\" y1=\"%d\" y2=\"%d\"/>\n", plot_left,
         plot_left, plot_top, bottom);
}

std::vector<std::pair<double, std::string>> value_labels(const Scale& s, double lo, double hi) {
  std::vector<std::pair<double, std::string>> labels;
  for (double v : ticks_between(lo, hi, 8)) labels.emplace_back(s.x(v), number(v));
  return labels;
}

std::string class_colour(EventClass c) { return pc_rgb(event_class_info(c).colour); }

std::string gap_description(const PassTiming& timing, const GapStats& st, std::size_t stretches) {
  return "Time between consecutive passes' clock readings less 18.384 s, in milliseconds, "
         "over " +
         count_text(timing.gaps().size(), "gap", "gaps") + ": minimum " + number(st.min) +
         ", median " + number(st.median) + ", 99th percentile " + number(st.p99) + ", maximum " +
         number(st.max) + ". Each of " + count_text(stretches, "stretch", "stretches") +
         " of passes is drawn as a band from its smallest to its largest gap, with "
         "a line through its median.";
}

// A band is at least a pixel high, so a stretch of equal gaps still shows.
void append_gap_bands(std::string& out, const Scale& s, const std::vector<GapBucket>& buckets) {
  std::string line;
  for (const GapBucket& b : buckets) {
    const double x0 = s.x(b.first_pass);
    const double x1 = s.x(b.first_pass + b.passes);
    const double top = s.y(static_cast<double>(b.max));
    const double height = std::max(1.0, s.y(static_cast<double>(b.min)) - top);
    append(out, "<rect class=\"band\" x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\"/>\n", x0,
           top, std::max(0.5, x1 - x0), height);
    append(line, "%.1f,%.1f ", (x0 + x1) / 2, s.y(static_cast<double>(b.median)));
  }
  if (!line.empty()) out += "<polyline class=\"median\" points=\"" + line + "\"/>\n";
}

// The hours merged `per_bar` to a bar, so that no run draws more than a few hundred.
std::vector<PassTiming::ClassMarks> hour_bars(const PassTiming& timing, uint64_t hours,
                                              uint64_t per_bar) {
  std::vector<PassTiming::ClassMarks> bars((hours + per_bar - 1) / per_bar);
  for (const auto& [hour, marks] : timing.hourly_marks())
    for (std::size_t c = 0; c < class_count; ++c) bars[hour / per_bar][c] += marks[c];
  return bars;
}

// Black at the bottom; a pixel's gap between bars once they are wide enough to spare it.
void append_stacked_bars(std::string& out, const Scale& s,
                         const std::vector<PassTiming::ClassMarks>& bars) {
  const double width = static_cast<double>(plot_width) / static_cast<double>(bars.size());
  for (std::size_t bar = 0; bar < bars.size(); ++bar) {
    double base = 0;
    for (std::size_t c = 0; c < class_count; ++c) {
      const auto n = static_cast<double>(bars[bar][c]);
      if (n == 0) continue;
      const double top = s.y(base + n);
      append(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\"/>\n",
             s.x(static_cast<double>(bar)), top, std::max(0.5, width - (width > 3 ? 1 : 0)),
             s.y(base) - top, class_colour(static_cast<EventClass>(c)).c_str());
      base += n;
    }
  }
}

}  // namespace

EventClass class_of_hundredths(int value) {
  for (const ClassTest& test : class_tests)
    if (class_test_holds(test, static_cast<uint16_t>(value))) return test.event_class;
  return EventClass::Black;
}

std::string gap_chart(const PassTiming& timing, const GapStats& st) {
  const std::vector<GapBucket> buckets = timing.gap_buckets(max_chart_buckets);
  std::string out;
  open_chart(out, "gaps", "Regularity of the passes", gap_description(timing, st, buckets.size()));
  const double lo = static_cast<double>(std::min<int64_t>(st.min, 0));
  double hi = static_cast<double>(std::max<int64_t>(st.max, 0));
  if (hi - lo < 10) hi = lo + 10;
  const double first = 2;
  const double last = std::max(3.0, static_cast<double>(timing.passes()) + 1);
  const Scale s{first, last, lo - (hi - lo) * 0.05, hi + (hi - lo) * 0.05};
  y_axis(out, s, "gap less 18.384 s (ms)");
  append(out, "<line class=\"zero\" x1=\"%d\" x2=\"%d\" y1=\"%.1f\" y2=\"%.1f\"/>\n", plot_left,
         plot_left + plot_width, s.y(0), s.y(0));
  append_gap_bands(out, s, buckets);
  x_axis(out, value_labels(s, first, last - 1), "pass");
  out += "</svg>\n";
  return out;
}

std::string hundredths_chart(const PassTiming& timing) {
  const auto& counts = timing.hundredths();
  const uint64_t most = *std::max_element(counts.begin(), counts.end());
  std::string out;
  open_chart(out, "hundredths", "The hundredths of the passes",
             "How many passes read each hundredths value from 0 to 99, one bar per value in "
             "its class's colour; the most frequent value was read " +
                 count_text(most, "time", "times") + ".");
  const Scale s{0, hundredths_values, 0, static_cast<double>(std::max<uint64_t>(most, 1))};
  y_axis(out, s, "passes");
  for (int v = 0; v < hundredths_values; ++v) {
    if (counts[static_cast<std::size_t>(v)] == 0) continue;
    const double top = s.y(static_cast<double>(counts[static_cast<std::size_t>(v)]));
    append(out, "<rect x=\"%d\" y=\"%.1f\" width=\"%d\" height=\"%.1f\" fill=\"%s\"/>\n",
           plot_left + v * bar_step, top, bar_width, plot_top + plot_height - top,
           class_colour(class_of_hundredths(v)).c_str());
  }
  std::vector<std::pair<double, std::string>> labels;
  for (int v = 0; v < hundredths_values; v += 10)
    labels.emplace_back(plot_left + v * bar_step + bar_width / 2.0, std::to_string(v));
  labels.emplace_back(plot_left + 99 * bar_step + bar_width / 2.0, "99");
  x_axis(out, labels, "hundredths of the clock reading");
  out += "</svg>\n";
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
  open_chart(out, "hourly", "The classes over time",
             "Marks per class in each " + unit +
                 " of the run, stacked in the classes' colours "
                 "from Black at the bottom to White at the top, over " +
                 count_text(hours, "hour", "hours") + "; the busiest " + unit + " holds " +
                 count_text(most, "mark", "marks") + ".");
  const Scale s{0, static_cast<double>(bars.size()), 0, static_cast<double>(most)};
  y_axis(out, s, "marks per " + unit);
  append_stacked_bars(out, s, bars);
  std::vector<std::pair<double, std::string>> labels;
  for (double h : ticks_between(0, static_cast<double>(hours), 8))
    labels.emplace_back(s.x(h / static_cast<double>(per_bar)), number(h));
  x_axis(out, labels, "hours since the first pass");
  out += "</svg>\n";
  return out;
}
