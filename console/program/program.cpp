// The end sequence, run once on every path out of a program: open streams written out
// and closed, a pending break carried out, the terminal restored, then the report.
// Invariants:
// - end_program unwinds with ProgramEnd to whichever end sequence is active; outside any
//   (a call from a static destructor, say) it runs the sequence itself and exits;
// - while the sequence runs, an end_program from inside it (a break carried out while the
//   streams are written out) is caught there, so ends never nest and never recurse;
// - a break carried out at any point of the run or of its end wins: status 255 and no
//   report.
#include "console/program/program.h"

#include <cstdlib>
#include <string>

#include "console/streams/io_error.h"
#include "console/streams/text_stream.h"
#include "console/terminal/break_request.h"
#include "console/terminal/standard_descriptors.h"
#include "console/text_console/console.h"
#include "console/text_console/console_end.h"

namespace {
bool sequence_active = false;
bool report_pending = false;
std::string report_text;

int finish_program(int status) {
  sequence_active = true;
  // Only file streams are in the chain: closing them carries out no break.
  close_all_streams();
  if (break_requested()) {
    console_carry_out_break();
    status = break_status;
    report_pending = false;
  }
  console_stop();
  if (report_pending) console_write_report(report_text);
  report_pending = false;
  sequence_active = false;
  return status;
}

// Any other exception still leaves the terminal as it was found before it goes on.
int run_routine(int (*routine)()) {
  try {
    return routine();
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (...) {
    finish_program(EXIT_FAILURE);
    throw;
  }
}

}  // namespace

void end_program(int status) {
  if (sequence_active) throw ProgramEnd{status};
  std::exit(finish_program(status));
}

void end_program_with_report(int status, std::string_view report) {
  report_text.assign(report);
  report_pending = true;
  end_program(status);
}

int run_console_program(int (*routine)()) {
  open_missing_standard_descriptors();
  report_pending = false;
  sequence_active = true;
  const int status = run_routine(routine);
  return finish_program(status);
}

void check_io_error() {
  if (io_error == 0) return;
  end_program_with_report(io_error & 0xFF, io_error_report().view());
}
