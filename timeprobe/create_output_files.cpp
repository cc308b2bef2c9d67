// Creating the output files empty at the start of a run. The first file that cannot be
// created ends the program with its report, before the dialogue asks for anything.
#include "timeprobe/create_output_files.h"

#include "run_format/model/output_files.h"
#include "timeprobe/run_file.h"
#include "timeprobe/run_state.h"

void create_output_files(Console& console, RunState& run) {
  for (std::size_t file = 0; file < output_files.size(); ++file) {
    create_run_file(console, run, file);
    close_run_file(console, run, file);
  }
}
