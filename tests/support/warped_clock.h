#pragma once
// A real program's pauses, ended by the test: a program started with environment()
// runs with warped_clock_preload, whose monotonic clock jumps over a long sleep (a
// pause) each time the test lets one go. So an end-to-end test drives the very path of a
// real pause (the clock, the timer, the wake-up) without waiting 18.4 s for it. What
// follows a pause let go is waited for no longer than the harness's default time-out,
// so a clock that did not warp fails its test instead of only slowing it. The count
// lives in a file of its own, outside the run's folder, gone with the object.
#include <cstdint>
#include <string>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch_directory.h"

class WarpedClock {
 public:
  WarpedClock();
  ~WarpedClock();
  WarpedClock(const WarpedClock&) = delete;
  WarpedClock& operator=(const WarpedClock&) = delete;

  // The changes that start a program on this clock (for a Pty, or in front of a shell
  // script's own): the preload, the count's file, and the sanitizer's consent to a
  // library loaded before its own.
  EnvironmentChanges environment() const;
  // Ends the long sleep going on in the program, or else its next one.
  void let_pause_go();

 private:
  ScratchDirectory folder_{"warped_clock"};
  std::string control_;
  uint64_t* count_ = nullptr;
};
