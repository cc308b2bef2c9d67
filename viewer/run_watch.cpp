// One inotify descriptor holds every watch. The folder's watch reports creations,
// removals and renames, and the folder's own opens or closes only while those are how
// the lock's change shows; the two files' own watches report only their closes after
// writing, so the other files a pass writes wake nothing. A watch on a file that does not
// exist yet is made once the folder reports it created.
#include "viewer/run_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "run_format/model/input_log_text.h"
#include "run_format/model/output_files.h"
#include "run_format/run_error.h"
#include "run_format/run_files.h"

namespace {

constexpr uint32_t folder_events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr uint32_t file_events = IN_CLOSE_WRITE;
constexpr uint32_t name_events = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr int recheck_ms = 100;

bool is_run_file(std::string_view name) {
  if (name == input_log_file) return true;
  for (std::string_view f : output_files)
    if (name == f) return true;
  return false;
}

int open_pidfd(pid_t pid) {
  return pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
}

// Why a watch could not be made, in the words of the limit that stopped it.
std::string watch_failure(const std::string& path, int error) {
  switch (error) {
    case ENOSPC:
      return path + ": cannot follow: the inotify watch limit is reached "
                    "(fs.inotify.max_user_watches)";
    case EMFILE:
      return path + ": cannot follow: the inotify instance limit is reached "
                    "(fs.inotify.max_user_instances)";
    default:
      return path + ": cannot follow: cannot watch the folder: " + std::strerror(error);
  }
}

}  // namespace

RunWatch::RunWatch(const std::string& path)
    : path_(path), inotify_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
  if (inotify_ < 0) throw RunError(watch_failure(path, errno));
  watch_folder(IN_OPEN);
  watch_files();
}

RunWatch::~RunWatch() {
  if (pidfd_ >= 0) ::close(pidfd_);
  if (inotify_ >= 0) ::close(inotify_);
}

void RunWatch::watch_folder(uint32_t lock_events) {
  folder_watch_ = ::inotify_add_watch(inotify_, path_.c_str(), folder_events | lock_events);
  if (folder_watch_ < 0) throw RunError(watch_failure(path_, errno));
  lock_events_ = lock_events;
}

// A file that does not exist yet is watched once it is created; any other refusal is
// the end of following.
void RunWatch::watch_files() {
  for (std::string_view name : {input_log_file, output_files[counter_log_file]})
    if (::inotify_add_watch(inotify_, run_file_path(path_, name).c_str(), file_events) < 0 &&
        errno != ENOENT)
      throw RunError(watch_failure(path_, errno));
}

void RunWatch::follow_holder(std::optional<pid_t> holder) {
  if (holder == holder_) return;  // an ended holder's descriptor is not opened again
  if (pidfd_ >= 0) ::close(pidfd_);
  holder_ = holder;
  pidfd_ = holder ? open_pidfd(*holder) : -1;
  const uint32_t wanted = !holder ? IN_OPEN : pidfd_ < 0 ? IN_CLOSE_NOWRITE : 0;
  if (wanted != lock_events_) watch_folder(wanted);
  recheck_ = false;
  // The lock may have moved between the look that found this holder and now, when the
  // means to see it move are in place: it is tested once more at once.
  retest_ = true;
}

// Reads every queued event; gives what they may mean.
unsigned RunWatch::read_events() {
  alignas(inotify_event) std::array<char, 4096> buffer;
  unsigned changed = 0;
  for (;;) {
    const ssize_t n = ::read(inotify_, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return changed;
    for (ssize_t at = 0; at < n;) {
      inotify_event event;
      std::memcpy(&event, buffer.data() + at, sizeof event);
      const std::string_view name(buffer.data() + at + sizeof event,
                                  ::strnlen(buffer.data() + at + sizeof event, event.len));
      at += static_cast<ssize_t>(sizeof event + event.len);
      if ((event.mask & IN_MOVE_SELF) != 0) throw RunError(path_ + ": the folder was renamed");
      if ((event.mask & IN_DELETE_SELF) != 0) throw RunError(path_ + ": the folder was removed");
      if ((event.mask & IN_Q_OVERFLOW) != 0) {
        changed |= run_changed | lock_changed;  // lost events
      } else if (event.wd != folder_watch_) {
        changed |= run_changed;  // a file's close after writing, or its watch gone
      } else if ((event.mask & lock_events_) != 0 && name.empty()) {
        changed |= lock_changed;
        recheck_ = true;
      } else if ((event.mask & name_events) != 0 && is_run_file(name)) {
        watch_files();
        changed |= run_changed;
      }
    }
  }
}

unsigned RunWatch::take_changes() {
  return read_events() | (std::exchange(retest_, false) ? lock_changed : 0u);
}

unsigned RunWatch::wait(int first, int second, int output) {
  if (std::exchange(retest_, false)) return lock_changed;
  for (;;) {
    std::array<pollfd, 5> fds = {{{inotify_, POLLIN, 0},
                                  {pidfd_, POLLIN, 0},
                                  {first, POLLIN, 0},
                                  {second, POLLIN, 0},
                                  {output, POLLOUT, 0}}};
    const int ready = ::poll(fds.data(), fds.size(), recheck_ ? recheck_ms : -1);
    if (ready < 0 && errno != EINTR)
      throw RunError(path_ + ": waiting for the run failed: " + std::strerror(errno));
    unsigned woke = 0;
    if (ready == 0) {
      recheck_ = false;
      woke |= lock_changed;
    }
    if (fds[0].revents != 0) woke |= read_events();
    if (fds[1].revents != 0) {
      ::close(pidfd_);
      pidfd_ = -1;
      woke |= lock_changed;
    }
    if (fds[2].revents != 0) woke |= first_ready;
    if (fds[3].revents != 0) woke |= second_ready;
    if (fds[4].revents != 0) woke |= output_ready;
    if (woke != 0) return woke;
  }
}
