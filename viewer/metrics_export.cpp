/*
 * Turns looks at run folders into metrics text and delivers that text. run_metrics reduces one
 * look to a plain RunMetrics, metrics_text prints a list of those family by family, and
 * write_metrics_file sends the finished string to a stream or a file. The steps share no changing
 * state, only the values handed from one to the next and the constant family table. Failures in
 * writing the file are thrown as RunError.
 */
#include "viewer/metrics_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "run_format/model/output_files.h"
#include "run_format/run_error.h"
#include "run_format/run_files.h"
#include "viewer/export_gaps.h"
#include "viewer/file_times.h"
#include "viewer/run_report.h"

namespace {

struct Family {
  const char* name;
  const char* type;
  const char* help;
};

// clang-format off
constexpr Family passes_planned{"timeprobe_passes_planned", "gauge", "Passes the run's parameters plan."};
constexpr Family passes_done{"timeprobe_passes_done", "gauge", "Passes the run has written whole."};
constexpr Family run_live{"timeprobe_run_live", "gauge", "1 while timeprobe runs in the folder, else 0."};
constexpr Family run_complete{"timeprobe_run_complete", "gauge", "1 when every planned pass is written, else 0."};
constexpr Family run_consistent{"timeprobe_run_consistent", "gauge", "1 when the run's files agree with each other and with the rebuilt run, else 0."};
constexpr Family irregular{"timeprobe_irregular_gaps", "gauge", "Gaps between passes outside the regular bounds: a clock set, or a stop and a resume."};
constexpr Family marks{"timeprobe_marks", "gauge", "Marks the run drew, by class."};
constexpr Family last_hundredths{"timeprobe_last_pass_hundredths", "gauge", "The hundredths of the last pass's clock reading."};
constexpr Family last_timestamp{"timeprobe_last_pass_timestamp_seconds", "gauge", "When the last pass was written: the modification time of bcounter.lst, in seconds since the epoch."};
constexpr Family gap_histogram{"timeprobe_pass_gap_seconds", "histogram", "Regular gaps between consecutive passes' clock readings, in seconds."};
// clang-format on

// A label value as the text format asks: backslash, quotation mark and line feed escaped.
std::string label_value(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '"')
      out += "\\\"";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// Whole-number arithmetic keeps every millisecond: 18370 gives 18.370. The sign is printed on its
// own because the seconds part of -500 is 0 and would lose it; the result is -0.500.
std::string milliseconds_as_seconds(int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%lld.%03lld", ms < 0 ? "-" : "",
                static_cast<long long>((ms < 0 ? -ms : ms) / 1000),
                static_cast<long long>((ms < 0 ? -ms : ms) % 1000));
  return text;
}

// One sample: NAME{LABELS} VALUE.
void sample(std::string& out, std::string_view name, std::string_view labels,
            std::string_view value) {
  out.append(name).append("{").append(labels).append("} ").append(value).append("\n");
}

std::string run_label(const RunMetrics& m) { return "run=\"" + label_value(m.run) + "\""; }

void head(std::string& out, const Family& f) {
  out +=
      std::string("# HELP ") + f.name + " " + f.help + "\n# TYPE " + f.name + " " + f.type + "\n";
}

// One sample per run of a family with one value a run (none where `value` gives none).
template <class Value>
void gauge(std::string& out, const Family& f, std::span<const RunMetrics> runs, Value&& value) {
  // The head is written even when no run gives a value, so the family is still declared, with no
  // samples under it.
  head(out, f);
  for (const RunMetrics& m : runs)
    if (const std::optional<std::string> v = value(m)) sample(out, f.name, run_label(m), *v);
}

template <class Number>
std::optional<std::string> number(Number n) {
  return std::to_string(n);
}

// A class with no marks still gets its sample, with the value 0, so every run shows the same set
// of series.
void marks_family(std::string& out, std::span<const RunMetrics> runs) {
  head(out, marks);
  for (const RunMetrics& m : runs)
    for (std::size_t c = 0; c < class_count; ++c)
      sample(out, marks.name,
             run_label(m) + ",class=\"" + class_key(static_cast<EventClass>(c)) + "\"",
             std::to_string(m.marks[c]));
}

// The bucket counts in gaps_within are already cumulative, as the format wants, so they are
// printed without summing. The +Inf bucket must equal the _count sample, and both come from
// gap_count.
void histogram_family(std::string& out, std::span<const RunMetrics> runs) {
  head(out, gap_histogram);
  const std::string name = gap_histogram.name;
  const std::string bucket = name + "_bucket";
  for (const RunMetrics& m : runs) {
    const std::string run = run_label(m);
    for (std::size_t b = 0; b < gap_bounds.size(); ++b)
      sample(out, bucket, run + ",le=\"" + gap_bounds[b].label + "\"",
             std::to_string(m.gaps_within[b]));
    sample(out, bucket, run + ",le=\"+Inf\"", std::to_string(m.gap_count));
    sample(out, name + "_sum", run, milliseconds_as_seconds(m.gap_sum_ms));
    sample(out, name + "_count", run, std::to_string(m.gap_count));
  }
}

