// Creating the output files empty at the start of a run. A file that cannot be created
// latches io_error and is then closed anyway (which latches again); the run goes on
// regardless, silenced, as every failure is handled by the latch alone.
#include "timeprobe/model/output_files.h"
#include "timeprobe/run_state.h"
#include "timeprobe/run_steps.h"

void create_output_files(RunState& run) {
  for (std::string_view name : output_files) {
    bind_stream(run.file, name);
    create_stream(run.file);
    close_stream(run.file);
  }
}
