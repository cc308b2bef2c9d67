// A look that fails while the lock is held is a folder caught before timeprobe has
// written it (or between two of its steps): the last look stands until the next. Only a
// second look after the run has ended decides that the folder holds no readable run.
#include "viewer/run_follower.h"

#include "run_format/run_error.h"

void RunFollower::look(bool lock_changed) {
  try {
    if (lock_changed || !look_.live)
      look_ = look_at_run(path_, nullptr);
    else
      look_ = look_at_run(path_, nullptr, look_.holder);
    look_.result = shown_result(look_);
    return;
  } catch (const RunError&) {
    if (const std::optional<pid_t> holder = run_lock_holder(path_)) {
      look_.live = true;
      look_.holder = *holder;
      return;
    }
  }
  look_ = look_at_run(path_, nullptr);
  look_.result = shown_result(look_);
}
