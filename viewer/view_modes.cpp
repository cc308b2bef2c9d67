// Every mode but the follow looks at the run once (live_run.h: the lock, then the check,
// one streaming pass over the files, of a live run over the passes it has done): the
// summary and the SVG need nothing more, the CSV and the replay draw the passes once
// more from the clock file. A replay or export shows only what the check found
// consistent, or of a run whose files disagree the passes before the first difference
// (which a second check finds consistent), so that what it shows is what the run did.
// No output goes onto one of the
// run's own files, so that the viewer never changes a run: standard output, standard
// error and an export's file are each compared, on the descriptor actually written to,
// with every file of the run, before the first byte is written. An export's file is
// opened without being cut, and cut only once it is known not to be a run file.
// The report reads the clock file once more as well, for the timing of the passes.
// The JSON and the metrics are for programs: they describe a run whose files disagree
// too (saying so), and the modes that take several folders go on past one that cannot be
// read, ending with the worst status of them all.
#include "viewer/view_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "console/base/printable_text.h"
#include "run_format/live_run.h"
#include "run_format/model/count_text.h"
#include "run_format/run_check.h"
#include "run_format/run_error.h"
#include "run_format/run_files.h"
#include "viewer/comparison_report.h"
#include "viewer/csv_export.h"
#include "viewer/folder_look.h"
#include "viewer/follow.h"
#include "viewer/html_report.h"
#include "viewer/json_export.h"
#include "viewer/metrics_export.h"
#include "viewer/replay.h"
#include "viewer/run_report.h"
#include "viewer/svg_export.h"

namespace {
// Differences shown per file; the rest are counted, as one damage often repeats.
constexpr uint64_t shown_per_file = 20;

class PrintingSink final : public DifferenceSink {
 public:
  explicit PrintingSink(std::FILE* out) : out_(out) {}
  void difference(const Difference& d) override {
    if (++per_file_[d.file] > shown_per_file) return;
    std::fprintf(out_, "%s:%s: %s\n", d.file.c_str(), d.place.c_str(), d.text.c_str());
  }
  void print_hidden() const {
    for (const auto& [file, count] : per_file_)
      if (count > shown_per_file)
        std::fprintf(
            out_, "%s: %s not shown\n", file.c_str(),
            count_text(count - shown_per_file, "more difference", "more differences").c_str());
  }

 private:
  std::FILE* out_;
  std::map<std::string, uint64_t> per_file_;
};

bool has_terminal() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Thrown when standard error is a run file, where not even the refusal may go.
struct StandardErrorIsRunFile {};

// Throws when `name`, the run file found behind an output, is one; `what` names the
// output.
void refuse_run_file(std::string_view name, const std::string& what) {
  if (!name.empty())
    throw RunError(what + " is the run's own " + std::string(name) +
                   "; the viewer never writes a run's files");
}

struct Output {
  std::FILE* file = nullptr;
  bool owned = false;
  // `runs`: every run the output must not be a file of.
  Output(std::span<const RunDirectory* const> runs, const std::string& name, std::FILE* standard) {
    if (name == "-") {
      file = standard;
      return;
    }
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) throw RunError(name + ": " + std::strerror(errno));
    try {
      for (const RunDirectory* run : runs) refuse_run_file(run->file_behind(fd), name + ":");
    } catch (...) {
      ::close(fd);
      throw;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
      const int error = errno;
      ::close(fd);
      throw RunError(name + ": " + std::strerror(error));
    }
    file = ::fdopen(fd, "w");
    if (file == nullptr) {
      ::close(fd);
      throw RunError(name + ": " + std::strerror(errno));
    }
    owned = true;
  }
  Output(const Output&) = delete;  // one owner closes the file, once
  Output& operator=(const Output&) = delete;
  ~Output() {
    if (owned) std::fclose(file);
  }
  void finish(const std::string& name) {
    const bool ok = std::fflush(file) == 0 && !std::ferror(file);
    if (owned) {
      const bool closed = std::fclose(file) == 0;
      owned = false;
      if (!closed || !ok) throw RunError(name + ": write failed");
    } else if (!ok) {
      throw RunError("standard output: write failed");
    }
  }
};

