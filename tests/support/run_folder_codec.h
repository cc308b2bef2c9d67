#pragma once
// A run's fifteen files as one byte string, so that a fuzz input or seed is a whole run
// folder: for each file in run_folder_files' order, its length in two bytes (high byte
// first) and then its bytes. An input that ends early leaves the files it does not reach
// empty, and a length past the end takes what remains; bytes after the last file are
// ignored. So any byte string is some folder.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "run_format/model/input_log_text.h"
#include "run_format/model/output_files.h"

inline const std::array<std::string_view, 15>& run_folder_files() {
  static const std::array<std::string_view, 15> names = [] {
    std::array<std::string_view, 15> all{};
    all[0] = input_log_file;
    for (std::size_t i = 0; i < output_files.size(); ++i) all[i + 1] = output_files[i];
    return all;
  }();
  return names;
}

inline constexpr std::size_t run_folder_file_max = 0xFFFF;

// The folder's files as one string; a file longer than run_folder_file_max is cut there.
inline std::string encode_run_folder(const std::filesystem::path& dir) {
  std::string out;
  for (std::string_view name : run_folder_files()) {
    std::ifstream in(dir / name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > run_folder_file_max) bytes.resize(run_folder_file_max);
    out += static_cast<char>(bytes.size() >> 8);
    out += static_cast<char>(bytes.size() & 0xFF);
    out += bytes;
  }
  return out;
}

// Writes the fifteen files of `input` into `dir`, replacing what they held.
inline bool decode_run_folder(std::string_view input, const std::filesystem::path& dir) {
  for (std::string_view name : run_folder_files()) {
    std::size_t length = 0;
    for (int i = 0; i < 2 && !input.empty(); ++i) {
      length = length << 8 | static_cast<unsigned char>(input.front());
      input.remove_prefix(1);
    }
    const std::string_view bytes = input.substr(0, length);
    input.remove_prefix(bytes.size());
    const std::string path = (dir / name).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (::close(fd) != 0 || !written) return false;
  }
  return true;
}
