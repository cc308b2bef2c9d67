#include "console/base/descriptor_io.h"

#include <unistd.h>

#include <cerrno>

std::size_t write_all(int fd, const void* bytes, std::size_t length) {
  const auto* next = static_cast<const char*>(bytes);
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd, next + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of nothing would only repeat; it ends the attempt like a failure.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

void drain_descriptor(int fd) {
  char sink[64];
  while (::read(fd, sink, sizeof sink) > 0) {
  }
}