int print_check(const CheckResult& r, PrintingSink& sink, std::FILE* out) {
  sink.print_hidden();
  std::fprintf(out, "%s\n", check_verdict(r).c_str());
  if (r.end != RunEnd::Complete) std::fprintf(out, "%s\n", run_end_text(r).c_str());
  return r.consistent() ? 0 : inconsistent_status;
}

// A replay or an export of a live run shows the passes it holds whole; the note says so
// where the picture or the rows cannot.
void note_in_progress(const RunLook& look, std::FILE* err) {
  if (!look.live || look.result.end != RunEnd::InProgress) return;
  std::fprintf(err, "timeprobe-view: %s: %s: the passes done so far only\n",
               printable_text(look.run->path()).c_str(), run_end_text(look.result).c_str());
}

// A start caught emptying an old run's folder: nothing to show, and no fault of the folder.
struct StartingRun {
  std::string note;
  RunLook look;  // what the look found: no run yet
};

// A mode that shows the run looks at it once and needs its passes readable.
RunLook look_to_show_in(const std::string& folder, PassClockSink* clocks = nullptr) {
  RunLook look = look_at_run(folder, nullptr, clocks);
  if (!look.run) {
    const std::string note = folder + ": " + run_end_text(look.result) + ": nothing to show yet";
    if (look.result.end == RunEnd::Starting) throw StartingRun{note, std::move(look)};
    throw RunError(note);
  }
  return look;
}

void say_starting(const StartingRun& s, std::FILE* err) {
  std::fprintf(err, "timeprobe-view: %s\n", printable_text(s.note).c_str());
}

RunLook look_to_show(const ViewOptions& o, PassClockSink* clocks = nullptr) {
  return look_to_show_in(o.directory, clocks);
}

int check_mode(const ViewOptions& o, std::FILE* out, std::FILE*) {
  PrintingSink sink(out);
  const RunLook look = look_at_run(o.directory, &sink);
  return print_check(look.result, sink, out);
}

// The folders of a mode that takes several, in the order given.
std::vector<std::string> folders_of(const ViewOptions& o) {
  std::vector<std::string> folders{o.directory};
  folders.insert(folders.end(), o.more_directories.begin(), o.more_directories.end());
  return folders;
}

int report_run_error(const RunError& e, std::FILE* err) {
  // The message quotes paths and file texts: escaped as a whole, once, here.
  std::fprintf(err, "timeprobe-view: %s\n", printable_text(e.what()).c_str());
  return unreadable_status;
}

int status_of(const CheckResult& r) { return r.consistent() ? 0 : inconsistent_status; }

// Each folder looked at once. One that cannot be read (or, with `whole`, holds no pass
// yet) has its message on `err` and is left out; `worst` is the worst status so far. A
// folder a start is emptying is said on `err` and left out too, unless `keep_starting`.
std::vector<FolderLook> look_at_folders(const ViewOptions& o, bool whole, std::FILE* err,
                                        int& worst, bool keep_starting = false) {
  std::vector<FolderLook> looks;
  for (const std::string& folder : folders_of(o)) {
    try {
      RunLook look = whole ? look_to_show_in(folder) : look_at_run(folder, nullptr);
      worst = std::max(worst, status_of(look.result));
      looks.push_back({folder, std::move(look)});
    } catch (const RunError& e) {
      worst = std::max(worst, report_run_error(e, err));
    } catch (StartingRun& s) {
      if (keep_starting)
        looks.push_back({folder, std::move(s.look)});
      else
        say_starting(s, err);
    }
  }
  return looks;
}

int summary_mode(const ViewOptions& o, std::FILE* out, std::FILE* err) {
  int worst = 0;
  bool first = true;
  for (const std::string& folder : folders_of(o)) {
    try {
      CheckedTiming checked;
      const RunLook look = look_at_run(folder, nullptr, &checked);
      const CheckResult r = shown_result(look);
      const PassTiming timing = look.run ? checked.take(*look.run, r) : PassTiming{};
      if (!first) std::fputc('\n', out);
      first = false;
      for (const std::string& line : summary_lines(r, timing, folder))
        std::fprintf(out, "%s\n", line.c_str());
      worst = std::max(worst, status_of(r));
    } catch (const RunError& e) {
      worst = std::max(worst, report_run_error(e, err));
    }
  }
  return worst;
}

