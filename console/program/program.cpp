// The end sequence, run once on every path out of a program: open streams written out
// and closed, a pending break carried out, the terminal restored, then the report.
// Invariants:
// - the run is this function's own: the terminal it builds and the console live on its
//   stack, and end_program reaches it only by unwinding with ProgramEnd, which carries
//   the report it owes;
// - nothing in the sequence ends the program again: closing file streams carries out no
//   break, and the break and the restore never throw, so ends never nest;
// - a break carried out at any point of the run or of its end wins: status 255 and no
//   report.
#include "console/program/program.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "console/program/terminal_environment.h"
#include "console/streams/io_error.h"
#include "console/streams/stream_set.h"
#include "console/streams/text_stream.h"
#include "console/terminal/break_request.h"
#include "console/terminal/standard_descriptors.h"
#include "console/terminal/tty_terminal.h"
#include "console/text_console/console.h"
#include "console/text_console/console_end.h"

namespace {

int finish_program(Console& console, int status, std::optional<std::string>& report) {
  // Only file streams are in the chain: closing them carries out no break.
  close_all_streams(console.streams());
  if (break_requested()) {
    console.carry_out_break();
    status = break_status;
    report.reset();
  }
  console.stop();
  if (report) console.write_report(*report);
  report.reset();
  return status;
}

// Any other exception still leaves the terminal as it was found before it goes on.
int run_routine(Console& console, const ConsoleRoutine& routine,
                std::optional<std::string>& report) {
  try {
    return routine(console);
  } catch (ProgramEnd& ended) {
    report = std::move(ended.report);
    return ended.status;
  } catch (...) {
    finish_program(console, EXIT_FAILURE, report);
    throw;
  }
}

}  // namespace

void end_program(int status) { throw ProgramEnd{status}; }

void end_program_with_report(int status, std::string_view report) {
  throw ProgramEnd{status, std::string(report)};
}

int run_console_program(Console& console, const ConsoleRoutine& routine) {
  open_missing_standard_descriptors();
  std::optional<std::string> report;
  const int status = run_routine(console, routine, report);
  return finish_program(console, status, report);
}

// The terminal is declared before the console, so that it goes after it: the console's
// stop restores it first.
int run_console_program(const ConsoleRoutine& routine, ConsolePlatform platform) {
  open_missing_standard_descriptors();
  // Without a terminal device the console runs on its own plain port.
  std::optional<TtyTerminal> tty;
  if (platform.terminal == nullptr) {
    tty.emplace(platform.look);
    if (tty->is_open()) {
      platform.terminal = &*tty;
    } else {
      tty.reset();
    }
  }
  Console console(std::move(platform));
  return run_console_program(console, routine);
}

int run_console_program(const ConsoleRoutine& routine) {
  ConsolePlatform platform;
  platform.look = terminal_look_from_environment();
  return run_console_program(routine, std::move(platform));
}

void check_io_error(Console& console) {
  if (console.io_error() == 0) return;
  end_program_with_report(console.io_error() & 0xFF,
                          io_error_report(console.streams().latch).view());
}
