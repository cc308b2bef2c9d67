// The lengths are the run's model replayed: for each pass, its marks drawn on a screen as
// the run drew them give the records' cursor fields, and the formatters and byte tables
// give every text and byte the pass appended. The check of the folder bounded to those
// lengths then proves that the files hold exactly that much of the run; what lies beyond
// is the cut pass's beginning and goes. Usually the check itself replays the model as it
// goes, and one reading gives both (check_cut_run); only a folder it cannot vouch for so
// is read twice, the lengths first and then the bounded check, whose first difference
// the refusal then names.
#include "timeprobe/resume_point.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "run_format/model/count_text.h"
#include "run_format/model/counter_log_text.h"
#include "run_format/model/event_record.h"
#include "run_format/model/low_memory.h"
#include "run_format/model/sample_bytes.h"
#include "run_format/pass_clocks.h"
#include "run_format/pass_rebuild.h"
#include "run_format/run_check.h"
#include "run_format/run_error.h"
#include "run_format/run_files.h"
#include "run_format/run_texts.h"

namespace {

using Lengths = std::array<uint64_t, output_files.size()>;

ResumeSearch refuse(RunFinding finding, std::string reason, RunParameters parameters = {}) {
  return {std::nullopt, std::move(reason), finding, parameters};
}

std::string difference_text(const Difference& d) { return d.file + ":" + d.place + ": " + d.text; }

void add_pass(Lengths& lengths, const RebuiltPass& pass, StringSink& text) {
  for (std::size_t m = 0; m < pass.mark_count; ++m) {
    const RebuiltMark& mark = pass.marks[m];
    text.clear();
    format_event_record(event_record_values(pass.clock, pass.counter, mark.after.x, mark.after.y),
                        text);
    lengths[event_class_info(mark.event_class).list_file] += text.view().size();
  }
  for (std::size_t f = 0; f < data_file_count; ++f)
    lengths[first_data_file + f] += sample_bytes(f, pass.clock).count;
  for (std::string_view run : low_memory_runs(pass.clock)) lengths[low_memory_file] += run.size();
  text.clear();
  format_counter_log(pass.counter, pass.clock, text);
  lengths[counter_log_file] += text.view().size();
}

// The passes whose log block is whole in "bcounter.lst", the file every pass writes
// last, and every file's length at the end of the last of them.
uint32_t complete_passes(const RunDirectory& run, Lengths& lengths) {
  const RunParameters& p = run.log().parameters;
  const uint64_t log_size = run.open(counter_log_file)->size();
  ScreenModel screen;
  draw_exploration_line(screen);
  PassClocks clocks(run);
  StringSink text;
  lengths.fill(0);
  uint32_t done = 0;
  for (ClockSample clock; done < planned_passes(p) && clocks.next(clock); ++done) {
    Lengths after = lengths;
    add_pass(after, draw_pass(screen, p, counter_of(p, done), clock), text);
    if (after[counter_log_file] > log_size) break;
    lengths = after;
  }
  return done;
}

ResumeSearch search(const std::string& directory) {
  RunDirectory run(directory);
  const RunLog& log = run.log();
  if (!log.complete())
    return refuse(RunFinding::DialogueUnfinished, "the dialogue did not finish: " + std::string(input_log_file) + " holds " +
                  std::to_string(log.lines) + " of the four numbers");
  ResumePoint point;
  point.parameters = log.parameters;
  if (std::optional<CutRun> cut = check_cut_run(run)) {
    point.complete = cut->complete;
    point.lengths = cut->lengths;
    point.screen = cut->screen;
  } else {
    point.complete = complete_passes(run, point.lengths);
    run.limit_to(point.lengths);
    CheckResult kept = check_run(run, nullptr);
    if (!kept.consistent())
      return refuse(RunFinding::Disagree,
                    "the run's files disagree before its last complete pass: " +
                        difference_text(*kept.first_difference));
    if (kept.complete_passes != point.complete || kept.drawn_passes != point.complete)
      return refuse(RunFinding::Disagree,
                    "the run's files disagree: they hold " +
                        count_text(kept.complete_passes, "complete pass", "complete passes") +
                        ", its progress log " + std::to_string(point.complete));
    point.screen = kept.screen;
  }
  const uint32_t planned = planned_passes(log.parameters);
  if (point.complete == planned)
    return refuse(RunFinding::Complete,
                  "the run is complete: " + count_text(point.complete, "pass", "passes") + " of " +
                      std::to_string(planned) + "; nothing to resume",
                  log.parameters);
  return {point, {}, RunFinding::CutShort, log.parameters};
}

// What keeps a resume from cutting and appending to a file as the run's own: a link in
// its place, anything but a regular file, another name for the same file (a copy made
// with `cp -al` shares it: cutting here would cut the copy), or fewer bytes than the
// complete passes need. Empty when the file is fit.
std::string unfit_file(const std::string& path, const struct stat& st, uint64_t length) {
  if (S_ISLNK(st.st_mode)) return path + ": a symbolic link in the run file's place";
  if (!S_ISREG(st.st_mode)) return path + ": not a regular file";
  if (st.st_nlink != 1)
    return path + ": " + count_text(st.st_nlink, "hard link", "hard links") +
           " to it; a resume would change the file under its other names too";
  if (static_cast<uint64_t>(st.st_size) < length)
    return path + ": " + count_text(static_cast<uint64_t>(st.st_size), "byte", "bytes") +
           ", fewer than the " + std::to_string(length) + " of its complete passes";
  return {};
}

// Every file is looked at before the first is cut, so that a refusal changes nothing.
std::string check_files_before_cut(const std::string& directory, const ResumePoint& point) {
  for (std::size_t f = 0; f < output_files.size(); ++f) {
    const std::string path = run_file_path(directory, output_files[f]);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
    std::string failure = unfit_file(path, st, point.lengths[f]);
    if (!failure.empty()) return failure;
  }
  return {};
}

// O_NOFOLLOW: a run file is never reached through a link, here as anywhere in the run.
// The file is judged again on its own descriptor, for one swapped since the first look.
std::string cut_file(const std::string& path, uint64_t length) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return path + ": " + std::strerror(errno);
  struct stat st {};
  std::string failure;
  if (::fstat(fd, &st) != 0)
    failure = path + ": " + std::strerror(errno);
  else if (failure = unfit_file(path, st, length); !failure.empty()) {
  } else if (static_cast<uint64_t>(st.st_size) > length &&
           ::ftruncate(fd, static_cast<off_t>(length)) != 0)
    failure = path + ": cannot cut it back to " + count_text(length, "byte", "bytes") + ": " +
              std::strerror(errno);
  ::close(fd);
  return failure;
}

}  // namespace

ResumeSearch find_resume_point(const std::string& directory) {
  try {
    return search(directory);
  } catch (const RunError& e) {
    return refuse(RunFinding::Unreadable, std::string("no run to resume here: ") + e.what());
  }
}

std::string cut_back_run(const std::string& directory, const ResumePoint& point) {
  for (std::size_t f = 0; f < output_files.size(); ++f) {
    std::string failure = cut_file(run_file_path(directory, output_files[f]), point.lengths[f]);
    if (!failure.empty()) return failure;
  }
  return {};
}

ResumeSearch cut_back_to_point(const std::string& directory, ResumeSearch found) {
  if (!found.point) return found;
  std::string failure = check_files_before_cut(directory, *found.point);
  if (!failure.empty())
    return refuse(RunFinding::Unreadable, "cannot resume this run's files: " + failure);
  failure = cut_back_run(directory, *found.point);
  if (!failure.empty())
    return refuse(RunFinding::Unreadable,
                  "cannot cut the run back to its last complete pass: " + failure);
  return found;
}

ResumeSearch prepare_resume(const std::string& directory) {
  return cut_back_to_point(directory, find_resume_point(directory));
}
