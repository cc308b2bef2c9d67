// Every mode but the follow looks at the run once (live_run.h: the lock, then the check,
// one streaming pass over the files, of a live run over the passes it has done): the
// summary and the SVG need nothing more, the CSV and the replay draw the passes once
// more from the clock file. A replay or export shows only a run the check found
// consistent, so that what it shows is what the run did. The output file of an export is
// refused when it is one of the run's own files, so that the viewer never changes a run.
#include "viewer/view_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "timeprobe/model/input_log_text.h"
#include "timeprobe/model/output_files.h"
#include "viewer/csv_export.h"
#include "viewer/follow.h"
#include "viewer/live_run.h"
#include "viewer/replay.h"
#include "viewer/run_check.h"
#include "viewer/run_error.h"
#include "viewer/run_files.h"
#include "viewer/run_report.h"
#include "viewer/svg_export.h"

namespace {

constexpr int inconsistent_status = 1;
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
        std::fprintf(out_, "%s: %llu more differences not shown\n", file.c_str(),
                     static_cast<unsigned long long>(count - shown_per_file));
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

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The export's target must not be one of the run's files.
void refuse_run_file(const RunDirectory& run, const std::string& output) {
  struct stat target {};
  if (output == "-" || ::stat(output.c_str(), &target) != 0) return;
  auto check = [&](std::string_view name) {
    struct stat st {};
    const std::string path = run_file_path(run.path(), name);
    if (::stat(path.c_str(), &st) == 0 && same_file(st, target))
      throw RunError(output + ": is the run's own " + std::string(name) +
                     "; the viewer never writes a run's files");
  };
  for (std::string_view name : output_files) check(name);
  check(input_log_file);
}

struct Output {
  std::FILE* file = nullptr;
  bool owned = false;
  Output(const std::string& name, std::FILE* standard) {
    if (name == "-") {
      file = standard;
      return;
    }
    file = std::fopen(name.c_str(), "w");
    if (file == nullptr) throw RunError(name + ": " + std::strerror(errno));
    owned = true;
  }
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
               look.run->path().c_str(), run_end_text(look.result).c_str());
}

int run_mode(const ViewOptions& o, std::FILE* out, std::FILE* err) {
  ViewMode mode = o.mode;
  if (mode == ViewMode::Replay && !has_terminal()) mode = ViewMode::Summary;
  if (mode == ViewMode::Follow) return follow_run(o.directory, out, err);
  if (mode == ViewMode::Check) {
    PrintingSink sink(out);
    const RunLook look = look_at_run(o.directory, &sink);
    return print_check(look.result, sink, out);
  }
  const RunLook look = look_at_run(o.directory, nullptr);
  const CheckResult& r = look.result;
  if (mode == ViewMode::Summary) {
    for (const std::string& line : summary_lines(r, o.directory))
      std::fprintf(out, "%s\n", line.c_str());
    return r.consistent() ? 0 : inconsistent_status;
  }
  if (!look.run) throw RunError(o.directory + ": " + run_end_text(r) + ": nothing to show yet");
  const RunDirectory& run = *look.run;
  if (!r.consistent()) return refuse_disagreeing(r, run.path(), err);
  note_in_progress(look, err);
  if (mode == ViewMode::Replay) return replay_run(run, r, o.speed);
  refuse_run_file(run, o.output);
  Output file(o.output, out);
  if (mode == ViewMode::Csv) {
    write_csv(run, r, file.file);
  } else {
    const std::string svg = screen_svg(r.screen);
    std::fwrite(svg.data(), 1, svg.size(), file.file);
  }
  file.finish(o.output);
  return 0;
}

}  // namespace

int refuse_disagreeing(const CheckResult& r, const std::string& path, std::FILE* err) {
  const Difference& d = *r.first_difference;
  std::fprintf(err,
               "timeprobe-view: %s: the run's files disagree (%s; the first: %s:%s: %s); "
               "'timeprobe-view --check %s' lists them\n",
               path.c_str(), check_verdict(r).c_str(), d.file.c_str(), d.place.c_str(),
               d.text.c_str(), path.c_str());
  return unreadable_status;
}

int run_view(const ViewOptions& options, std::FILE* out, std::FILE* err) {
  try {
    const int status = run_mode(options, out, err);
    if (std::fflush(out) != 0) throw RunError("standard output: write failed");
    return status;
  } catch (const RunError& e) {
    std::fprintf(err, "timeprobe-view: %s\n", e.what());
    return unreadable_status;
  }
}
