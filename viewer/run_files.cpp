// Opening and vetting the run's files. A file is opened without following it into a
// device or a pipe: O_NONBLOCK keeps a FIFO from blocking the open, and the fstat after
// the open decides on the descriptor actually held. The size ceiling is generous (twice
// the longest record per mark, every low-memory run at its longest), so it only ever
// refuses files no run could have written.
#include "viewer/run_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "timeprobe/model/input_log_text.h"
#include "timeprobe/model/low_memory.h"
#include "timeprobe/model/output_files.h"
#include "timeprobe/model/sample_bytes.h"
#include "viewer/run_error.h"

namespace {

constexpr uint64_t input_log_ceiling = 4096;
// Per pass and file, more than a pass can write: two records of thirteen short lines, a
// log block of four, four runs of the low-memory view.
constexpr uint64_t text_ceiling_per_pass = 2 * 13 * 80;
constexpr uint64_t bytes_ceiling_per_pass = 4 * (vector_table_size + 1);

struct Opened {
  int fd;
  uint64_t size;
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
  return {fd, static_cast<uint64_t>(st.st_size)};
}

uint64_t ceiling_for(std::size_t index, uint32_t passes) {
  const uint64_t per_pass = index == low_memory_file  ? bytes_ceiling_per_pass
                            : index < data_file_count ? 4
                                                      : text_ceiling_per_pass;
  return per_pass * passes;
}

bool parse_int(std::string_view text, int32_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Stores one logged number as the dialogue stored it; false when it is out of its range.
bool store(RunParameters& p, std::size_t field, int32_t v) {
  const bool shift = field >= 2;
  if (shift ? (v < 0 || v > 255) : (v < -32768 || v > 32767)) return false;
  switch (field) {
    case 0: p.first_drawing = static_cast<int16_t>(v); break;
    case 1: p.last_drawing = static_cast<int16_t>(v); break;
    case 2: p.left_shift = static_cast<uint8_t>(v); break;
    default: p.right_shift = static_cast<uint8_t>(v); break;
  }
  return true;
}

RunLog read_input_log(const std::string& dir) {
  const Opened file = open_regular(dir, input_log_file);
  const std::string where = run_file_path(dir, input_log_file);
  if (file.size > input_log_ceiling) {
    ::close(file.fd);
    throw RunError(where + ": " + std::to_string(file.size) +
                   " bytes: not a run's input log (a run writes four short lines)");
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
    if (text.substr(0, caption.size()) != caption ||
        !parse_int(text.substr(caption.size()), value) || !store(log.parameters, field, value))
      throw RunError(at + "expected \"" + std::string(caption) + "\" and a number, found \"" +
                     line.text + "\": not a run's input log");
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
  log_ = read_input_log(path_);
  // Every file must be there and plausible before any mode starts its work.
  for (std::size_t i = 0; i < output_files.size(); ++i) open(i);
}

std::unique_ptr<FileReader> RunDirectory::open(std::size_t index) const {
  const Opened file = open_regular(path_, output_files[index]);
  const uint64_t ceiling = ceiling_for(index, log_.complete() ? planned() : 0);
  if (file.size > ceiling) {
    ::close(file.fd);
    throw RunError(run_file_path(path_, output_files[index]) + ": " + std::to_string(file.size) +
                   " bytes, more than a run of " + std::to_string(planned()) +
                   " passes writes: not this run's file");
  }
  if (limits_)
    return std::make_unique<FileReader>(file.fd, std::min(file.size, (*limits_)[index]), true);
  return std::make_unique<FileReader>(file.fd, file.size);
}
