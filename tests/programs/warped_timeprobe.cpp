// timeprobe as its main runs it without --resume, on a console clock that runs a thousand
// times as fast as the real one: a pass's pause (sample_pause_ms) takes some 18 ms, so an
// end-to-end test sees passes go on at their times (while a terminal holds its output up,
// say) in a fraction of a second. Everything else is the real program's: the folder's lock, the
// terminal it opens, the files, the look from the environment, the signals.
#include <chrono>
#include <cstdint>

#include "console/base/descriptor_io.h"
#include "console/program/program.h"
#include "console/program/terminal_environment.h"
#include "console/terminal/console_clock.h"
#include "console/terminal/standard_descriptors.h"
#include "console/terminal/terminal_signals.h"
#include "console/text_console/console.h"
#include "timeprobe/run_lock.h"
#include "timeprobe/run_state.h"
#include "timeprobe/run_timeprobe.h"

namespace {

constexpr int64_t warp = 1000;

// Time runs `warp` times as fast from the moment the clock is made; a sleep is the real
// clock's, to the real moment of the deadline (rounded up, so that it is never short).
class WarpedClock final : public ConsoleClock {
 public:
  time_point now() override { return start_ + (real().now() - start_) * warp; }
  bool sleep_until(time_point deadline, int wake_fd) override {
    return sleep_watching_output(deadline, wake_fd, -1);
  }
  bool sleep_watching_output(time_point deadline, int wake_fd, int output_fd) override {
    const int64_t span = (deadline - start_).count();
    const time_point real_deadline = start_ + time_point::duration((span + warp - 1) / warp);
    real().sleep_watching_output(real_deadline, wake_fd, output_fd);
    return now() >= deadline;
  }

 private:
  static ConsoleClock& real() { return monotonic_clock(); }
  time_point start_ = real().now();
};

}  // namespace

int main() {
  ignore_write_signals();
  open_missing_standard_descriptors();
  const FolderLockResult lock = lock_run_folder();
  if (lock.lock != FolderLock::Taken) {
    write_all(2, lock.message + "\n");
    return folder_busy_status;
  }
  WarpedClock clock;
  ConsolePlatform platform;
  platform.clock = &clock;
  platform.look = terminal_look_from_environment();
  RunState run;
  return run_console_program(
      [&run](Console& console) {
        console.start();
        return run_timeprobe(console, run);
      },
      std::move(platform));
}
