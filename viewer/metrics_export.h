#pragma once
// Runs as metrics in the Prometheus text format 0.0.4, as the node exporter's textfile
// collector reads them from a folder of *.prom files: for each run a set of gauges and a
// histogram of its regular gaps, every sample labelled with the run's absolute folder.
// Each family has its HELP and TYPE lines once, with a fixed HELP text (a collector drops
// a family whose HELP differs between two files); values are in base units and carry no
// timestamp. A file is written whole or not at all: into a temporary file of the same
// folder, whose name does not end in .prom, then renamed over the file, so a collector
// never reads half of one.
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "viewer/folder_look.h"
#include "viewer/pass_timing.h"

// The upper bounds of the gap histogram's buckets, in milliseconds, and as the `le`
// label writes them; the +Inf bucket follows them.
struct GapBound {
  int64_t ms;
  const char* label;
};
inline constexpr std::array<GapBound, 11> gap_bounds = {{{18370, "18.37"},
                                                         {18380, "18.38"},
                                                         {18390, "18.39"},
                                                         {18400, "18.4"},
                                                         {18410, "18.41"},
                                                         {18450, "18.45"},
                                                         {18500, "18.5"},
                                                         {19000, "19"},
                                                         {20000, "20"},
                                                         {30000, "30"},
                                                         {78384, "78.384"}}};

struct RunMetrics {
  std::string run;  // the folder's absolute path
  uint32_t planned = 0;
  uint32_t done = 0;
  bool live = false;
  bool complete = false;
  bool consistent = false;
  uint64_t irregular_gaps = 0;
  std::array<uint64_t, class_count> marks{};
  std::optional<uint16_t> last_hundredths;
  std::optional<int64_t> last_write_seconds;              // bcounter.lst's modification time
  std::array<uint64_t, gap_bounds.size()> gaps_within{};  // regular gaps <= each bound
  uint64_t gap_count = 0;
  int64_t gap_sum_ms = 0;
};

// The metrics of one look at the folder `folder`; a live run still in its dialogue
// (no RunDirectory yet) has only its folder and live set.
RunMetrics run_metrics(const std::string& folder, const RunLook& look);

std::string metrics_text(std::span<const RunMetrics> runs);

// Writes `text` to `file` whole, or to `standard` for "-". Throws RunError when it
// cannot, or when `file` is one of the run files of `folders`, which a rename would
// replace.
void write_metrics_file(const std::string& file, const std::string& text,
                        std::span<const std::string> folders, std::FILE* standard);
