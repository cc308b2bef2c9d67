// The count is one 64-bit word in a shared mapping; the program's side only reads it.
#include "tests/support/warped_clock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <system_error>

WarpedClock::WarpedClock() : control_((folder_.path() / "pauses_let_go").string()) {
  const int fd = open(control_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || ftruncate(fd, sizeof(uint64_t)) != 0)
    throw std::system_error(errno, std::generic_category(), "warped clock control");
  void* mapped = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (mapped == MAP_FAILED)
    throw std::system_error(errno, std::generic_category(), "warped clock mapping");
  count_ = static_cast<uint64_t*>(mapped);
}

WarpedClock::~WarpedClock() { munmap(count_, sizeof(uint64_t)); }

EnvironmentChanges WarpedClock::environment() const {
  // The sanitizers' runtime wants to be the first library loaded; the preload comes first.
  std::string sanitizer = "ASAN_OPTIONS=verify_asan_link_order=0";
  if (const char* own = std::getenv("ASAN_OPTIONS"); own != nullptr && *own != '\0')
    sanitizer += std::string(":") + own;
  return {std::string("LD_PRELOAD=") + WARPED_CLOCK_PRELOAD,
          "WARPED_CLOCK_CONTROL=" + control_, sanitizer};
}

void WarpedClock::let_pause_go() { std::atomic_ref<uint64_t>(*count_).fetch_add(1); }
