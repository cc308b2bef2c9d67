// timeprobe: the command line is answered first, before anything touches the terminal or
// a file; then the console is started, then the run. run_console_program turns an early
// end (the break key, the failure report) into the exit status and restores the terminal
// on every path.
#include "console/program/command_line.h"
#include "console/program/program.h"
#include "console/terminal/terminal_signals.h"
#include "console/text_console/console.h"
#include "timeprobe/run_timeprobe.h"

namespace {

constexpr ProgramDescription description{
    "timeprobe",
    "Makes a sampling run on this terminal. It asks for four numbers (the first\n"
    "and the last counter value, a left and a right shift factor), shows a colour\n"
    "legend and waits for a key, then makes one pass per counter value: each pass\n"
    "reads the time of day, draws a coloured mark, appends to the run's files and\n"
    "pauses 18.384 s. A closing screen then reads two lines (Enter, Enter).\n"
    "\n"
    "Files, in the current directory, emptied at every start: Inputval.lst,\n"
    "BlackEvn.lst, BlueEvn.lst, RedEvn.lst, GreenEvn.lst, WhiteEvn.lst and\n"
    "bcounter.lst (text, CR LF); tdatheap.da0 to tdatheap.da6 and tdatmxdh.dat\n"
    "(bytes).\n"
    "\n"
    "Keys: Enter ends a number; Backspace erases a character, Esc the line; any\n"
    "key leaves the legend; Ctrl-C ends the program.\n"
    "\n"
    "Exit status: 0 normal end; 255 Ctrl-C; the low 8 bits of an input/output\n"
    "error code, after its report; 2 an argument not understood.\n"};

}  // namespace

int main(int argc, char* argv[]) {
  ignore_write_signals();
  if (const auto status = answer_command_line(argc, argv, description)) return *status;
  return run_console_program([] {
    console_start();
    return run_timeprobe();
  });
}
