// The irqmask program: the console first, then the viewer's one sequence. Every way out
// (normal end, break key, error report) passes through run_console_program, which
// restores the terminal.
#include "console/console.h"
#include "console/program.h"
#include "irqmask/run_irqmask.h"

int main() {
  return run_console_program([] {
    console_start();
    return run_irqmask();
  });
}
