// Preloaded into a real program (LD_PRELOAD) by an end-to-end test that must not wait
// out an 18.4 s pause: the program's monotonic clock can be moved on by the test, so
// that a pause ends at once, through the very clock reads, timer and poll() it makes in
// a real run. Nothing else about the program changes.
//
// Invariants:
// - CLOCK_MONOTONIC as the program reads it is the real one plus an offset that only
//   grows, so it never goes back; every other clock is left alone (the time of day the
//   records carry stays the real one);
// - the test lets pauses go by adding to a count in a shared file (WARPED_CLOCK_CONTROL
//   names it); each one it adds ends one long sleep: the one going on, or else the next.
//   A long sleep is a CLOCK_MONOTONIC timer set to a deadline more than long_sleep away.
//   Ending it moves the offset on by the rest of the sleep and fires the timer now, so
//   the program sees its deadline reached, exactly as after a real pause;
// - while no pause is let go, a long sleep is cut into slices of recheck: each slice
//   wakes the program, which finds its deadline not yet reached and sets the timer again,
//   and that is where the count is looked at. Without a count a sleep takes its real
//   length, so a test that lets nothing go is slow, never wrong.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int64_t nanoseconds_per_second = 1'000'000'000;
constexpr int64_t long_sleep = nanoseconds_per_second;
constexpr int64_t recheck = 20'000'000;

using clock_gettime_call = int (*)(clockid_t, timespec*);
using timerfd_settime_call = int (*)(int, int, const itimerspec*, itimerspec*);

int64_t as_nanoseconds(const timespec& t) {
  return int64_t{t.tv_sec} * nanoseconds_per_second + t.tv_nsec;
}

timespec as_timespec(int64_t ns) {
  return {static_cast<time_t>(ns / nanoseconds_per_second),
          static_cast<long>(ns % nanoseconds_per_second)};
}

class Warp {
 public:
  Warp()
      : real_clock_(reinterpret_cast<clock_gettime_call>(dlsym(RTLD_NEXT, "clock_gettime"))),
        real_settime_(
            reinterpret_cast<timerfd_settime_call>(dlsym(RTLD_NEXT, "timerfd_settime"))) {
    const char* path = std::getenv("WARPED_CLOCK_CONTROL");
    if (path == nullptr) return;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    void* mapped = mmap(nullptr, sizeof(uint64_t), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (mapped != MAP_FAILED) let_go_ = static_cast<const uint64_t*>(mapped);
  }

  int read_clock(clockid_t id, timespec* t) const {
    const int result = real_clock_(id, t);
    if (result == 0 && id == CLOCK_MONOTONIC) *t = as_timespec(as_nanoseconds(*t) + offset_);
    return result;
  }

  int set_timer(int fd, int flags, const itimerspec* setting, itimerspec* old) {
    if ((flags & TFD_TIMER_ABSTIME) == 0 || !monotonic_timer(fd) ||
        (setting->it_value.tv_sec == 0 && setting->it_value.tv_nsec == 0))
      return real_settime_(fd, flags, setting, old);
    timespec real_now{};
    real_clock_(CLOCK_MONOTONIC, &real_now);
    const int64_t now = as_nanoseconds(real_now);
    const int64_t rest = as_nanoseconds(setting->it_value) - offset_ - now;
    int64_t fire = now + rest;
    if (rest > long_sleep) {
      if (pauses_let_go() > taken_) {
        ++taken_;
        offset_ += rest;
        fire = now;
      } else {
        fire = now + recheck;
      }
    }
    itimerspec real = *setting;
    real.it_value = as_timespec(fire);
    return real_settime_(fd, flags, &real, old);
  }

 private:
  uint64_t pauses_let_go() const {
    return let_go_ == nullptr ? 0 : std::atomic_ref<const uint64_t>(*let_go_).load();
  }

  // The kernel's own record of the timer's clock, so that a descriptor the program moved
  // (dup) is still known.
  static bool monotonic_timer(int fd) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fdinfo/%d", fd);
    FILE* info = std::fopen(path, "re");
    if (info == nullptr) return false;
    char line[128];
    bool monotonic = false;
    int clock = -1;
    while (std::fgets(line, sizeof line, info) != nullptr)
      if (std::sscanf(line, "clockid: %d", &clock) == 1) monotonic = clock == CLOCK_MONOTONIC;
    std::fclose(info);
    return monotonic;
  }

  clock_gettime_call real_clock_;
  timerfd_settime_call real_settime_;
  const uint64_t* let_go_ = nullptr;
  uint64_t taken_ = 0;
  int64_t offset_ = 0;
};

Warp& warp() {
  static Warp instance;
  return instance;
}

}  // namespace

// The C library's declarations name their parameters with reserved identifiers, which
// ours must not take.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int clock_gettime(clockid_t id, timespec* t) { return warp().read_clock(id, t); }

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int timerfd_settime(int fd, int flags, const itimerspec* setting, itimerspec* old) {
  return warp().set_timer(fd, flags, setting, old);
}
