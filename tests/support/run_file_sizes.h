#pragma once
// The sizes of a run's fourteen output files in `dir`, in their order: what a test or a
// benchmark notes at each pause to cut or replay a run pass by pass.
#include <array>
#include <cstdint>
#include <filesystem>

#include "run_format/model/output_files.h"

using RunFileSizes = std::array<uint64_t, output_files.size()>;

inline RunFileSizes run_file_sizes(const std::filesystem::path& dir) {
  RunFileSizes sizes{};
  for (std::size_t f = 0; f < sizes.size(); ++f)
    sizes[f] = std::filesystem::file_size(dir / output_files[f]);
  return sizes;
}