std::string absolute_folder(const std::string& folder) {
  // Normalising keeps a trailing slash, so "a" and "a/" would give two labels for one run without
  // the loop below. The root folder keeps its single slash.
  std::string path = std::filesystem::absolute(folder).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The run file `file` names now, if any: renaming over it would replace it.
void refuse_run_file_target(const std::string& file, std::span<const std::string> folders) {
  // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO, and O_NOCTTY
  // keeps a terminal device from becoming the controlling one.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;  // no such file, or a link, which the rename replaces
  for (const std::string& folder : folders) {
    // The check gets the open descriptor rather than the path, so it does not depend on how the
    // user spelt the file's name.
    const std::string_view name = run_file_behind(folder, fd);
    if (!name.empty()) {
      ::close(fd);
      throw RunError(file + ": is the run's own " + std::string(name) +
                     "; the viewer never writes a run's files");
    }
  }
  ::close(fd);
}

// A write may take only part of the text, so each round goes on from `done`; a call interrupted by
// a signal is tried again. Empty text makes no call.
void write_all(int fd, const std::string& text, const std::string& what) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw RunError(what + ": " + std::strerror(errno));
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

// Without a run the early return leaves the counts at 0 and the optional values empty. Otherwise
// the totals come from the check's result and the gaps from the pass timing.
RunMetrics run_metrics(const std::string& folder, const RunLook& look) {
  RunMetrics m;
  m.run = absolute_folder(folder);
  m.live = look.live;
  if (!look.run) return m;
  const CheckResult r = shown_result(look);
  m.planned = r.planned;
  m.done = r.complete_passes;
  m.complete = r.end == RunEnd::Complete;
  m.consistent = r.consistent();
  m.marks = r.marks;
  if (r.last_time) m.last_hundredths = r.last_time->hundredths;
  // The time comes in hundredths of a second and is cut to whole seconds: 12345 becomes 123. When
  // it cannot be had, the field stays empty.
  if (const auto at = modified_hundredths(look.run->path(), output_files[counter_log_file]))
    m.last_write_seconds = *at / 100;
  // The timing covers drawn_passes, while `done` reports complete_passes, so the gap count need
  // not follow from `done`.
  const PassTiming timing = time_passes(*look.run, r.drawn_passes);
  m.irregular_gaps = export_gaps(timing).irregular.size();
  for_each_regular_gap(timing, [&m](int64_t gap_ms) {
    // A gap is counted in every bucket whose bound it does not exceed: 18405 ms misses 18400 but
    // adds to 18410 and the six bounds above it. One over 78384 ms adds only to the count and the
    // sum, and so shows up in +Inf alone.
    for (std::size_t b = 0; b < gap_bounds.size(); ++b)
      if (gap_ms <= gap_bounds[b].ms) ++m.gaps_within[b];
    ++m.gap_count;
    m.gap_sum_ms += gap_ms;
  });
  return m;
}

// The families are the outer order and the runs the inner one, because the text format wants all
// the samples of a family in one group under its head.
std::string metrics_text(std::span<const RunMetrics> runs) {
  std::string out;
  gauge(out, passes_planned, runs, [](const RunMetrics& m) { return number(m.planned); });
  gauge(out, passes_done, runs, [](const RunMetrics& m) { return number(m.done); });
  gauge(out, run_live, runs, [](const RunMetrics& m) { return number(int{m.live}); });
  gauge(out, run_complete, runs, [](const RunMetrics& m) { return number(int{m.complete}); });
  gauge(out, run_consistent, runs, [](const RunMetrics& m) { return number(int{m.consistent}); });
  gauge(out, irregular, runs, [](const RunMetrics& m) { return number(m.irregular_gaps); });
  marks_family(out, runs);
  gauge(out, last_hundredths, runs, [](const RunMetrics& m) -> std::optional<std::string> {
    // A missing reading gives no sample, since 0 is itself a possible value of the hundredths.
    if (!m.last_hundredths) return std::nullopt;
    return number(*m.last_hundredths);
  });
  gauge(out, last_timestamp, runs, [](const RunMetrics& m) -> std::optional<std::string> {
    if (!m.last_write_seconds) return std::nullopt;
    return number(*m.last_write_seconds);
  });
  histogram_family(out, runs);
  return out;
}

void write_metrics_file(const std::string& file, const std::string& text,
                        std::span<const std::string> folders, std::FILE* standard) {
  if (file == "-") {
    std::fwrite(text.data(), 1, text.size(), standard);
    return;
  }
  refuse_run_file_target(file, folders);
  const std::filesystem::path target(file);
  // A bare name such as "out.prom" has no parent path, so the temporary file goes into the current
  // folder. Sharing the target's folder keeps the rename within one directory.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
  // mkostemp replaces the six X's in this string, so it must be writable, and afterwards it holds
  // the real name for the unlink and the rename.
  std::string temporary = (folder / ".timeprobe-metrics-XXXXXX").string();
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) throw RunError(file + ": " + std::strerror(errno));
  try {
    // Readable by a collector running as another user, as a file made with umask 022.
    if (::fchmod(fd, 0644) != 0) throw RunError(file + ": " + std::strerror(errno));
    write_all(fd, text, file);
    const int closed = ::close(fd);
    // Cleared before the result is tested, so that the handler does not close the descriptor a
    // second time when close itself failed.
    fd = -1;
    if (closed != 0) throw RunError(file + ": " + std::strerror(errno));
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  if (::rename(temporary.c_str(), file.c_str()) != 0) {
    // Saved first, because the unlink may change errno before the message is built.
    const int error = errno;
    ::unlink(temporary.c_str());
    throw RunError(file + ": " + std::strerror(error));
  }
}
