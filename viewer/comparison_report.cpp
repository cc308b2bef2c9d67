// Element ids are numbered by the run's place on the page (run-1, hundredths-1, ...), so a
// reader (or a test) finds each run's figures whatever its folder is called.
#include "viewer/comparison_report.h"

#include <algorithm>
#include <cstdio>

#include "docs/help_texts.h"
#include "viewer/class_shares.h"
#include "viewer/export_gaps.h"
#include "viewer/html_report.h"
#include "viewer/html_text.h"
#include "viewer/report_charts.h"
#include "viewer/run_report.h"

namespace {

// snprintf rounds to the nearest tenth, so 12.34 gives "12.3"; text past 31 characters would be
// cut, far beyond what a percentage needs.
std::string one_decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Both strings go into the markup as they are, so text that may hold markup characters, such as a
// folder name, has to go through html_escaped first.
std::string number_cell(const std::string& id, const std::string& text) {
  return "<td class=\"n\" id=\"" + id + "\">" + text + "</td>";
}

// The column order has to match the cells table_row writes: eleven fixed columns, then one per
// class by its number. A column added here needs its cell there.
std::string table_head() {
  std::string out =
      "<table id=\"runs\">\n<tr><th>run</th><th>drawings</th><th>shifts</th>"
      "<th class=\"n\">passes</th><th>end</th><th>check</th><th class=\"n\">irregular gaps</th>"
      "<th class=\"n\">gap min</th><th class=\"n\">median</th><th class=\"n\">p99</th>"
      "<th class=\"n\">max</th>";
  for (std::size_t c = 0; c < class_count; ++c)
    out +=
        "<th class=\"n\">" + std::string(class_name(static_cast<EventClass>(c))) + " % (even)</th>";
  return out + "</tr>\n";
}

// `place` counts from 1 and ends the row's ids, except in the share cells, where the class key
// follows it: the second run has run-2, passes-2 and so on.
std::string table_row(const ComparedRun& c, std::size_t place) {
  const CheckResult& r = c.result;
  const RunParameters& p = r.parameters;
  const std::string n = std::to_string(place);
  const GapStats s = c.timing.gap_stats();
  std::string out = "<tr id=\"run-" + n + "\"><th>" + html_escaped(c.folder) + "</th>";
  out += "<td>" + std::to_string(p.first_drawing) + " to " + std::to_string(p.last_drawing) +
         "</td><td>" + std::to_string(p.left_shift) + ", " + std::to_string(p.right_shift) +
         "</td>";
  out += number_cell("passes-" + n,
                     std::to_string(r.complete_passes) + " of " + std::to_string(r.planned));
  out += "<td id=\"end-" + n + "\">" + html_escaped(run_end_text(r)) + "</td><td id=\"check-" + n +
         "\">" + html_escaped(check_verdict(r)) + "</td>";
  // Only the irregular count comes from export_gaps, whose quantiles have the pause added back.
  // The next cells take theirs straight from gap_stats, so a gap exactly as long as the pause
  // reads 0 ms.
  out += number_cell("irregular-" + n, std::to_string(export_gaps(c.timing).irregular.size()));
  out += number_cell("gap-min-" + n, std::to_string(s.min) + " ms") +
         number_cell("gap-median-" + n, std::to_string(s.median) + " ms") +
         number_cell("gap-p99-" + n, std::to_string(s.p99) + " ms") +
         number_cell("gap-max-" + n, std::to_string(s.max) + " ms");
  const std::array<ClassShare, class_count> shares = class_shares(c.timing);
  // A class seen in 12 of 100 passes, with an even share of 10 percent, reads "12.0 (10.0)".
  for (std::size_t k = 0; k < class_count; ++k)
    out += number_cell(
        "share-" + n + "-" + class_key(static_cast<EventClass>(k)),
        one_decimal(shares[k].percent) + " (" + one_decimal(shares[k].even_percent) + ")");
  return out + "</tr>\n";
}

// The largest share any run's hundredths value has, so every histogram has its scale.
double common_top(std::span<const ComparedRun> runs) {
  // Starting from 1 keeps the scale above zero when there is no run to measure. Peaks of 3.5 and
  // 2.1 percent give 3.5, while 0.8 alone gives 1.
  double top = 1;
  for (const ComparedRun& c : runs)
    for (int v = 0; v < hundredths_values; ++v)
      top = std::max(top, hundredths_percent(c.timing, v));
  return top;
}

}  // namespace

// Goes through the runs three times, for rows, histograms and gap charts, with the same i + 1 each
// time, so run-2, hundredths-2 and gaps-2 belong to one run.
std::string comparison_report(std::span<const ComparedRun> runs) {
  // The table has a column per figure: the page takes the width it needs.
  std::string out = html_page_start("timeprobe runs compared", "body { max-width: 1280px; }\n") +
                    "<h1>" + std::to_string(runs.size()) + " timeprobe runs</h1>\n";
  out += "<h2>The runs</h2>\n" + table_head();
  for (std::size_t i = 0; i < runs.size(); ++i) out += table_row(runs[i], i + 1);
  out +=
      "</table>\n<p>The gap figures are those of the regular gaps between consecutive clock "
      "readings less the " SAMPLE_PAUSE_SECONDS
      " s pause, in milliseconds, the irregular ones counted apart; "
      "a class's share is of the run's passes, against the share of the 100 hundredths "
      "values it takes.</p>\n";
  out += "<h2>The hundredths</h2>\n";
  // Taken over all runs before the first chart is made: a top per run would draw equal shares at
  // different heights.
  const double top = common_top(runs);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::string folder = html_escaped(runs[i].folder);
    out +=
        "<figure class=\"chart\">\n" +
        hundredths_share_chart(runs[i].timing, "hundredths-" + std::to_string(i + 1), folder, top) +
        "<figcaption>" + folder +
        ": the share of its passes that read each value, on the "
        "scale all runs share.</figcaption>\n</figure>\n";
  }
  out += "<h2>The regularity of the passes</h2>\n";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::string folder = html_escaped(runs[i].folder);
    // Each gap chart gets its own run's statistics; no top common to the runs is passed in, as it
    // is for the histograms.
    out += "<figure class=\"chart\">\n" +
           gap_chart(runs[i].timing, runs[i].timing.gap_stats(), "gaps-" + std::to_string(i + 1)) +
           "<figcaption>" + folder +
           ": each gap between readings less the pause, in "
           "milliseconds.</figcaption>\n</figure>\n";
  }
  return out + "</body>\n</html>\n";
}
