// One straight sequence with no state of its own. The mask is read after the screen is
// cleared, and number and line end reach the screen together at end_line; a break
// requested before then is carried out by that write and the program ends there. The
// wait is the console's loop over key_waiting in one sleep that only a key, a signal or
// the end of input wakes; a pending break counts as a key, so a break also ends it.
#include "irqmask/run_irqmask.h"

#include "console/program/program.h"
#include "console/streams/io_error.h"
#include "console/streams/text_stream.h"
#include "console/text_console/console.h"
#include "irqmask/interrupt_mask.h"
#include "irqmask/mask_details.h"

namespace {

void show_mask_details(Console& console, const MaskReading& reading) {
  for (const std::string& line : mask_detail_lines(reading)) {
    write_string(console.standard_output(), line);
    end_line(console.standard_output());
  }
}

}  // namespace

int run_irqmask(Console& console, InterruptMaskSource& source, bool verbose) {
  console.clear_screen();
  const MaskReading reading = source.read_mask();
  write_int32(console.standard_output(), reading.mask);
  end_line(console.standard_output());
  if (verbose) show_mask_details(console, reading);
  check_io_error(console);
  console.wait_for_key();
  return 0;
}
