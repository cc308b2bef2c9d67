#pragma once
// A console clock for tests: every pause returns at once and is recorded in order, and
// time stands still except where a pause, a wait that timed out or the test moves it on.
// A test can end a pause early from inside it: with request_break() (as Ctrl-C would),
// or with wake() after raising a terminal event (a resize, a continue), after which the
// console sleeps on to the same deadline.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "console/terminal/console_clock.h"

class ScriptedClock : public ConsoleClock {
 public:
  // The length of every pause asked for, in order, whether or not it ran to its end.
  std::vector<uint16_t> pauses;
  // Every deadline slept to, in order: a pause woken and resumed shows its deadline twice.
  std::vector<time_point> sleeps;
  // Called inside the index-th pause (0-based), after it was recorded, at its start.
  std::function<void(std::size_t index)> on_pause;

  bool sleep_until(time_point deadline, int wake_fd) override;
  time_point now() override { return now_; }
  void advance(std::chrono::microseconds by) { now_ += by; }
  // From inside on_pause: the sleep going on ends early, `after` into the pause.
  void wake(std::chrono::microseconds after = std::chrono::microseconds(0));

 private:
  time_point now_{std::chrono::hours(1)};
  bool in_pause_ = false;  // the last sleep was woken early: the next one goes on with it
  bool woken_ = false;
  std::chrono::microseconds woken_after_{0};
};
