// Creating the output files empty at the start of a run. The first file that cannot be
// created ends the program with its report, before the dialogue asks for anything.
#include "timeprobe/model/output_files.h"
#include "timeprobe/run_file.h"
#include "timeprobe/run_state.h"
#include "timeprobe/run_steps.h"

void create_output_files(RunState& run) {
  for (std::string_view name : output_files) {
    bind_stream(run.file, name);
    create_stream(run.file);
    close_run_file(run.file);
  }
}
