#pragma once
// A run made by the real timeprobe in-process with the sizes of its files noted at every
// pause, and a writer that lays the same run into another folder pass by pass, each
// file of a pass in the order timeprobe writes them, the progress log last: a live run
// whose passes come when the test says.
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "run_format/model/output_files.h"
#include "tests/support/run_file_sizes.h"
#include "tests/viewer/viewer_fixture.h"

using FileSizes = RunFileSizes;

// Where a file comes in the order a pass writes its files: the records, the eight byte
// files, the progress log.
inline std::size_t write_rank(std::size_t file) {
  if (file >= first_list_file && file < counter_log_file) return file - first_list_file;
  if (file == counter_log_file) return counter_log_file;
  return counter_log_file - first_list_file + file;
}

class RecordedRunTest : public ViewerRunTest {
 protected:
  // The run, with the files' sizes at every pause: after the exploration line, then
  // after each pass.
  void make_recorded_run(int first, int last, const std::function<void(std::size_t)>& hook = {},
                         const std::vector<ClockSample>& readings = varied_readings) {
    ASSERT_EQ(make_run(
                  first, last,
                  [&, hook](std::size_t pause) {
                    sizes.push_back(run_file_sizes(directory_));
                    if (hook) hook(pause);
                  },
                  readings)
                  .status,
              0);
  }

  std::vector<FileSizes> sizes;
};

inline std::string whole_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void append(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class PassWriter {
 public:
  PassWriter(const std::filesystem::path& from, std::filesystem::path to,
             const std::vector<FileSizes>& sizes)
      : to_(std::move(to)), sizes_(sizes) {
    for (std::size_t f = 0; f < output_files.size(); ++f)
      files_[f] = whole_file(from / output_files[f]);
    std::filesystem::copy_file(from / input_log_file, to_ / input_log_file);
    for (std::size_t f = 0; f < output_files.size(); ++f)
      append(to_ / output_files[f], std::string_view(files_[f]).substr(0, sizes_[0][f]));
  }
  void write_pass(std::size_t pass) {
    std::array<std::size_t, output_files.size()> order{};
    for (std::size_t f = 0; f < order.size(); ++f) order[write_rank(f)] = f;
    for (std::size_t f : order) {
      const uint64_t from = sizes_[pass - 1][f];
      const uint64_t to = sizes_[pass][f];
      if (to > from)
        append(to_ / output_files[f], std::string_view(files_[f]).substr(from, to - from));
    }
  }

 private:
  std::filesystem::path to_;
  const std::vector<FileSizes>& sizes_;
  std::array<std::string, output_files.size()> files_;
};
