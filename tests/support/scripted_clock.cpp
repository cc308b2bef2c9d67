// The scripted clock never sleeps; `pauses` holds exactly the pauses asked for, in order.
// A sleep that is not woken moves the clock on to its deadline. A pause begins with a
// sleep that does not follow an early wake-up; a break always ends a pause, so a sleep
// woken by one is the pause's last.
#include "tests/support/scripted_clock.h"

#include "console/terminal/break_request.h"

void ScriptedClock::wake(std::chrono::microseconds after) {
  woken_ = true;
  woken_after_ = after;
}

bool ScriptedClock::sleep_until(time_point deadline, int) {
  sleeps.push_back(deadline);
  if (!in_pause_) {
    const auto length = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now_);
    pauses.push_back(static_cast<uint16_t>(length.count()));
    woken_ = false;
    if (on_pause) on_pause(pauses.size() - 1);
  }
  if (woken_ || break_requested()) {
    if (woken_ && now_ + woken_after_ < deadline) now_ += woken_after_;
    in_pause_ = !break_requested();
    woken_ = false;
    return false;
  }
  if (now_ < deadline) now_ = deadline;
  in_pause_ = false;
  return true;
}