int json_mode(const ViewOptions& o, std::FILE* out, std::FILE* err) {
  int worst = 0;
  std::vector<FolderLook> looks = look_at_folders(o, true, err, worst, true);
  if (looks.empty()) return worst;
  // The document tells the whole check, and of a run whose files disagree the passes
  // before the first difference, as every view shows them.
  for (FolderLook& f : looks) f.look.result = shown_result(f.look);
  std::vector<const RunDirectory*> runs;
  runs.reserve(looks.size());
  for (const FolderLook& f : looks)
    if (f.look.run) runs.push_back(&*f.look.run);
  Output file(runs, o.output, out);
  if (o.more_directories.empty())
    write_run_json(file.file, looks.front());
  else
    write_runs_json(file.file, looks);
  file.finish(o.output);
  return worst;
}

int metrics_mode(const ViewOptions& o, std::FILE* out, std::FILE* err) {
  int worst = 0;
  std::vector<RunMetrics> metrics;
  for (const FolderLook& f : look_at_folders(o, false, err, worst))
    metrics.push_back(run_metrics(f.folder, f.look));
  if (metrics.empty()) return worst;
  write_metrics_file(o.output, metrics_text(metrics), folders_of(o), out);
  return worst;
}

// What a replay or an export shows of the run: of one whose files disagree the passes
// before the first difference, said on `err`; `status` is the status to end with.
CheckResult shown_and_said(const RunLook& look, int& status, std::FILE* err) {
  CheckResult r = shown_result(look);
  status = status_of(r);
  if (!r.consistent()) report_salvage(r, look.run->path(), err);
  note_in_progress(look, err);
  return r;
}

int replay_mode(const ViewOptions& o, std::FILE*, std::FILE* err) {
  const RunLook look = look_to_show(o);
  int status = 0;
  const CheckResult r = shown_and_said(look, status, err);
  const int replayed = replay_run(*look.run, r, o.speed, o.look);
  return replayed == 0 ? status : replayed;
}

// An export of what the run shows into options.output by `write`; `clocks` is given to
// the look.
template <class Write>
int export_run(const ViewOptions& o, std::FILE* out, std::FILE* err, Write&& write,
               PassClockSink* clocks = nullptr) {
  const RunLook look = look_to_show(o, clocks);
  const RunDirectory& run = *look.run;
  int status = 0;
  const CheckResult r = shown_and_said(look, status, err);
  const RunDirectory* const runs[] = {&run};
  Output file(runs, o.output, out);
  write(run, r, file.file);
  file.finish(o.output);
  return status;
}

void write_text(const std::string& text, std::FILE* file) {
  std::fwrite(text.data(), 1, text.size(), file);
}

int csv_mode(const ViewOptions& o, std::FILE* out, std::FILE* err) {
  return export_run(o, out, err, write_csv);
}

int svg_mode(const ViewOptions& o, std::FILE* out, std::FILE* err) {
  return export_run(o, out, err, [](const RunDirectory&, const CheckResult& r, std::FILE* file) {
    write_text(screen_svg(r.screen), file);
  });
}

// The runs side by side, each as its own report shows it.
int compare_runs(const ViewOptions& o, std::FILE* out, std::FILE* err) {
  int worst = 0;
  const std::vector<FolderLook> looks = look_at_folders(o, true, err, worst);
  std::vector<ComparedRun> runs;
  std::vector<const RunDirectory*> folders;
  for (const FolderLook& f : looks) {
    int status = 0;
    CheckResult r = shown_and_said(f.look, status, err);
    const uint32_t drawn = r.drawn_passes;
    runs.push_back({f.folder, std::move(r), time_passes(*f.look.run, drawn)});
    folders.push_back(&*f.look.run);
  }
  if (runs.empty()) return worst;
  Output file(folders, o.output, out);
  write_text(comparison_report(runs), file.file);
  file.finish(o.output);
  return worst;
}

int report_mode(const ViewOptions& o, std::FILE* out, std::FILE* err) {
  if (!o.more_directories.empty()) return compare_runs(o, out, err);
  CheckedTiming timing;
  return export_run(
      o, out, err,
      [&timing](const RunDirectory& run, const CheckResult& r, std::FILE* file) {
        write_text(html_report(r, timing.take(run, r), run.path()), file);
      },
      &timing);
}

