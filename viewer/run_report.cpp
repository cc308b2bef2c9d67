// Texts only; nothing here reads a file. Shares are of all marks on the final screen's
// passes, with one decimal, so that five shares of a small run still add up visibly.
#include "viewer/run_report.h"

#include <array>
#include <cstdio>

#include "console/base/printable_text.h"
#include "run_format/model/count_text.h"
#include "run_format/model/output_files.h"

namespace {

// Turns a check result and a pass timing into short English phrases and, from those, the lines of
// the summary. The phrase functions build their text from their arguments alone and share no
// state, so they can be called singly and in any order; summary_lines puts most of them together
// under one layout. Cutting to a width happens there and not in the phrases, which come back
// whole. The table below ties the texts to the event classes: its order must match both the values
// of EventClass and the order of CheckResult's marks, as both index it unchecked.
constexpr std::array<std::string_view, 5> class_names = {"Black", "Blue", "Red", "Green", "White"};

// Cut on a character's first byte, so that a line cut for the screen never ends in part
// of a UTF-8 sequence.
std::string cut(std::string text, std::size_t width) {
  if (text.size() <= width) return text;
  while (width > 0 && (static_cast<unsigned char>(text[width]) & 0xC0u) == 0x80u) --width;
  text.resize(width);
  return text;
}

}  // namespace

std::string_view class_name(EventClass c) { return class_names[static_cast<std::size_t>(c)]; }

std::string class_key(EventClass c) {
  std::string key(class_name(c));
  // Compares with ASCII letters directly, so the key doesn't depend on the locale.
  for (char& ch : key) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return key;
}

std::string time_of_day_text(const ClockSample& c) {
  char text[16];
  // The remainders hold each field to two digits, so the text is 11 characters and its end mark
  // fits the buffer.
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%02u", c.hour % 100u, c.minute % 100u,
                c.second % 100u, c.hundredths % 100u);
  return text;
}

std::string run_end_text(const CheckResult& r) {
  // As passes are indexed from 0, `done` is also the index of the pass after the last complete
  // one. Each use of done - 1 needs done > 0, or the unsigned value would wrap.
  const uint32_t done = r.complete_passes;
  switch (r.end) {
    case RunEnd::Complete: return "complete";
    case RunEnd::DialogueFailed: return "no pass recorded: the dialogue did not finish";
    case RunEnd::BeforePass:
      if (done == 0) return "cut short before the first pass (the break key, or a failure)";
      return "cut short after " + pass_label(r.parameters, done - 1) +
             ", the last complete pass (the break key, "
             "or a failure at the start of the next)";
    case RunEnd::InProgress:
      if (r.planned == 0) return "in progress: the run's dialogue has not ended";
      return "in progress: " + std::to_string(done) + " of " +
             count_text(r.planned, "pass", "passes") + " done";
    case RunEnd::Starting:
      return "starting: a run holds the folder and is still making its files";
    case RunEnd::InsidePass:
      return "cut short by a failure in " + pass_label(r.parameters, done) + " at " + r.stopped_in +
             (done == 0 ? "; no pass complete"
                        : "; the last complete pass is " + pass_label(r.parameters, done - 1));
  }
  return {};
}

std::string salvage_text(const CheckResult& r) {
  const uint32_t clean = r.clean_passes;
  if (clean == 0) return "nothing shown: the files disagree before the first pass";
  // No complete pass lies beyond the clean ones, so naming a pass number for the difference would
  // mislead.
  if (clean >= r.complete_passes)
    return "shown: all " + count_text(clean, "pass", "passes") +
           ", the first difference follows them";
  return "shown: the " + count_text(clean, "pass", "passes") +
         " before the first difference, in pass " + std::to_string(clean + 1);
}

std::string irregular_gaps_line(const PassTiming& t) {
  return "Irregular gaps: " + std::to_string(t.irregular_gaps().size());
}

std::vector<std::string> irregular_gap_items(const PassTiming& t, std::size_t listed) {
  std::vector<std::string> items;
  for (const IrregularGap& g : t.irregular_gaps()) {
    // Tested before adding, so a limit of 0 gives an empty list.
    if (items.size() == listed) break;
    items.push_back("pass " + std::to_string(g.pass) + ": " + gap_text(g.gap_ms));
  }
  return items;
}

std::string check_verdict(const CheckResult& r) {
  if (r.consistent())
    return "ok: " + count_text(r.complete_passes, "pass", "passes") + ", " +
           count_text(r.records, "record", "records");
  return count_text(r.differences, "difference", "differences");
}

std::vector<std::string> summary_lines(const CheckResult& r, const PassTiming& timing,
                                       std::string_view directory, std::size_t width) {
  const RunParameters& p = r.parameters;
  std::vector<std::string> lines;
  // Only lines holding text of open length are cut. With five classes and five listed gaps there
  // are at most 23 lines.
  lines.push_back(cut("Run in " + printable_text(directory), width));
  lines.push_back("");
  lines.push_back("  Drawings from " + std::to_string(p.first_drawing) + " to " +
                  std::to_string(p.last_drawing) + ", left shift " + std::to_string(p.left_shift) +
                  ", right shift " + std::to_string(p.right_shift));
  lines.push_back("  Passes done: " + std::to_string(r.complete_passes) + " of " +
                  std::to_string(r.planned) + " planned");
  lines.push_back(cut("  " + run_end_text(r), width));
  if (r.first_time && r.last_time)
    lines.push_back("  Time of day: first " + time_of_day_text(*r.first_time) + ", last " +
                    time_of_day_text(*r.last_time));
  else
    lines.push_back("  Time of day: no pass recorded");
  lines.push_back("  " + irregular_gaps_line(timing));
  for (const std::string& item : irregular_gap_items(timing, listed_irregular_gaps))
    lines.push_back("    " + item);
  lines.push_back("");
  uint64_t total = 0;
  for (uint64_t n : r.marks) total += n;
  lines.push_back("  Marks: " + std::to_string(total));
  for (std::size_t c = 0; c < r.marks.size(); ++c) {
    char share[64];
    // With no marks the shares are 0.0, not the result of 0 / 0. Three marks of eight give 37.5.
    const double percent =
        total ? 100.0 * static_cast<double>(r.marks[c]) / static_cast<double>(total) : 0.0;
    // %s needs a terminated string, which data() gives here only because the names are whole
    // literals.
    std::snprintf(share, sizeof share, "    %-6s %8llu  %5.1f %%", class_names[c].data(),
                  static_cast<unsigned long long>(r.marks[c]), percent);
    lines.push_back(share);
  }
  lines.push_back("");
  lines.push_back("  Check: " + check_verdict(r));
  if (r.first_difference) {
    const Difference& d = *r.first_difference;
    lines.push_back(cut("    the first: " + d.file + ":" + d.place + ": " + d.text, width));
  }
  if (r.salvaged) lines.push_back(cut("    " + salvage_text(r), width));
  return lines;
}
