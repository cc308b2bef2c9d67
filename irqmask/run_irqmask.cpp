// One straight sequence with no state of its own. The mask is read after the screen is
// cleared, and number and line end reach the screen together at end_line; a break
// requested before then is carried out by that write and the program ends there. The
// wait does not spin: key_waiting sleeps a short slice in the kernel whenever no key is
// queued, and it counts a pending break as a key, so a break also ends the wait.
#include "irqmask/run_irqmask.h"

#include "console/program/program.h"
#include "console/streams/io_error.h"
#include "console/streams/text_stream.h"
#include "console/text_console/console.h"
#include "irqmask/interrupt_mask.h"
#include "irqmask/mask_details.h"

namespace {

void show_mask_details(const MaskReading& reading) {
  for (const std::string& line : mask_detail_lines(reading)) {
    write_string(standard_output(), line);
    end_line(standard_output());
  }
}

}  // namespace

int run_irqmask(bool verbose) {
  clear_screen();
  const MaskReading reading = read_interrupt_mask();
  write_int32(standard_output(), reading.mask);
  end_line(standard_output());
  if (verbose) show_mask_details(reading);
  check_io_error();
  while (!key_waiting()) {
  }
  return 0;
}
