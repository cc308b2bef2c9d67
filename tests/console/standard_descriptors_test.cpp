// Closed standard descriptors are filled with /dev/null, so that the next file opened
// cannot land on 0, 1 or 2. Run in a child process: the test runner's own descriptors
// stay untouched.
#include "console/terminal/standard_descriptors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

bool is_dev_null(int fd) {
  struct stat got {
  }, null{};
  return ::fstat(fd, &got) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(got.st_mode) &&
         got.st_rdev == null.st_rdev;
}

// What a descriptor is open on, to tell whether it was replaced.
struct OpenFile {
  dev_t device = 0;
  ino_t inode = 0;
  bool open = false;
  friend bool operator==(const OpenFile&, const OpenFile&) = default;
};

OpenFile open_file(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {};
  return {info.st_dev, info.st_ino, true};
}

// Exit status bits of the child: 1 a descriptor still closed or not /dev/null, 2 the
// next open landed on a standard descriptor, 4 an open descriptor was replaced.
int check_in_child(bool close_in, bool close_out, bool close_err) {
  const OpenFile before[] = {open_file(0), open_file(1), open_file(2)};
  if (close_in) ::close(STDIN_FILENO);
  if (close_out) ::close(STDOUT_FILENO);
  if (close_err) ::close(STDERR_FILENO);
  open_missing_standard_descriptors();
  int result = 0;
  const bool closed[] = {close_in, close_out, close_err};
  for (int fd = 0; fd <= 2; ++fd) {
    if (closed[fd] && !is_dev_null(fd)) result |= 1;
    if (!closed[fd] && !(open_file(fd) == before[fd])) result |= 4;
  }
  const int next = ::open("/dev/zero", O_RDONLY);
  if (next <= STDERR_FILENO) result |= 2;
  return result;
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNullAndOpenOnesKept) {
  const bool cases[][3] = {{false, true, false},
                           {true, true, true},
                           {true, false, false},
                           {false, false, true},
                           {false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "closed 0/1/2: " << c[0] << c[1] << c[2]);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(check_in_child(c[0], c[1], c[2]));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
