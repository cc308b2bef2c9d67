// The page is built as one string and written at once. It is XHTML-compatible markup
// (every element closed, attributes quoted, only the XML entities) so that an XML parser
// checks it as strictly as a browser reads it. Every text that comes from outside the
// program (the directory's name) goes through html_escaped; the rest is the program's
// own text and numbers.
#include "viewer/html_report.h"

#include <cstdio>

#include "docs/help_texts.h"
#include "run_format/model/count_text.h"
#include "run_format/model/event_classes.h"
#include "run_format/pass_clocks.h"
#include "viewer/html_text.h"
#include "viewer/report_charts.h"
#include "viewer/run_report.h"
#include "viewer/svg_export.h"

namespace {

// The outline and the irregular marks stand out from both the page and the plot by at
// least 3:1 in each scheme, as do the swatches' borders: the classes' own PC colours
// cannot (White on the light page, Black and Blue on the dark one). In print a heading
// keeps to what follows it and no chart or table is split; on a narrow screen a table
// scrolls inside its own box and the charts shrink, so nothing runs off the page.
constexpr std::string_view style = R"(
:root { color-scheme: light dark; --bg: #fbfbf8; --fg: #1e1e1e; --muted: #5a5a5a;
  --plot: #d9d9d3; --grid: #c5c5be; --band: #93b4d8; --line: #1d4f91; --rule: #cfcfc8;
  --outline: #3c3c3c; --irregular: #b3261e; }
@media (prefers-color-scheme: dark) {
  :root { --bg: #16181b; --fg: #e6e6e2; --muted: #a8a8a8; --plot: #2b2e33; --grid: #3d4148;
    --band: #3f6c9c; --line: #a6cdff; --rule: #41454b; --outline: #c8c8c4;
    --irregular: #ff8a80; } }
@media print {
  :root { --bg: #ffffff; --fg: #000000; --muted: #333333; --plot: #dddddd; --grid: #c4c4c4;
    --outline: #3c3c3c; --irregular: #b3261e; }
  h1, h2 { break-after: avoid; page-break-after: avoid; }
  figure, table, svg, .scroll { break-inside: avoid; page-break-inside: avoid; } }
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
.outline { fill: none; stroke: var(--outline); stroke-width: 1; shape-rendering: crispEdges; }
.irregular { stroke: var(--irregular); stroke-width: 2; stroke-dasharray: 5 3; }
.scroll { max-width: 100%; overflow-x: auto; }
table { border-collapse: collapse; margin: 0.5em 0; }
th, td { padding: 2px 10px; border-bottom: 1px solid var(--rule); text-align: left; }
td.n, th.n { text-align: right; font-variant-numeric: tabular-nums; }
td { overflow-wrap: anywhere; }
td.n { white-space: nowrap; }
.swatch { display: inline-block; width: 0.9em; height: 0.9em; margin-right: 0.4em;
  border: 1px solid var(--outline); vertical-align: -0.1em; }
)";

// The id and the text go into the markup unescaped, so callers pass only the program's own words
// and numbers. Ids must be unique in the page, so those made from a class or a pass number carry a
// prefix.
std::string cell(std::string_view id, const std::string& text) {
  return "<td class=\"n\" id=\"" + std::string(id) + "\">" + text + "</td>";
}

// One decimal: 1 of 3 gives 33.3. A whole of 0, as in a run with no pass yet, gives 0.0 instead of
// a division by zero.
std::string percent(uint64_t part, uint64_t whole) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f",
                whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
  return text;
}

// A table in a box of its own that scrolls sideways on a screen too narrow for it.
std::string scrolling(const std::string& table) {
  return "<div class=\"scroll\">\n" + table + "</div>\n";
}

// The value may hold markup, such as the spans that run_section puts round its numbers, so it is
// not escaped here: a caller escapes outside text before adding the spans.
std::string row(std::string_view head, const std::string& value) {
  return "<tr><th>" + std::string(head) + "</th><td>" + value + "</td></tr>\n";
}

std::string run_section(const CheckResult& r, std::string_view directory) {
  const RunParameters& p = r.parameters;
  std::string out = "<table id=\"run\">\n";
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
  // Both times are optional and both are dereferenced below, so the row with times needs the two
  // of them.
  if (r.first_time && r.last_time)
    out += row("Time of day", "first <span id=\"first-time\">" + time_of_day_text(*r.first_time) +
                                  "</span>, last <span id=\"last-time\">" +
                                  time_of_day_text(*r.last_time) + "</span>");
  else
    out += row("Time of day", "no pass recorded");
  out += row("Check", "<span id=\"verdict\">" + html_escaped(check_verdict(r)) + "</span>");
  // File, place and text are joined first and escaped in one call, while the span around them
  // stays markup. Without a difference the row is left out.
  if (r.first_difference) {
    const Difference& d = *r.first_difference;
    out += row("First difference", "<span id=\"first-difference\">" +
                                       html_escaped(d.file + ":" + d.place + ": " + d.text) +
                                       "</span>");
  }
  if (r.salvaged)
    out += row("Shown", "<span id=\"salvage\">" + html_escaped(salvage_text(r)) +
                            "</span>: this page stops before the difference");
  out += row("Directory", html_escaped(directory));
  return "<h2>The run</h2>\n" + scrolling(out + "</table>\n");
}

std::string screen_section(const CheckResult& r) {
  // r.marks counts by class, so this sums all classes. The sum can exceed the passes named beside
  // it, as a reading of 1 draws two marks.
  uint64_t marks = 0;
  for (uint64_t n : r.marks) marks += n;
  // One text serves as the SVG's label and as the visible caption, so the two cannot drift apart.
  // The caption takes it unescaped, which holds as long as it is made of fixed words and counts.
  const std::string label = "The final screen of the run: " + count_text(marks, "mark", "marks") +
                            " of " + count_text(r.drawn_passes, "pass", "passes");
  return "<h2>The final screen</h2>\n<figure>\n" + screen_svg_element(r.screen, label) +
         "<figcaption>" + label + ", as the run left it (80 by 25 cells).</figcaption>\n" +
         "</figure>\n";
}

// The irregular gaps listed one by one up to this many; the rest are counted.
constexpr std::size_t listed_gaps = 100;

// The paragraph with the count is written even when it is 0; only the table depends on there being
// gaps.
std::string irregular_table(const CheckResult& r, const PassTiming& t) {
  const std::vector<IrregularGap>& gaps = t.irregular_gaps();
  std::string out =
      "<p>Irregular gaps: <span id=\"irregular-count\">" + std::to_string(gaps.size()) +
      "</span>. A regular pass comes at least " SHORTEST_REGULAR_GAP_SECONDS
      " s after the one before (the pause less "
      "a hundredth of rounding) and at most 60 s late; a gap outside that is no timing "
      "result but a clock set back or forward, or a run stopped and resumed. The files "
      "hold the time of day only, so a gap is taken within 12 hours either way.</p>\n";
  if (gaps.empty()) return out;
  std::string table =
      "<table id=\"irregular-gaps\">\n<tr><th>pass</th><th class=\"n\">gap</th>"
      "<th>what it can be</th></tr>\n";
  // Ends with the list or after listed_gaps rows, whichever comes first, which bounds the page
  // even for a long run full of irregular gaps.
  for (std::size_t i = 0; i < gaps.size() && i < listed_gaps; ++i) {
    const IrregularGap& g = gaps[i];
    // pass_label is given the pass number less one, while the id keeps g.pass: a gap at pass 5 is
    // labelled through index 4 and has the id irregular-5. The list holds irregular gaps alone, so
    // one that is not below the shortest regular gap must be too long, and a single comparison
    // picks the wording.
    table += "<tr><th>" + pass_label(r.parameters, g.pass - 1) + "</th>" +
             cell("irregular-" + std::to_string(g.pass), gap_text(g.gap_ms)) + "<td>" +
             (g.gap_ms < shortest_regular_gap_ms
                  ? "earlier than the pause allows: a clock set back, or a resume that made "
                    "its pass at once"
                  : "later than 60 s past the pause: a suspend, a stop and a later resume, "
                    "or a clock set forward") +
             "</td></tr>\n";
  }
  // With 130 gaps the table has 100 rows and then one for the 30 left over. The subtraction is
  // unsigned and relies on this test; the colspan matches the three columns of the heading.
  if (gaps.size() > listed_gaps)
    table += "<tr><td colspan=\"3\">and " +
             count_text(gaps.size() - listed_gaps, "more irregular gap", "more irregular gaps") +
             "</td></tr>\n";
  return out + scrolling(table + "</table>\n");
}

std::string gap_section(const CheckResult& r, const PassTiming& t) {
  // Worked out once and used for the chart as well as the table, so both rest on the same figures.
  const GapStats s = t.gap_stats();
  std::string out = "<h2>The regularity of the passes</h2>\n<figure class=\"chart\">\n";
  out += gap_chart(t, s);
  // The condition near the end needs its parentheses, as ?: binds more loosely than +. Its
  // sentence on the dashed lines appears only if there are irregular gaps to mark.
  out +=
      "<figcaption>Each pass reads the clock once, " SAMPLE_PAUSE_SECONDS
      " s after the one before; this is "
      "how far each of the " +
      count_text(t.gaps().size(), "regular gap", "regular gaps") +
      " between readings strayed from that, in milliseconds (readings are in "
      "hundredths, so a gap on time shows as +6 or -4 ms; a late pass is timing, shown "
      "here)." +
      (t.irregular_gaps().empty()
           ? std::string()
           : " The " + count_text(t.irregular_gaps().size(), "irregular gap", "irregular gaps") +
                 " are left out of the figures and marked by dashed lines.") +
      "</figcaption>\n</figure>\n";
  std::string table =
      "<table id=\"gap-stats\">\n<tr><th>regular gaps</th><th class=\"n\">minimum</th>"
      "<th class=\"n\">median</th><th class=\"n\">99th percentile</th>"
      "<th class=\"n\">maximum</th><th class=\"n\">irregular gaps left out</th></tr>\n<tr>";
  // Not made with cell, which would right-align the number: this column's heading has no n class,
  // so both stand at the left.
  table += "<td id=\"gap-count\">" + std::to_string(t.gaps().size()) + "</td>";
  table += cell("gap-min", std::to_string(s.min) + " ms") +
           cell("gap-median", std::to_string(s.median) + " ms") +
           cell("gap-p99", std::to_string(s.p99) + " ms") +
           cell("gap-max", std::to_string(s.max) + " ms") +
           cell("gap-left-out", std::to_string(t.irregular_gaps().size()));
  return out + scrolling(table + "</tr>\n</table>\n") + irregular_table(r, t);
}

// The share of the hundredths values each class takes, as a reading spread evenly over
// 0-99 would give it.
uint64_t values_of_class(EventClass c) {
  // Asks class_of_hundredths about each value in turn, so the even shares follow the classing rule
  // itself and need no change when that rule does.
  uint64_t n = 0;
  for (int v = 0; v < hundredths_values; ++v) n += class_of_hundredths(v) == c;
  return n;
}

std::string class_table(const CheckResult& r, const PassTiming& t) {
  std::array<uint64_t, class_count> passes{};
  // Folds the count of each hundredths value into the class the value belongs to. The sums start
  // from 0 through the braces above, so a class without a pass still gets its row.
  for (int v = 0; v < hundredths_values; ++v)
    passes[static_cast<std::size_t>(class_of_hundredths(v))] +=
        t.hundredths()[static_cast<std::size_t>(v)];
  std::string out =
      "<table id=\"classes\">\n<tr><th>class</th><th class=\"n\">passes</th>"
      "<th class=\"n\">share (%)</th><th class=\"n\">even spread (%)</th>"
      "<th class=\"n\">marks</th></tr>\n";
  // The index is cast to the class, so the enumerators must run from 0 to class_count - 1 without
  // a break. Their order is the order of the rows.
  for (std::size_t c = 0; c < class_count; ++c) {
    const auto ec = static_cast<EventClass>(c);
    // Shown as the row's heading and used as the end of four ids, so a class name has to be free
    // of spaces and of characters that need escaping.
    const std::string name(class_name(ec));
    out += "<tr><th><span class=\"swatch\" style=\"background: " +
           pc_rgb(event_class_info(ec).colour) + "\"></span>" + name + "</th>";
    out += cell("passes-" + name, std::to_string(passes[c]));
    // To be read against the next cell: a class that takes 20 of the 100 values has an even spread
    // of 20.0 there, whatever the run did.
    out += cell("share-" + name, percent(passes[c], t.passes()));
    out += cell("even-" + name, percent(values_of_class(ec), hundredths_values));
    out += cell("marks-" + name, std::to_string(r.marks[c])) + "</tr>\n";
  }
  return scrolling(out + "</table>\n");
}

// The histogram's numbers, ten values to a row, for a reader without the picture.
std::string hundredths_table(const PassTiming& t) {
  std::string out = "<table id=\"hundredths\">\n<tr><th>passes</th>";
  for (int d = 0; d < 10; ++d) out += "<th class=\"n\">+" + std::to_string(d) + "</th>";
  out += "</tr>\n";
  // A value is the row's head plus the column's: 37 stands in row 30 under +7 and has the id h37.
  // The inner loop takes ten values without a test of its own, so hundredths_values has to be a
  // multiple of ten.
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
  return scrolling(out + "</table>\n");
}

// The chart, both tables and the total in the caption come from the same timing, and that total is
// also the whole that class_table divides by.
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

// Takes no CheckResult: the chart's marks and hours are derived from the timing alone.
std::string hourly_section(const PassTiming& t) {
  return "<h2>The classes over time</h2>\n<figure class=\"chart\">\n" + hourly_chart(t) +
         "<figcaption>Marks of each class per hour of the run, the hours counted by the "
         "passes' own clock readings from the first, over the regular gaps; an irregular "
         "gap counts as one pause, so a clock set or a break never stretches the "
         "axis.</figcaption>\n</figure>\n";
}

}  // namespace

// Result and timing must describe the same run, as several sections set numbers of one beside
// numbers of the other. The page is only returned; writing it is left to the caller.
std::string html_report(const CheckResult& result, const PassTiming& timing,
                        std::string_view directory) {
  std::string out;
  // Room taken ahead so that the string seldom has to grow and copy itself. It is no limit: a
  // longer page still fits.
  out.reserve(256 * 1024);
  // The namespace makes an XML parser take the elements as XHTML. Such a parser also reads the
  // style text as ordinary character data, so an ampersand or a less-than sign added to the
  // stylesheet would stop the page from parsing.
  out +=
      "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
      "<meta charset=\"utf-8\"/>\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
      "<meta name=\"color-scheme\" content=\"light dark\"/>\n<title>timeprobe run: " +
      html_escaped(directory) + "</title>\n<style>" + std::string(style) +
      "</style>\n</head>\n<body>\n<h1>A timeprobe run</h1>\n<p class=\"where\">" +
      html_escaped(directory) + "</p>\n";
  // Each section returns whole, closed elements and needs nothing from the one before, so the
  // order here is only the reading order.
  out += run_section(result, directory);
  out += screen_section(result);
  out += gap_section(result, timing);
  out += hundredths_section(result, timing);
  out += hourly_section(timing);
  out += "</body>\n</html>\n";
  return out;
}
