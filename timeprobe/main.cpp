// timeprobe: the command line is answered first, before anything touches the terminal or
// a file; then the folder's lock is taken, before anything in it is created, emptied or
// cut back; then the console is started, then the run. run_console_program turns an
// early end (the break key, the failure report) into the exit status and restores the
// terminal on every path. Every refusal is one line on standard error, with the terminal
// and the files untouched.
#include <unistd.h>

#include <string>

#include "console/base/descriptor_io.h"
#include "console/program/command_line.h"
#include "console/program/program.h"
#include "console/terminal/standard_descriptors.h"
#include "console/terminal/terminal_signals.h"
#include "console/text_console/console.h"
#include "docs/help_texts.h"
#include "timeprobe/resume_point.h"
#include "timeprobe/run_lock.h"
#include "timeprobe/run_state.h"
#include "timeprobe/run_timeprobe.h"

namespace {

constexpr ProgramDescription description{
    "timeprobe",
    "Makes a sampling run on this terminal. It asks for four numbers (the first\n"
    "and the last counter value, a left and a right shift factor), shows a colour\n"
    "legend and waits for a key, then makes one pass per counter value: each pass\n"
    "reads the time of day, draws a coloured mark, appends to the run's files and\n"
    "pauses " SAMPLE_PAUSE_SECONDS " s. A closing screen then reads two lines (Enter, Enter).\n"
    "\n"
    TIMEPROBE_FILES_HELP
    "\n"
    TIMEPROBE_KEYS_HELP
    "\n"
    TIMEPROBE_EXIT_STATUS_HELP,
    "--resume",
    "      --resume   go on with the run cut short in this folder, from its last\n"
    "                 complete pass, with no dialogue\n"};

constexpr int refused_status = usage_error_status;

int refuse(const std::string& line, int status) {
  write_all(STDERR_FILENO, line + "\n");
  return status;
}

}  // namespace

int main(int argc, char* argv[]) {
  ignore_write_signals();
  bool resume = false;
  if (const auto status = answer_command_line(argc, argv, description, resume)) return *status;
  // Before the lock's descriptor and the resume's reads: a closed 0, 1 or 2 must not be
  // taken by them, or the screen's text would be written into the folder's descriptor.
  open_missing_standard_descriptors();
  const FolderLockResult lock = lock_run_folder();
  if (lock.lock == FolderLock::Busy) return refuse(lock.message, folder_busy_status);
  if (lock.lock == FolderLock::Failed) return refuse(lock.message, refused_status);
  RunState run;  // past the end sequence, which closes a file the run left open
  if (!resume) {
    return run_console_program([&run](Console& console) {
      console.start();
      return run_timeprobe(console, run);
    });
  }
  ResumeSearch found = prepare_resume(".");
  if (!found.point) return refuse("timeprobe: cannot resume: " + found.refusal, refused_status);
  const ResumePoint& point = *found.point;
  return run_console_program([&run, &point](Console& console) {
    console.start();
    return resume_timeprobe(console, run, point);
  });
}
