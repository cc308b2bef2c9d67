// The run driver: the fixed sequence of one run, from the text mode to the closing
// reads. The counter loop compares before it increments, so a range ending at 32767
// never overflows; after no pass the counter keeps 0, and the closing screen is shown
// only when the counter then equals last_drawing. Failures are not tested on the way:
// the latch silences what follows, and check_io_error reports a latched failure once
// everything else has run.
#include "timeprobe/run_timeprobe.h"

#include "console/console.h"
#include "console/io_error.h"
#include "timeprobe/output_files.h"
#include "timeprobe/run_state.h"
#include "timeprobe/run_steps.h"

RunState run_state;

namespace {

void reset_run_state() {
  run_state.clock = {};
  run_state.counter = 0;
  run_state.parameters = {};
}

void write_line(std::string_view text) {
  write_string(standard_output, text);
  end_line(standard_output);
}

void show_exploration_line() {
  clear_screen();
  set_text_colour(19);  // blinking cyan
  write_string(standard_output, "During the exploration...");
  end_write(standard_output);
  pause_ms(1);
}

void run_pass() {
  sample_and_probe();
  record_events();
  append_sample_data();
  append_counter_log();
  pause_ms(sample_pause_ms);
}

void run_passes() {
  const RunParameters& p = run_state.parameters;
  if (p.first_drawing > p.last_drawing) return;
  run_state.counter = p.first_drawing;
  for (;;) {
    run_pass();
    if (run_state.counter == p.last_drawing) return;
    ++run_state.counter;
  }
}

void read_closing_line() {
  read_line_text(standard_input, run_state.line_buffer);
  end_line_read(standard_input);
}

void show_closing_screen() {
  clear_screen();
  set_text_colour(15);
  write_line("                            End of the process!");
  set_text_colour(20);  // blinking red
  write_line("       Press \"ENTER\" key to exit and view your research informations...");
  read_closing_line();
}

}  // namespace

int run_timeprobe() {
  reset_run_state();
  select_text_mode();
  create_output_files();
  clear_screen();
  show_banner();
  enter_parameters();
  show_legend_and_notice();
  show_exploration_line();
  run_passes();
  if (run_state.counter == run_state.parameters.last_drawing) show_closing_screen();
  read_closing_line();
  check_io_error();
  return 0;
}
