#pragma once
// A run's lock as a running timeprobe holds it: an exclusive flock and an
// open-file-description read lock on a read-only descriptor of the folder. FolderLock takes it in this process, on a descriptor of its
// own; ChildFolderLock has a forked child take it and hold it until release(), so that
// the lock's end is a process's end, as when timeprobe exits.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

inline int lock_folder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct flock visible {};
  visible.l_type = F_RDLCK;
  visible.l_whence = SEEK_SET;
  if (fd >= 0 && (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fcntl(fd, F_OFD_SETLK, &visible) != 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

class FolderLock {
 public:
  explicit FolderLock(const std::string& path) : fd_(lock_folder(path)) { EXPECT_GE(fd_, 0); }
  ~FolderLock() { release(); }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

class ChildFolderLock {
 public:
  explicit ChildFolderLock(const std::string& path) {
    int locked[2];
    int hold[2];
    if (::pipe2(locked, O_CLOEXEC) != 0 || ::pipe2(hold, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(locked[0]);
      ::close(hold[1]);
      const char answer = lock_folder(path) >= 0 ? 'y' : 'n';
      if (::write(locked[1], &answer, 1) != 1) ::_exit(1);
      char ignored;
      while (::read(hold[0], &ignored, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(locked[1]);
    ::close(hold[0]);
    hold_ = hold[1];
    char answer = 'n';
    EXPECT_EQ(::read(locked[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    ::close(locked[0]);
  }
  ~ChildFolderLock() { release(); }
  ChildFolderLock(const ChildFolderLock&) = delete;
  ChildFolderLock& operator=(const ChildFolderLock&) = delete;

  pid_t pid() const { return pid_; }
  // Ends the child, and with it the lock; returns once it is reaped.
  void release() {
    if (hold_ >= 0) ::close(hold_);
    hold_ = -1;
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
};
