// A look that fails while the lock is held is a folder caught before timeprobe has
// written it (or between two of its steps): the last look stands until the next. A
// folder that is no longer where its path says ends the following at the next look. Only a
// second look after the run has ended decides that the folder holds no readable run; a
// folder with no input log at all then holds no run yet, which a follower waits for.
#include "viewer/run_follower.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "run_format/model/output_files.h"
#include "run_format/run_error.h"
#include "run_format/run_files.h"

namespace {

bool no_input_log(const std::string& path) {
  struct stat st {};
  return ::stat(run_file_path(path, input_log_file).c_str(), &st) != 0 && errno == ENOENT;
}

// A folder removed or moved away keeps its descriptor: only the path shows that no one
// finds the run there any more.
void refuse_lost_folder(int folder, const std::string& path) {
  struct stat held {};
  struct stat named {};
  if (::fstat(folder, &held) != 0 || held.st_nlink == 0)
    throw RunError(path + ": the folder was removed");
  if (::stat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
      named.st_ino != held.st_ino)
    throw RunError(path + ": the folder was renamed");
}

}  // namespace

RunFollower::RunFollower(std::string path)
    : path_(std::move(path)),
      folder_(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOCTTY | O_CLOEXEC)) {
  if (folder_ < 0) throw RunError(path_ + ": " + std::strerror(errno));
}

RunFollower::~RunFollower() { ::close(folder_); }

bool RunFollower::lock_moved() const {
  const std::optional<bool> held = folder_lock_held(folder_);
  if (!held) return true;  // no answer but /proc/locks': the whole look asks it
  return *held != look_.live;
}

void RunFollower::look(bool lock_changed) {
  refuse_lost_folder(folder_, path_);
  waiting_ = false;
  const std::optional<pid_t> holder =
      lock_changed || !look_.live ? run_lock_holder(folder_, path_) : lock_holder();
  try {
    look_ = look_at_run(path_, nullptr, holder);
    look_.result = shown_result(look_);
    return;
  } catch (const RunError&) {
    if (const std::optional<pid_t> now = run_lock_holder(folder_, path_)) {
      look_.live = true;
      look_.holder = *now;
      return;
    }
  }
  if (no_input_log(path_)) {
    look_ = RunLook{};
    waiting_ = true;
    return;
  }
  look_ = look_at_run(path_, nullptr, run_lock_holder(folder_, path_));
  look_.result = shown_result(look_);
}
