// The scripted clock never sleeps; `pauses` holds exactly the pauses asked for, in order.
#include "tests/support/scripted_clock.h"

void ScriptedClock::pause_ms(uint16_t ms) {
  pauses.push_back(ms);
  if (on_pause) on_pause(pauses.size() - 1);
}
