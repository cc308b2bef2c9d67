// Opening and vetting the run's files. A file is opened without following it into a
// device or a pipe: O_NONBLOCK keeps a FIFO from blocking the open, and the fstat after
// the open decides on the descriptor actually held. The size ceiling is generous (twice
// the longest record per mark, every low-memory run at its longest), so it only ever
// refuses files no run could have written. A byte file has none: its excess is only
// counted, so a byte file of any size costs no more than the run it holds.
#include "run_format/run_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "run_format/model/count_text.h"
#include "run_format/model/input_log_text.h"
#include "run_format/model/low_memory.h"
#include "run_format/model/output_files.h"
#include "run_format/model/run_values.h"
#include "run_format/model/sample_bytes.h"
#include "run_format/run_error.h"

namespace {

constexpr uint64_t input_log_ceiling = 4096;
// Per pass and file, more than a pass can write: two records of thirteen short lines, a
// log block of four.
constexpr uint64_t text_ceiling_per_pass = 2 * 13 * 80;

struct Opened {
  int fd;
  uint64_t size;
  dev_t device;
  ino_t inode;
};

Opened open_regular(const std::string& dir, std::string_view name) {
  const std::string path = run_file_path(dir, name);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) throw RunError(path + ": missing: not a complete run directory");
    throw RunError(path + ": " + std::strerror(error));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw RunError(path + ": not a regular file");
  }
  return {fd, static_cast<uint64_t>(st.st_size), st.st_dev, st.st_ino};
}

std::optional<uint64_t> ceiling_for(std::size_t index, uint32_t passes) {
  if (index < data_file_count) return std::nullopt;
  return text_ceiling_per_pass * passes;
}

Opened open_vetted(const std::string& dir, std::size_t index, uint32_t passes) {
  const Opened file = open_regular(dir, output_files[index]);
  const std::optional<uint64_t> ceiling = ceiling_for(index, passes);
  if (ceiling && file.size > *ceiling) {
    ::close(file.fd);
    throw RunError(run_file_path(dir, output_files[index]) + ": " +
                   count_text(file.size, "byte", "bytes") + ", more than a run of " +
                   count_text(passes, "pass", "passes") + " writes: not this run's file");
  }
  return file;
}

// A decimal number with an optional sign; `odd` tells whether it is in another form than
// the dialogue writes (no sign but a minus, no leading zero, no "-0").
bool parse_int(std::string_view text, int32_t& value, bool& odd) {
  const bool plus = !text.empty() && text[0] == '+';
  const std::string_view number = text.substr(plus ? 1 : 0);
  if (number.empty() || number[0] == '+') return false;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size()) return false;
  const std::string_view digits = number.substr(number[0] == '-' ? 1 : 0);
  odd = plus || digits.empty() || (digits.size() > 1 && digits[0] == '0') || number == "-0";
  return !digits.empty();
}

// Stores one logged number as the dialogue stored it; false when it is out of its range.
bool store(RunParameters& p, std::size_t field, int32_t v) {
  const bool shift = field >= 2;  // the last two lines are the shift factors
  if (shift ? (v < 0 || v > shift_factor_max) : (v < counter_value_min || v > counter_value_max))
    return false;
  switch (field) {
    case 0: p.first_drawing = static_cast<int16_t>(v); break;
    case 1: p.last_drawing = static_cast<int16_t>(v); break;
    case 2: p.left_shift = static_cast<uint8_t>(v); break;
    default: p.right_shift = static_cast<uint8_t>(v); break;
  }
  return true;
}

RunLog read_input_log(const Opened& file, const std::string& dir) {
  const std::string where = run_file_path(dir, input_log_file);
  if (file.size > input_log_ceiling) {
    ::close(file.fd);
    throw RunError(where + ": " + count_text(file.size, "byte", "bytes") +
                   ": not a run's input log (a run writes four short lines)");
  }
  FileReader reader(file.fd, file.size);
  RunLog log;
  Line line;
  while (reader.read_line(line)) {
    const std::size_t field = log.lines;
    const std::string at = where + ":" + std::to_string(line.number) + ": ";
    if (field >= input_log_captions.size()) throw RunError(at + "more than four lines");
    if (line.end != LineEnd::CrLf)
      throw RunError(at + "the line does not end in CR LF: not a run's input log");
    const std::string_view caption = input_log_captions[field];
    const std::string_view text = line.text;
    int32_t value = 0;
    bool odd = false;
    if (text.substr(0, caption.size()) != caption ||
        !parse_int(text.substr(caption.size()), value, odd) || !store(log.parameters, field, value))
      throw RunError(at + "expected \"" + std::string(caption) + "\" and a number, found \"" +
                     line.text + "\": not a run's input log");
    if (odd) {
      log.odd_form[field] = true;
      log.odd_text[field] = line.text;
    }
    ++log.lines;
  }
  return log;
}

}  // namespace

std::string run_file_path(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

RunDirectory::RunDirectory(std::string path) : path_(std::move(path)) {
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) throw RunError(path_ + ": " + std::strerror(errno));
  if (!S_ISDIR(st.st_mode)) throw RunError(path_ + ": not a directory");
  const Opened input_log = open_regular(path_, input_log_file);
  ids_[output_files.size()] = {input_log.device, input_log.inode};
  log_ = read_input_log(input_log, path_);
  // Every file must be there and plausible before any mode starts its work.
  for (std::size_t i = 0; i < output_files.size(); ++i) {
    const Opened file = open_vetted(path_, i, log_.complete() ? planned() : 0);
    ids_[i] = {file.device, file.inode};
    ::close(file.fd);
  }
}

std::unique_ptr<FileReader> RunDirectory::open(std::size_t index) const {
  const Opened file = open_vetted(path_, index, log_.complete() ? planned() : 0);
  if (limits_)
    return std::make_unique<FileReader>(file.fd, std::min(file.size, (*limits_)[index]), true);
  return std::make_unique<FileReader>(file.fd, file.size);
}

std::string_view run_file_behind(const std::string& dir, int fd) {
  struct stat out {};
  if (fd < 0 || ::fstat(fd, &out) != 0) return {};
  const auto same = [&](std::string_view name) {
    struct stat st {};
    return ::stat(run_file_path(dir, name).c_str(), &st) == 0 && st.st_dev == out.st_dev &&
           st.st_ino == out.st_ino;
  };
  for (const std::string_view name : output_files)
    if (same(name)) return name;
  if (same(input_log_file)) return input_log_file;
  return {};
}

std::string_view RunDirectory::file_behind(int fd) const {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return {};
  for (std::size_t i = 0; i < ids_.size(); ++i)
    if (ids_[i].device == st.st_dev && ids_[i].inode == st.st_ino)
      return i < output_files.size() ? output_files[i] : input_log_file;
  return {};
}