int follow_mode(const ViewOptions& o, std::FILE* out, std::FILE* err) {
  return follow_run(o.directory, o.look, o.output, out, err);
}

// clang-format off
constexpr ViewModeRow mode_rows[] = {
    {ViewMode::Replay, "", false, "", replay_mode, true, false, false},
    {ViewMode::Check, "check", false,
     "cross-check the files; print \"ok: ...\" or each difference", check_mode,
     false, false, false},
    {ViewMode::Summary, "summary", false, "print the summary as plain text", summary_mode,
     false, true, false},
    {ViewMode::Csv, "csv", true,
     "write one row per mark as CSV (FILE - is standard output)", csv_mode,
     false, false, false},
    {ViewMode::Svg, "svg", true,
     "write the final screen as an SVG image (FILE - likewise)", svg_mode,
     false, false, false},
    {ViewMode::Report, "report", true,
     "write a page of charts and tables as HTML (FILE - likewise);\n"
     "of several DIRs, one page that compares them", report_mode,
     false, true, false},
    {ViewMode::Json, "json", true,
     "write the run as one JSON document (FILE - likewise)", json_mode,
     false, true, false},
    {ViewMode::Metrics, "metrics", true,
     "write the run's metrics for Prometheus, whole or not at all\n"
     "(FILE - likewise)", metrics_mode,
     false, true, true},
    {ViewMode::Follow, "follow", false,
     "watch a run timeprobe is still making, pass by pass as it is\n"
     "written; without a terminal, print one line per pass; with\n"
     "--metrics FILE, rewrite FILE after every pass", follow_mode,
     false, false, false},
};
// clang-format on

constexpr bool rows_in_mode_order() {
  for (std::size_t i = 0; i < std::size(mode_rows); ++i)
    if (static_cast<std::size_t>(mode_rows[i].mode) != i) return false;
  return true;
}
static_assert(rows_in_mode_order(), "view_mode_row() finds a mode's row at its value");

// A terminal that cannot place its cursor cannot show a replay.
bool terminal_can_draw(const ViewOptions& o) { return has_terminal() && o.look.addressable; }

int run_mode(const ViewOptions& o, std::FILE* out, std::FILE* err) {
  // Before anything is read, so that not even a difference the check prints lands in
  // the run; by path, since a live run in its dialogue has no whole RunDirectory yet.
  for (const std::string& folder : folders_of(o)) {
    if (!run_file_behind(folder, fileno(err)).empty()) throw StandardErrorIsRunFile{};
    refuse_run_file(run_file_behind(folder, fileno(out)), "standard output");
  }
  const ViewModeRow* row = &view_mode_row(o.mode);
  if (row->needs_terminal && !terminal_can_draw(o)) row = &view_mode_row(ViewMode::Summary);
  return row->run(o, out, err);
}

}  // namespace

std::span<const ViewModeRow> view_modes() { return mode_rows; }

const ViewModeRow& view_mode_row(ViewMode mode) {
  return mode_rows[static_cast<std::size_t>(mode)];
}

int report_salvage(const CheckResult& r, const std::string& path, std::FILE* err) {
  const Difference& d = *r.first_difference;
  const std::string shown = printable_text(path);
  std::fprintf(err,
               "timeprobe-view: %s: the run's files disagree (%s; the first: %s:%s: %s); %s; "
               "'timeprobe-view --check %s' lists them\n",
               shown.c_str(), check_verdict(r).c_str(), d.file.c_str(), d.place.c_str(),
               d.text.c_str(), salvage_text(r).c_str(), shown.c_str());
  return inconsistent_status;
}

// A run file behind standard error is told apart from the rest: the refusal is then
// written nowhere, as writing it would change the run.
int run_view(const ViewOptions& options, std::FILE* out, std::FILE* err) {
  try {
    const int status = run_mode(options, out, err);
    if (std::fflush(out) != 0) throw RunError("standard output: write failed");
    return status;
  } catch (const StandardErrorIsRunFile&) {
    return unreadable_status;
  } catch (const StartingRun& s) {
    say_starting(s, err);
    return 0;
  } catch (const RunError& e) {
    return report_run_error(e, err);
  }
}
