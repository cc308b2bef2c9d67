// Fuzz target: the viewer's run reader and check on any folder of fifteen files (the
// input decoded by run_folder_codec.h into one temporary folder, rewritten for every
// input). Whatever the files hold:
// - the folder is refused with a RunError, or checked to the end;
// - the check is deterministic, and every difference it reports reaches the sink, the
//   first one kept in the result;
// - every text made for output (differences, the verdict, the end, the summary) is safe
//   for a terminal: no control byte and only whole UTF-8;
// - a run found consistent exports a CSV of one row per mark and a whole SVG, and its
//   passes and records stay within what its input log plans; so does the salvage of a
//   run whose files disagree, which shows no pass from the first difference on;
// - the summary fits one screen: at most 24 lines of at most 80 columns.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "console/base/printable_text.h"
#include "run_format/run_check.h"
#include "run_format/run_error.h"
#include "run_format/run_files.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/run_folder_codec.h"
#include "viewer/csv_export.h"
#include "viewer/pass_timing.h"
#include "viewer/run_report.h"
#include "viewer/svg_export.h"

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path path = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "viewer_run_fuzz_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) fuzz_fail("mkdtemp", __FILE__, __LINE__);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return path;
}

bool terminal_safe(std::string text) {
  std::erase(text, '\\');
  return printable_text(text) == text;
}

class KeepingSink final : public DifferenceSink {
 public:
  void difference(const Difference& d) override { all.push_back(d); }
  std::vector<Difference> all;
};

bool same(const Difference& a, const Difference& b) {
  return a.file == b.file && a.place == b.place && a.text == b.text;
}

void check_consistent_run(const RunDirectory& run, const CheckResult& r) {
  FUZZ_CHECK(r.complete_passes <= r.planned && r.drawn_passes <= r.planned);
  FUZZ_CHECK(r.records <= 2 * uint64_t{r.planned});
  uint64_t marks = 0;
  for (uint64_t n : r.marks) marks += n;
  std::FILE* out = std::tmpfile();
  FUZZ_CHECK(out != nullptr);
  write_csv(run, r, out);
  FUZZ_CHECK(std::fflush(out) == 0 && !std::ferror(out));
  std::rewind(out);
  uint64_t rows = 0;
  for (int c; (c = std::fgetc(out)) != EOF;) rows += c == '\n';
  std::fclose(out);
  FUZZ_CHECK(rows == marks + 1);
  const std::string svg = screen_svg(r.screen);
  FUZZ_CHECK(svg.size() > 7 && svg.compare(svg.size() - 7, 7, "</svg>\n") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FUZZ_CHECK(decode_run_folder({reinterpret_cast<const char*>(data), size}, folder()));
  try {
    const RunDirectory run(folder().string());
    KeepingSink sink;
    const CheckResult r = check_run(run, &sink);
    FUZZ_CHECK(r.differences == sink.all.size());
    FUZZ_CHECK(r.consistent() == !r.first_difference.has_value());
    if (!sink.all.empty()) FUZZ_CHECK(same(*r.first_difference, sink.all.front()));
    for (const Difference& d : sink.all)
      FUZZ_CHECK(terminal_safe(d.file + ":" + d.place + ": " + d.text));
    FUZZ_CHECK(terminal_safe(check_verdict(r) + run_end_text(r)));
    const CheckResult again = check_run(run, nullptr);
    FUZZ_CHECK(again.differences == r.differences && again.records == r.records &&
               again.complete_passes == r.complete_passes && again.end == r.end);
    const CheckResult shown = r.consistent() ? r : salvage_run(run, r);
    FUZZ_CHECK(shown.drawn_passes <= r.clean_passes || r.consistent());
    const PassTiming timing = time_passes(run, shown.drawn_passes);
    for (const std::string& line : summary_lines(shown, timing, run.path()))
      FUZZ_CHECK(terminal_safe(line));
    const std::vector<std::string> lines = summary_lines(shown, timing, run.path(), 80);
    FUZZ_CHECK(lines.size() <= 24);
    for (const std::string& line : lines) FUZZ_CHECK(terminal_safe(line) && line.size() <= 80);
    check_consistent_run(run, shown);
  } catch (const RunError& e) {
    FUZZ_CHECK(terminal_safe(printable_text(e.what())));
  }
  return 0;
}
