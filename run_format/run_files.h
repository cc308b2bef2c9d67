#pragma once
// A run's directory: the fifteen files a run writes, opened for reading only, and the
// run's parameters read back from its input log. Invariants: every file is a regular
// file; a text file is no larger than a run of the logged counter range can write (so a
// stray file of gigabytes is refused before it is read), while a byte file may be of any
// size, since nothing past the run's last pass is ever read from it (its excess is
// counted, not read); nothing here ever writes, creates or changes a file. Each open
// call starts a fresh sequential reader, so a caller can go through the run more than
// once. The files' identities (device and inode) are noted when the directory is vetted,
// so that an output can be refused on the descriptor it writes to.
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "run_format/file_reader.h"
#include "run_format/model/run_values.h"

struct RunLog {
  RunParameters parameters;
  // How many of the four log lines the dialogue wrote. Fewer than four: the dialogue did
  // not finish, and the run then wrote nothing else.
  std::size_t lines = 0;
  // The lines whose number is not in the one form the dialogue writes (a plus sign, a
  // leading zero, "-0"): read for their value, and a difference for the check.
  std::array<bool, 4> odd_form{};
  std::array<std::string, 4> odd_text{};
  bool complete() const { return lines == 4; }
};

// The path of the run file `name` in the run directory `dir`.
std::string run_file_path(const std::string& dir, std::string_view name);

// The run file (by name) that `fd` writes to, looked up by the paths of the folder
// `dir` as they are now; empty when it is none of them. For outputs checked before the
// run is read.
std::string_view run_file_behind(const std::string& dir, int fd);

class RunDirectory {
 public:
  // Throws RunError when the directory holds no readable run.
  explicit RunDirectory(std::string path);

  const std::string& path() const { return path_; }
  const RunLog& log() const { return log_; }
  uint32_t planned() const { return planned_passes(log_.parameters); }

  // A reader on output file `index` (0-13, as output_files numbers them).
  std::unique_ptr<FileReader> open(std::size_t index) const;

  // The name of the run file the open descriptor `fd` refers to, or an empty view when it
  // is none of them (or cannot be told).
  std::string_view file_behind(int fd) const;
  // From now on every reader sees each file only up to its length in `lengths`, as if
  // the run had stopped there (a resume checks the run it is about to cut back so).
  void limit_to(const std::array<uint64_t, 14>& lengths) { limits_ = lengths; }

 private:
  struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
  };
  std::string path_;
  RunLog log_;
  std::array<FileId, 15> ids_{};  // the output files in their order, then the input log
  std::optional<std::array<uint64_t, 14>> limits_;
};
