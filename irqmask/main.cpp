// The irqmask program: the command line is answered first, before anything touches the
// terminal; then the console, then the viewer's one sequence. Every way out (normal end,
// break key, error report) passes through run_console_program, which restores the
// terminal.
#include "console/program/command_line.h"
#include "console/program/program.h"
#include "console/terminal/terminal_signals.h"
#include "console/text_console/console.h"
#include "docs/help_texts.h"
#include "irqmask/interrupt_mask.h"
#include "irqmask/run_irqmask.h"

namespace {

constexpr ProgramDescription description{
    "irqmask",
    "Clears the screen, shows the mask register of the master interrupt\n"
    "controller (I/O port 21h) as a decimal number from 0 to 255 and waits for a\n"
    "key, which is then dropped, never left for the shell. Bit n set means\n"
    "interrupt line n is masked. The value comes from /dev/port (root only), else\n"
    "from /proc/interrupts, else it is 255: all lines masked. It writes no file.\n"
    "\n"
    IRQMASK_KEYS_HELP
    "\n" IRQMASK_EXIT_STATUS_HELP,
    "--verbose",
    "  -v, --verbose  under the number, the source it came from (/dev/port,\n"
    "                 /proc/interrupts or none) and each line 0-7, masked or\n"
    "                 enabled, with its PC device (0 timer ... 7 LPT1)\n",
    'v'};

}  // namespace

int main(int argc, char* argv[]) {
  ignore_write_signals();
  bool verbose = false;
  if (const auto status = answer_command_line(argc, argv, description, verbose)) return *status;
  return run_console_program([verbose](Console& console) {
    console.start();
    SystemMaskSource source;
    return run_irqmask(console, source, verbose);
  });
}
