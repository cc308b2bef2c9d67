#pragma once
// The one record of a run: what the dialogue entered, the current pass's counter and
// clock reading, the single file stream every file
// step binds in turn, and the size the run left each output file at. run_timeprobe owns it and
// hands it to every step; no step keeps state anywhere else. The file stream is closed between
// steps, so no file stays open from one pass to the next. It holds the stream's buffer, so it is
// made once per process, never per pass.
#include <array>
#include <cstddef>
#include <cstdint>

#include "console/streams/text_stream.h"
#include "run_format/model/output_files.h"
#include "run_format/model/run_values.h"
#include "timeprobe/time_of_day.h"

struct RunState {
  TimeOfDaySource* time_of_day = &system_time_of_day();  // what each pass reads its clock from
  RunParameters parameters;
  int16_t counter = 0;
  uint32_t passes_done = 0;  // whole passes on disk, for the progress line
  ClockSample clock;
  TextStream file;  // bound, opened and closed within one step
  // Each output file's size after the run's own last write to it (see run_file.h).
  std::array<std::uint64_t, output_files.size()> file_sizes = {};
};
