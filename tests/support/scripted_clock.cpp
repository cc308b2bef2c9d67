// The scripted clock never sleeps; `pauses` holds exactly the pauses asked for, in order,
// and each moves the clock on by its length.
#include "tests/support/scripted_clock.h"

void ScriptedClock::pause_ms(uint16_t ms) {
  pauses.push_back(ms);
  now_ += std::chrono::milliseconds(ms);
  if (on_pause) on_pause(pauses.size() - 1);
}
