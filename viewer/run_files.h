#pragma once
// A run's directory: the fifteen files a run writes, opened for reading only, and the
// run's parameters read back from its input log. Invariants: every file is a regular
// file no larger than a run of the logged counter range can write (so a stray file of
// gigabytes is refused before it is read), and nothing here ever writes, creates or
// changes a file. Each open_* call starts a fresh sequential reader, so a caller can go
// through the run more than once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "timeprobe/model/run_values.h"
#include "viewer/file_reader.h"

struct RunLog {
  RunParameters parameters;
  // How many of the four log lines the dialogue wrote. Fewer than four means an input or
  // output failure during the dialogue: the run then wrote nothing else.
  std::size_t lines = 0;
  bool complete() const { return lines == 4; }
};

// The path of the run file `name` in the run directory `dir`.
std::string run_file_path(const std::string& dir, std::string_view name);

class RunDirectory {
 public:
  // Throws RunError when the directory holds no readable run.
  explicit RunDirectory(std::string path);

  const std::string& path() const { return path_; }
  const RunLog& log() const { return log_; }
  uint32_t planned() const { return planned_passes(log_.parameters); }

  // A reader on output file `index` (0-13, as output_files numbers them).
  std::unique_ptr<FileReader> open(std::size_t index) const;

  // From now on every reader sees each file only up to its length in `lengths`, as if
  // the run had stopped there (a resume checks the run it is about to cut back so).
  void limit_to(const std::array<uint64_t, 14>& lengths) { limits_ = lengths; }

 private:
  std::string path_;
  RunLog log_;
  std::optional<std::array<uint64_t, 14>> limits_;
};
