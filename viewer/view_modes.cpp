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
#include "viewer/view_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "console/base/printable_text.h"
#include "run_format/live_run.h"
#include "run_format/model/count_text.h"
#include "run_format/run_check.h"
#include "run_format/run_error.h"
#include "run_format/run_files.h"
#include "viewer/csv_export.h"
#include "viewer/follow.h"
#include "viewer/html_report.h"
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
  Output(const RunDirectory& run, const std::string& name, std::FILE* standard) {
    if (name == "-") {
      file = standard;
      return;
    }
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) throw RunError(name + ": " + std::strerror(errno));
    try {
      refuse_run_file(run.file_behind(fd), name + ":");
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

int run_mode(const ViewOptions& o, std::FILE* out, std::FILE* err) {
  // Before anything is read, so that not even a difference the check prints lands in
  // the run; by path, since a live run in its dialogue has no whole RunDirectory yet.
  if (!run_file_behind(o.directory, fileno(err)).empty()) throw StandardErrorIsRunFile{};
  refuse_run_file(run_file_behind(o.directory, fileno(out)), "standard output");
  ViewMode mode = o.mode;
  // A terminal that cannot place its cursor cannot show a replay: it gets the summary.
  if (mode == ViewMode::Replay &&
      (!has_terminal() || !o.look.addressable))
    mode = ViewMode::Summary;
  if (mode == ViewMode::Follow) return follow_run(o.directory, o.look, out, err);
  if (mode == ViewMode::Check) {
    PrintingSink sink(out);
    const RunLook look = look_at_run(o.directory, &sink);
    return print_check(look.result, sink, out);
  }
  const RunLook look = look_at_run(o.directory, nullptr);
  const CheckResult r = shown_result(look);
  const int status = r.consistent() ? 0 : inconsistent_status;
  if (mode == ViewMode::Summary) {
    const PassTiming timing = look.run ? time_passes(*look.run, r.drawn_passes) : PassTiming{};
    for (const std::string& line : summary_lines(r, timing, o.directory))
      std::fprintf(out, "%s\n", line.c_str());
    return status;
  }
  if (!look.run) {
    // A start caught emptying an old run's folder is no fault of the folder.
    const std::string note = o.directory + ": " + run_end_text(r) + ": nothing to show yet";
    if (r.end != RunEnd::Starting) throw RunError(note);
    std::fprintf(err, "timeprobe-view: %s\n", printable_text(note).c_str());
    return 0;
  }
  const RunDirectory& run = *look.run;
  if (!r.consistent()) report_salvage(r, run.path(), err);
  note_in_progress(look, err);
  if (mode == ViewMode::Replay) {
    const int replayed = replay_run(run, r, o.speed, o.look);
    return replayed == 0 ? status : replayed;
  }
  Output file(run, o.output, out);
  if (mode == ViewMode::Csv) {
    write_csv(run, r, file.file);
  } else if (mode == ViewMode::Report) {
    const std::string page = html_report(r, time_passes(run, r.drawn_passes), run.path());
    std::fwrite(page.data(), 1, page.size(), file.file);
  } else {
    const std::string svg = screen_svg(r.screen);
    std::fwrite(svg.data(), 1, svg.size(), file.file);
  }
  file.finish(o.output);
  return status;
}

}  // namespace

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
  } catch (const RunError& e) {
    // The message quotes paths and file texts: escaped as a whole, once, here.
    std::fprintf(err, "timeprobe-view: %s\n", printable_text(e.what()).c_str());
    return unreadable_status;
  }
}
