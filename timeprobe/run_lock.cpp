// flock rather than fcntl locks: a flock belongs to the open file description, so it is
// not lost when some other descriptor on the folder is closed, and LOCK_NB answers at
// once instead of queueing behind a live run.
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

}  // namespace

FolderLockResult lock_run_folder() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {FolderLock::Failed, failure("open", errno)};
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {FolderLock::Taken, {}};
    if (errno != EINTR) break;
  }
  const int error = errno;
  ::close(fd);
  if (error == EWOULDBLOCK)
    return {FolderLock::Busy, "timeprobe: another run is going on in this folder"};
  return {FolderLock::Failed, failure("flock", error)};
}
