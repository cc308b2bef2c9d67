// /proc/locks prints a lock's file as "MAJOR:MINOR:INODE", the device numbers in hex (at
// least two digits) and the inode in decimal, after the holder's pid. A lock someone
// waits for is listed under its holder's line with "->" and is held by nobody.
#include "run_format/live_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "run_format/model/input_log_text.h"
#include "run_format/model/output_files.h"
#include "run_format/run_error.h"
#include "run_format/run_texts.h"

namespace {

constexpr const char* proc_locks_path = "/proc/locks";
// How long a start is given to make its files before a live run that does not agree is
// called starting.
constexpr auto starting_recheck = std::chrono::milliseconds(100);

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    // The last word of a line has no blank after it, so the npos of that search is brought down to
    // the line's size.
    const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
    out.push_back(line.substr(start, end - start));
    at = end;
  }
  return out;
}

template <class T>
bool parse_whole(std::string_view text, T& value, int base) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // from_chars stops at the first character that is no digit of the base and still succeeds, so
  // "12x" is turned down only because end falls short of the text's end.
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::optional<FolderId> parse_file_id(std::string_view text) {
  const std::size_t first = text.find(':');
  // Without a first colon this search starts at 0 merely to stay defined; the next line rejects
  // the text anyway.
  const std::size_t second = text.find(':', first == std::string_view::npos ? 0 : first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return std::nullopt;
  FolderId id;
  if (!parse_whole(text.substr(0, first), id.major, 16) ||
      !parse_whole(text.substr(first + 1, second - first - 1), id.minor, 16) ||
      !parse_whole(text.substr(second + 1), id.inode, 10))
    return std::nullopt;
  return id;
}

// "N: FLOCK ADVISORY WRITE PID MAJ:MIN:INODE START END"
std::optional<pid_t> writer_of_line(std::string_view line, const FolderId& folder) {
  const std::vector<std::string_view> w = words(line);
  // A waiter's line has "->" as its second word, which moves FLOCK to the third, so this test
  // drops it along with short lines and other lock kinds.
  if (w.size() < 6 || w[1] != "FLOCK" || w[3] != "WRITE") return std::nullopt;
  if (parse_file_id(w[5]) != folder) return std::nullopt;
  pid_t pid = 0;
  // A pid that is negative or no number still leaves a held lock, so it becomes 0 rather than
  // nothing, which would read as not held.
  if (!parse_whole(w[4], pid, 10) || pid < 0) pid = 0;
  return pid;
}

bool input_log_missing(const std::string& path) {
  struct stat st {};
  // Only ENOENT counts as missing; after another failure of stat the caller goes on to open the
  // run.
  return ::stat(run_file_path(path, input_log_file).c_str(), &st) != 0 && errno == ENOENT;
}

}  // namespace

std::optional<FolderId> folder_id(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return FolderId{major(st.st_dev), minor(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::optional<pid_t> flock_writer(std::string_view proc_locks, const FolderId& folder) {
  while (!proc_locks.empty()) {
    const std::size_t end = std::min(proc_locks.find('\n'), proc_locks.size());
    if (const std::optional<pid_t> pid = writer_of_line(proc_locks.substr(0, end), folder))
      return pid;
    // The last line may lack its newline; end + 1 would then pass the end of the text, which
    // remove_prefix does not allow.
    proc_locks.remove_prefix(std::min(end + 1, proc_locks.size()));
  }
  return std::nullopt;
}

std::optional<bool> folder_lock_held(int folder) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  // The zeroed probe matters: l_start and l_len of 0 cover the whole file, and the OFD commands
  // demand an l_pid of 0. The kernel sets l_type to F_UNLCK when nothing conflicts.
  if (folder < 0 || ::fcntl(folder, F_OFD_GETLK, &probe) != 0) return std::nullopt;
  return probe.l_type != F_UNLCK;
}

std::optional<pid_t> run_lock_holder(int folder, const std::string& path) {
  const std::optional<bool> held = folder_lock_held(folder);
  // Only a definite "not held" ends here; with no answer the search of the lock table decides.
  if (held && !*held) return std::nullopt;
  std::optional<pid_t> holder;
  if (const std::optional<FolderId> id = folder_id(path)) {
    std::ifstream in(proc_locks_path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    holder = flock_writer(text, *id);
  }
  if (held) return holder.value_or(0);
  return holder;
}

std::optional<pid_t> run_lock_holder(const std::string& path) {
  // A failed open gives -1, which folder_lock_held answers with nothing, so the path alone is then
  // used.
  const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC);
  const std::optional<pid_t> holder = run_lock_holder(folder, path);
  if (folder >= 0) ::close(folder);
  return holder;
}

uint32_t logged_passes(const RunDirectory& run) {
  const std::unique_ptr<FileReader> reader = run.open(counter_log_file);
  uint64_t lines = 0;
  Line line;
  // A last line without its LF is still being written and is not counted. The division then drops
  // a partial block: 11 ended lines at four a block give 2 passes.
  while (reader->read_line(line))
    if (line.end == LineEnd::CrLf || line.end == LineEnd::LfOnly) ++lines;
  return static_cast<uint32_t>(lines / counter_log_shape().lines);
}

namespace {

// A look at a live run that does not go through is given as nothing.
std::optional<RunLook> look_at_live_run(const std::string& path, std::optional<pid_t> holder) {
  try {
    // The sink is null because this look may be thrown away, and its differences must not reach
    // the caller.
    RunLook look = look_at_run(path, nullptr, holder);
    if (look.result.consistent()) return look;
  } catch (const RunError&) {
  }
  return std::nullopt;
}

}  // namespace

RunLook look_at_run(const std::string& path, DifferenceSink* sink, PassClockSink* clocks) {
  // The lock is asked for again on each round, so a run that ends during the wait gets the full
  // check with the sink and clocks. A live run gets two looks at most, one wait apart.
  for (int attempt = 0;; ++attempt) {
    const std::optional<pid_t> holder = run_lock_holder(path);
    // A consistent run reports no difference, so the sink misses nothing by this look.
    if (!holder) return look_at_run(path, sink, holder, clocks);
    if (std::optional<RunLook> look = look_at_live_run(path, holder)) return *look;
    if (attempt == 1) {
      RunLook starting{true, *holder, std::nullopt, {}};
      starting.result.end = RunEnd::Starting;
      return starting;
    }
    std::this_thread::sleep_for(starting_recheck);
  }
}

RunLook look_at_run(const std::string& path, DifferenceSink* sink, std::optional<pid_t> holder,
                    PassClockSink* clocks) {
  RunLook look;
  look.live = holder.has_value();
  look.holder = holder.value_or(0);
  // This comes before the folder is opened as a run, so look.run stays empty for a live run still
  // in its dialogue.
  if (look.live && input_log_missing(path)) {
    look.result.end = RunEnd::InProgress;
    return look;
  }
  look.run.emplace(path);
  look.result = look.live ? check_live_run(*look.run, sink, logged_passes(*look.run))
                          : check_run(*look.run, sink, clocks);
  return look;
}

CheckResult shown_result(const RunLook& look) {
  // The test of look.run comes first, since a run in its dialogue or starting has nothing to
  // salvage.
  if (!look.run || look.result.consistent()) return look.result;
  return salvage_run(*look.run, look.result);
}
