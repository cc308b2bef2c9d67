// timeprobe: the console is started first, then the run; run_console_program turns an
// early end (the break key, the failure report) into the exit status and restores the
// terminal on every path.
#include "console/console.h"
#include "console/program.h"
#include "timeprobe/run_timeprobe.h"

int main() {
  return run_console_program([] {
    console_start();
    return run_timeprobe();
  });
}
