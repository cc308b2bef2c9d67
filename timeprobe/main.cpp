// timeprobe: the command line is answered first, before anything touches the terminal or
// a file; then the folder's lock is taken, before anything in it is created, emptied or
// cut back; then the console is started, then the run. run_console_program turns an
// early end (the break key, the failure report) into the exit status and restores the
// terminal on every path; the lines the run held for standard error follow that. Every
// refusal is one line on standard error, with the terminal and the files untouched.
#include <unistd.h>

#include <span>
#include <string>

#include "console/base/descriptor_io.h"
#include "console/program/command_line.h"
#include "console/program/program.h"
#include "console/terminal/standard_descriptors.h"
#include "console/terminal/terminal_signals.h"
#include "console/text_console/console.h"
#include "timeprobe/enter_parameters.h"
#include "timeprobe/options.h"
#include "timeprobe/resume_point.h"
#include "timeprobe/run_lock.h"
#include "timeprobe/run_notes.h"
#include "timeprobe/run_state.h"
#include "timeprobe/run_statuses.h"
#include "timeprobe/run_timeprobe.h"
#include "timeprobe/start_or_resume.h"
#include "timeprobe/start_over_question.h"

namespace {

constexpr int refused_status = usage_error_status;

int refuse(const std::string& line, int status) {
  write_all(STDERR_FILENO, line + "\n");
  return status;
}

// A new run; `ask` puts the question first where a keyboard can answer it.
int start(RunState& run, bool ask) {
  return run_console_program([&run, ask](Console& console) {
    console.start();
    return start_new_run(console, run, ask);
  });
}

int resume(RunState& run, const ResumePoint& point) {
  return run_console_program([&run, &point](Console& console) {
    console.start();
    return resume_timeprobe(console, run, point);
  });
}

// `found`, already cut back to its point, goes on; without a point it is refused.
int resume_here(RunState& run, const ResumeSearch& found) {
  if (!found.point) return refuse("timeprobe: cannot resume: " + found.refusal, refused_status);
  return resume(run, *found.point);
}

int start_or_resume(RunState& run, const GivenAnswers& answers) {
  const ServiceDecision decision = decide_start_or_resume(".", stored_parameters(answers.values));
  switch (decision.action) {
    case ServiceAction::Start: return start(run, false);
    case ServiceAction::Resume: return resume_here(run, cut_back_to_point(".", decision.found));
    case ServiceAction::Nothing: return refuse(decision.message, 0);
    case ServiceAction::Refuse: break;
  }
  return refuse(decision.message, other_run_status);
}

int run_program(const TimeprobeOptions& options, RunState& run) {
  switch (options.start) {
    case StartMode::Start: return start(run, true);
    case StartMode::New: return start(run, false);
    case StartMode::Resume: return resume_here(run, prepare_resume("."));
    case StartMode::StartOrResume: break;
  }
  return start_or_resume(run, *options.answers);
}

}  // namespace

int main(int argc, char* argv[]) {
  ignore_write_signals();
  const std::span<const char* const> arguments(argv + (argc > 0 ? 1 : 0),
                                               argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
  const ParsedTimeprobeOptions parsed = parse_timeprobe_options(arguments);
  if (!parsed.run) return write_final_answer("timeprobe", parsed.status, parsed.out, parsed.err);
  // Before the lock's descriptor and the resume's reads: a closed 0, 1 or 2 must not be
  // taken by them, or the screen's text would be written into the folder's descriptor.
  open_missing_standard_descriptors();
  const FolderLockResult lock = lock_run_folder();
  if (lock.lock == FolderLock::Busy) return refuse(lock.message, folder_busy_status);
  if (lock.lock == FolderLock::Failed) return refuse(lock.message, refused_status);
  RunState run;  // past the end sequence, which closes a file the run left open
  if (parsed.options.answers) run.answers = &*parsed.options.answers;
  run.notes.hold = standard_error_is_screen();
  const int status = run_program(parsed.options, run);
  write_held_notes(run.notes);
  return status;
}
