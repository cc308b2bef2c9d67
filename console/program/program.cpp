// The end sequence, run once on every path out of a program: open streams written out
// and closed, a pending break carried out, the terminal restored, then the report.
// Invariants:
// - end_program unwinds with ProgramEnd to the run_console_program under way; outside
//   any (a call from a static destructor, say) it runs the sequence itself and exits;
// - nothing in the sequence ends the program again: closing file streams carries out no
//   break, and the break and the restore never throw, so ends never nest;
// - a break carried out at any point of the run or of its end wins: status 255 and no
//   report.
#include "console/program/program.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "console/streams/io_error.h"
#include "console/streams/text_stream.h"
#include "console/terminal/break_request.h"
#include "console/terminal/standard_descriptors.h"
#include "console/text_console/console.h"
#include "console/text_console/console_end.h"

namespace {

// What the run under way owes at its end. One pointer, since end_program is reached from
// deep inside the steps, which hold no handle on the run.
struct RunEnd {
  std::optional<std::string> report;  // written once the terminal is restored
};
RunEnd* run_under_way = nullptr;

int finish_program(int status, std::optional<std::string>& report) {
  // Only file streams are in the chain: closing them carries out no break.
  close_all_streams();
  if (break_requested()) {
    console_carry_out_break();
    status = break_status;
    report.reset();
  }
  console_stop();
  if (report) console_write_report(*report);
  report.reset();
  return status;
}

// Any other exception still leaves the terminal as it was found before it goes on.
int run_routine(const ConsoleRoutine& routine, RunEnd& end) {
  try {
    return routine();
  } catch (const ProgramEnd& ended) {
    return ended.status;
  } catch (...) {
    finish_program(EXIT_FAILURE, end.report);
    run_under_way = nullptr;
    throw;
  }
}

}  // namespace

void end_program(int status) {
  if (run_under_way != nullptr) throw ProgramEnd{status};
  std::optional<std::string> none;
  std::exit(finish_program(status, none));
}

void end_program_with_report(int status, std::string_view report) {
  if (run_under_way != nullptr) {
    run_under_way->report.emplace(report);
    throw ProgramEnd{status};
  }
  std::optional<std::string> owed(report);
  std::exit(finish_program(status, owed));
}

int run_console_program(ConsoleRun& console, const ConsoleRoutine& routine) {
  static_cast<void>(console);  // the calls of console.h act on it while it lives
  open_missing_standard_descriptors();
  RunEnd end;
  run_under_way = &end;
  const int status = finish_program(run_routine(routine, end), end.report);
  run_under_way = nullptr;
  return status;
}

int run_console_program(const ConsoleRoutine& routine, ConsolePlatform platform) {
  ConsoleRun console(std::move(platform));
  return run_console_program(console, routine);
}

void check_io_error() {
  if (io_error() == 0) return;
  end_program_with_report(io_error() & 0xFF, io_error_report().view());
}
