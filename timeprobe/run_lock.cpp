// flock rather than fcntl locks for the exclusion: a flock belongs to the open file
// description, so it is not lost when some other descriptor on the folder is closed, and
// LOCK_NB answers at once instead of queueing behind a live run. The open-file-description
// read lock beside it is for the viewer only: it is the one lock another process can ask
// about (F_OFD_GETLK) from any pid namespace, where /proc/locks hides a holder it cannot
// name. A kernel or file system without such locks leaves the viewer its /proc/locks
// fallback, so its refusal does not stop the run.
#include "timeprobe/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string failure(const char* what, int error) {
  return std::string("timeprobe: cannot lock this folder for the run (") + what +
         "): " + std::strerror(error);
}

int take_flock(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// A whole-file read lock: it conflicts with nothing timeprobe takes, and a viewer's
// F_OFD_GETLK for a write lock is answered with it.
void take_visible_lock(int fd) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  while (::fcntl(fd, F_OFD_SETLK, &lock) != 0 && errno == EINTR) {
  }
}

}  // namespace

FolderLockResult lock_run_folder() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {FolderLock::Failed, failure("open", errno)};
  const int error = take_flock(fd);
  if (error == 0) {
    take_visible_lock(fd);
    return {FolderLock::Taken, {}};
  }
  ::close(fd);
  if (error == EWOULDBLOCK)
    return {FolderLock::Busy, "timeprobe: another run is going on in this folder"};
  return {FolderLock::Failed, failure("flock", error)};
}
