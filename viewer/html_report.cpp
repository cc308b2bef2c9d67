// The page is built as one string and written at once. It is XHTML-compatible markup
// (every element closed, attributes quoted, only the XML entities) so that an XML parser
// checks it as strictly as a browser reads it. Every text that comes from outside the
// program (the directory's name) goes through html_escaped; the rest is the program's
// own text and numbers.
#include "viewer/html_report.h"

#include <cstdio>

#include "run_format/model/count_text.h"
#include "run_format/model/event_classes.h"
#include "run_format/pass_clocks.h"
#include "viewer/html_text.h"
#include "viewer/report_charts.h"
#include "viewer/run_report.h"
#include "viewer/svg_export.h"

namespace {

constexpr std::string_view style = R"(
:root { color-scheme: light dark; --bg: #fbfbf8; --fg: #1e1e1e; --muted: #5a5a5a;
  --plot: #d9d9d3; --grid: #c5c5be; --band: #93b4d8; --line: #1d4f91; --rule: #cfcfc8; }
@media (prefers-color-scheme: dark) {
  :root { --bg: #16181b; --fg: #e6e6e2; --muted: #a8a8a8; --plot: #2b2e33; --grid: #3d4148;
    --band: #3f6c9c; --line: #a6cdff; --rule: #41454b; } }
@media print {
  :root { --bg: #ffffff; --fg: #000000; --muted: #333333; --plot: #dddddd; --grid: #c4c4c4; }
  figure, table { break-inside: avoid; } }
body { background: var(--bg); color: var(--fg); font: 15px/1.45 sans-serif;
  max-width: 720px; margin: 0 auto; padding: 16px; }
h1 { font-size: 1.5em; margin: 0 0 0.2em; }
h2 { font-size: 1.15em; margin: 1.6em 0 0.5em; border-bottom: 1px solid var(--rule); }
.where { color: var(--muted); margin: 0; overflow-wrap: anywhere; }
figure { margin: 0.5em 0; }
figcaption { color: var(--muted); font-size: 0.9em; margin-top: 0.3em; }
svg { display: block; max-width: 100%; height: auto; }
.chart text { fill: var(--fg); }
.chart rect, .chart line { shape-rendering: crispEdges; }
.plot { fill: var(--plot); }
.grid { stroke: var(--grid); }
.axis { stroke: var(--fg); }
.zero { stroke: var(--fg); stroke-dasharray: 4 3; }
.band { fill: var(--band); }
.median { fill: none; stroke: var(--line); stroke-width: 1.5; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { padding: 2px 10px; border-bottom: 1px solid var(--rule); text-align: left; }
td.n, th.n { text-align: right; font-variant-numeric: tabular-nums; }
.swatch { display: inline-block; width: 0.9em; height: 0.9em; margin-right: 0.4em;
  border: 1px solid var(--muted); vertical-align: -0.1em; }
)";

std::string cell(std::string_view id, const std::string& text) {
  return "<td class=\"n\" id=\"" + std::string(id) + "\">" + text + "</td>";
}

std::string percent(uint64_t part, uint64_t whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f",
                whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
  return text;
}

std::string row(std::string_view head, const std::string& value) {
  return "<tr><th>" + std::string(head) + "</th><td>" + value + "</td></tr>\n";
}

std::string run_section(const CheckResult& r, std::string_view directory) {
  const RunParameters& p = r.parameters;
  std::string out = "<h2>The run</h2>\n<table id=\"run\">\n";
  out += row("Drawings", "from <span id=\"first-drawing\">" + std::to_string(p.first_drawing) +
                             "</span> to <span id=\"last-drawing\">" +
                             std::to_string(p.last_drawing) + "</span>");
  out += row("Shifts", "left <span id=\"left-shift\">" + std::to_string(p.left_shift) +
                           "</span>, right <span id=\"right-shift\">" +
                           std::to_string(p.right_shift) + "</span>");
  out += row("Passes done", "<span id=\"passes-done\">" + std::to_string(r.complete_passes) +
                                "</span> of <span id=\"passes-planned\">" +
                                std::to_string(r.planned) + "</span> planned");
  out += row("End", "<span id=\"run-end\">" + html_escaped(run_end_text(r)) + "</span>");
  if (r.first_time && r.last_time)
    out += row("Time of day", "first <span id=\"first-time\">" + time_of_day_text(*r.first_time) +
                                  "</span>, last <span id=\"last-time\">" +
                                  time_of_day_text(*r.last_time) + "</span>");
  else
    out += row("Time of day", "no pass recorded");
  out += row("Check", "<span id=\"verdict\">" + html_escaped(check_verdict(r)) + "</span>");
  out += row("Directory", html_escaped(directory));
  return out + "</table>\n";
}

std::string screen_section(const CheckResult& r) {
  uint64_t marks = 0;
  for (uint64_t n : r.marks) marks += n;
  const std::string label = "The final screen of the run: " + count_text(marks, "mark", "marks") +
                            " of " + count_text(r.drawn_passes, "pass", "passes");
  return "<h2>The final screen</h2>\n<figure>\n" + screen_svg_element(r.screen, label) +
         "<figcaption>" + label + ", as the run left it (80 by 25 cells).</figcaption>\n" +
         "</figure>\n";
}

std::string gap_section(const PassTiming& t) {
  const GapStats s = t.gap_stats();
  std::string out = "<h2>The regularity of the passes</h2>\n<figure class=\"chart\">\n";
  out += gap_chart(t, s);
  out +=
      "<figcaption>Each pass reads the clock once, 18.384 s after the one before; this is "
      "how far each of the " +
      std::to_string(t.gaps().size()) +
      " gaps between readings strayed from that, in milliseconds (readings are in "
      "hundredths, so a gap on time shows as +6 or -4 ms).</figcaption>\n</figure>\n";
  out +=
      "<table id=\"gap-stats\">\n<tr><th>gaps</th><th class=\"n\">minimum</th>"
      "<th class=\"n\">median</th><th class=\"n\">99th percentile</th>"
      "<th class=\"n\">maximum</th></tr>\n<tr>";
  out += "<td id=\"gap-count\">" + std::to_string(t.gaps().size()) + "</td>";
  out += cell("gap-min", std::to_string(s.min) + " ms") +
         cell("gap-median", std::to_string(s.median) + " ms") +
         cell("gap-p99", std::to_string(s.p99) + " ms") +
         cell("gap-max", std::to_string(s.max) + " ms");
  return out + "</tr>\n</table>\n";
}

// The share of the hundredths values each class takes, as a reading spread evenly over
// 0-99 would give it.
uint64_t values_of_class(EventClass c) {
  uint64_t n = 0;
  for (int v = 0; v < hundredths_values; ++v) n += class_of_hundredths(v) == c;
  return n;
}

std::string class_table(const CheckResult& r, const PassTiming& t) {
  std::array<uint64_t, class_count> passes{};
  for (int v = 0; v < hundredths_values; ++v)
    passes[static_cast<std::size_t>(class_of_hundredths(v))] +=
        t.hundredths()[static_cast<std::size_t>(v)];
  std::string out =
      "<table id=\"classes\">\n<tr><th>class</th><th class=\"n\">passes</th>"
      "<th class=\"n\">share (%)</th><th class=\"n\">even spread (%)</th>"
      "<th class=\"n\">marks</th></tr>\n";
  for (std::size_t c = 0; c < class_count; ++c) {
    const auto ec = static_cast<EventClass>(c);
    const std::string name(class_name(ec));
    out += "<tr><th><span class=\"swatch\" style=\"background: " +
           pc_rgb(event_class_info(ec).colour) + "\"></span>" + name + "</th>";
    out += cell("passes-" + name, std::to_string(passes[c]));
    out += cell("share-" + name, percent(passes[c], t.passes()));
    out += cell("even-" + name, percent(values_of_class(ec), hundredths_values));
    out += cell("marks-" + name, std::to_string(r.marks[c])) + "</tr>\n";
  }
  return out + "</table>\n";
}

// The histogram's numbers, ten values to a row, for a reader without the picture.
std::string hundredths_table(const PassTiming& t) {
  std::string out = "<table id=\"hundredths\">\n<tr><th>passes</th>";
  for (int d = 0; d < 10; ++d) out += "<th class=\"n\">+" + std::to_string(d) + "</th>";
  out += "</tr>\n";
  for (int tens = 0; tens < hundredths_values; tens += 10) {
    out += "<tr><th>" + std::to_string(tens) + "</th>";
    for (int d = 0; d < 10; ++d) {
      // Appended rather than "h" + number: GCC 12 at -O3 takes that for an overlapping copy.
      std::string id = "h";
      id += std::to_string(tens + d);
      out += cell(id, std::to_string(t.hundredths()[static_cast<std::size_t>(tens + d)]));
    }
    out += "</tr>\n";
  }
  return out + "</table>\n";
}

std::string hundredths_section(const CheckResult& r, const PassTiming& t) {
  std::string out = "<h2>The hundredths</h2>\n<figure class=\"chart\">\n";
  out += hundredths_chart(t);
  out +=
      "<figcaption>The hundredths of each pass's clock reading pick its class. The "
      "table sets each class's share of the " +
      std::to_string(t.passes()) +
      " passes against the share of the 100 values it takes; marks count a reading of 1 "
      "twice, as the run draws two marks for it.</figcaption>\n</figure>\n";
  return out + class_table(r, t) + hundredths_table(t);
}

std::string hourly_section(const PassTiming& t) {
  return "<h2>The classes over time</h2>\n<figure class=\"chart\">\n" + hourly_chart(t) +
         "<figcaption>Marks of each class per hour of the run, the hours counted by the "
         "passes' own clock readings from the first.</figcaption>\n</figure>\n";
}

}  // namespace

PassTiming time_passes(const RunDirectory& run, const CheckResult& result) {
  PassTiming timing;
  PassClocks clocks(run);
  ClockSample clock;
  for (uint32_t i = 0; i < result.drawn_passes && clocks.next(clock); ++i) timing.add(clock);
  return timing;
}

std::string html_report(const CheckResult& result, const PassTiming& timing,
                        std::string_view directory) {
  std::string out;
  out.reserve(256 * 1024);
  out +=
      "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
      "<meta charset=\"utf-8\"/>\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
      "<meta name=\"color-scheme\" content=\"light dark\"/>\n<title>timeprobe run: " +
      html_escaped(directory) + "</title>\n<style>" + std::string(style) +
      "</style>\n</head>\n<body>\n<h1>A timeprobe run</h1>\n<p class=\"where\">" +
      html_escaped(directory) + "</p>\n";
  out += run_section(result, directory);
  out += screen_section(result);
  out += gap_section(timing);
  out += hundredths_section(result, timing);
  out += hourly_section(timing);
  out += "</body>\n</html>\n";
  return out;
}
