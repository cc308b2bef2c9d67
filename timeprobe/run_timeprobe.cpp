// The run driver: the fixed sequence of one run, from the text mode to the closing
// reads, or of a resumed run, from the screen its last complete pass left. The counter
// loop compares before it increments, so a range ending at 32767 never overflows; after
// no pass the counter keeps 0, and the closing screen is shown only when the counter then
// equals last_drawing. A file failure ends the run inside the step that met it
// (run_file.h); the check at the end is for anything else latched.
#include "timeprobe/run_timeprobe.h"

#include "console/program/program.h"
#include "console/screen/pc_palette.h"
#include "console/streams/io_error.h"
#include "console/text_console/console.h"
#include "run_format/model/exploration_line.h"
#include "timeprobe/create_output_files.h"
#include "timeprobe/enter_parameters.h"
#include "timeprobe/run_file.h"
#include "timeprobe/run_pass.h"
#include "timeprobe/show_legend_and_notice.h"

namespace {

void reset_run_state(RunState& run) {
  run.clock = {};
  run.counter = 0;
  run.parameters = {};
  run.file_sizes = {};
  run.passes_done = 0;
}

void write_line(Console& console, std::string_view text) {
  write_string(console.standard_output(), text);
  end_line(console.standard_output());
}

void show_exploration_line(Console& console) {
  console.clear_screen();
  console.set_text_colour(exploration_colour);
  write_string(console.standard_output(), exploration_line);
  end_write(console.standard_output());
  console.pause_ms(1);
}

// From the pass after the `done` ones, which must be fewer than the range holds.
void run_passes(Console& console, RunState& run, uint32_t done) {
  const RunParameters& p = run.parameters;
  run.passes_done = done;
  if (done >= planned_passes(p)) return;
  run.counter = static_cast<int16_t>(p.first_drawing + static_cast<int32_t>(done));
  for (;;) {
    run_pass(console, run);
    if (run.counter == p.last_drawing) return;
    ++run.counter;
  }
}

// What is typed here is read as a line, as the dialogue's numbers are, and dropped.
void read_closing_line(Console& console) {
  char line[line_text_max];
  read_line_text(console.standard_input(), line);
  end_line_read(console.standard_input());
}

void show_closing_screen(Console& console) {
  console.clear_screen();
  console.set_text_colour(pc_colour::white);
  write_line(console, "                            End of the process!");
  console.set_text_colour(blinking(pc_colour::red));
  write_line(console, "       Press \"ENTER\" key to exit and view your research informations...");
  read_closing_line(console);
}

int finish_run(Console& console, const RunState& run) {
  if (run.counter == run.parameters.last_drawing) show_closing_screen(console);
  read_closing_line(console);
  check_io_error(console);
  return 0;
}

}  // namespace

int run_timeprobe(Console& console, RunState& run) {
  reset_run_state(run);
  console.select_text_mode();
  create_output_files(console, run);
  console.clear_screen();
  show_banner(console);
  enter_parameters(console, run);
  show_legend_and_notice(console);
  show_exploration_line(console);
  run_passes(console, run, 0);
  return finish_run(console, run);
}

int resume_timeprobe(Console& console, RunState& run, const ResumePoint& point) {
  reset_run_state(run);
  console.select_text_mode();
  console.show_screen(point.screen);
  run.parameters = point.parameters;
  // The files were cut back to the last complete pass before the console started: the
  // guard against outside changes starts from the sizes that left.
  expect_sizes_from_disk(console, run);
  run_passes(console, run, point.complete);
  return finish_run(console, run);
}
