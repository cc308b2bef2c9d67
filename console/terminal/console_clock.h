#pragma once
// The seam for time: pauses, and the monotonic time the console measures its own waits
// by (how long a key check has been repeating, when an escape sequence began). The real
// clock sleeps to a monotonic deadline and can be woken through the signal wake-up pipe;
// tests replace it with a scripted clock that records the pauses, returns at once and
// tells whatever time the test sets.
#include <chrono>

class ConsoleClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;

  virtual ~ConsoleClock() = default;
  // Monotonic time: never goes back, unaffected by changes of the wall clock.
  virtual time_point now() = 0;
  // Sleeps until `deadline`, or until `wake_fd` (the read end of a non-blocking pipe, -1
  // for none) has data, which it then drains. True once the deadline has passed (never
  // earlier), false when woken first: the caller looks at what happened and sleeps on to
  // the same deadline.
  virtual bool sleep_until(time_point deadline, int wake_fd) = 0;
  // The same, woken early (false) as well once `output_fd` (-1: none) can take bytes:
  // the terminal that held up the console's output. A clock that never really sleeps has
  // no need to watch it, and by default does not.
  virtual bool sleep_watching_output(time_point deadline, int wake_fd, int output_fd) {
    static_cast<void>(output_fd);
    return sleep_until(deadline, wake_fd);
  }
};

// The real one: CLOCK_MONOTONIC; a sleep is one poll() of a timer set to the absolute
// deadline and of the wake-up pipe.
ConsoleClock& monotonic_clock();
