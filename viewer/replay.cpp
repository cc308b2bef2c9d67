// The replay draws through the console with the very routine the check draws a model
// with (pass_rebuild.h), so the final screen is the check's screen cell for cell. Frames
// follow the schedule (replay_schedule.h) on the console's clock: each frame draws the
// passes that are due, shows them and waits for the next one's deadline, looking for a
// key between short pauses. Every wait has a pause of a few milliseconds before its key
// check, so that key_waiting's own slice stays at its shortest even when drawing falls
// behind and the next deadline has already passed; the passes due by then share a frame.
#include "viewer/replay.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "console/program/program.h"
#include "console/terminal/console_clock.h"
#include "console/text_console/console.h"
#include "run_format/pass_clocks.h"
#include "run_format/pass_rebuild.h"
#include "viewer/console_view.h"
#include "viewer/pass_timing.h"

namespace {

using std::chrono::milliseconds;

constexpr milliseconds longest_frame_pause{20};
constexpr milliseconds shortest_frame_pause{3};  // more than key_waiting's back-to-back gap

struct Replay {
  const RunDirectory& run;
  const CheckResult& result;
  ReplayPace pace;
};

// Waits until `deadline`; the answer of a key typed before it, if one was.
std::optional<KeyAnswer> wait_for(Console& console, ConsoleClock::time_point deadline) {
  ConsoleClock& clock = console.clock();
  do {
    const auto left = std::chrono::ceil<milliseconds>(deadline - clock.now());
    console.pause_ms(
        static_cast<uint16_t>(std::clamp(left, shortest_frame_pause, longest_frame_pause).count()));
    if (console.key_waiting()) return take_key(console);
  } while (clock.now() < deadline);
  return std::nullopt;
}

// Draws passes until all are drawn; false when the user asked to quit.
bool build_up(const Replay& replay, ConsoleScreen& screen) {
  Console& console = screen.console;
  const CheckResult& r = replay.result;
  PassClocks clocks(replay.run);
  const ConsoleClock::time_point start = console.clock().now();
  auto due = [&](uint32_t index) { return start + pass_due(replay.pace, index); };
  bool jump = false;
  uint32_t last = r.drawn_passes;  // fewer if the clock file has shrunk since the check
  uint32_t done = 0;
  ClockSample clock;
  for (;;) {
    const auto now = console.clock().now();
    for (; done < last && (jump || due(done) <= now); ++done) {
      if (!clocks.next(clock)) {
        last = done;
        break;
      }
      draw_pass(screen, r.parameters, counter_of(r.parameters, done), clock);
    }
    console.show();
    if (jump || done >= last) return true;
    const std::optional<KeyAnswer> key = wait_for(console, due(done));
    if (key == KeyAnswer::Quit) return false;
    jump = key.has_value();
  }
}

int replay_routine(Console& console, const Replay& replay) {
  console.start();
  ConsoleScreen screen{console};
  if (replay.run.log().complete()) draw_exploration_line(screen);
  if (!build_up(replay, screen)) return 0;
  if (take_key(console) == KeyAnswer::Quit) return 0;
  show_summary(console, replay.result, time_passes(replay.run, replay.result.drawn_passes),
               replay.run.path());
  take_key(console);
  return 0;
}

// The replay on the console that `run_program` builds or was given.
template <typename RunProgram>
int replay_run_on(const RunDirectory& run, const CheckResult& result, uint32_t speed,
                  RunProgram run_program) {
  const ReplayPace pace =
      speed != 0 ? pace_of_speed(speed) : default_replay_pace(result.drawn_passes);
  const Replay replay{run, result, pace};
  return run_program([&replay](Console& console) { return replay_routine(console, replay); });
}

}  // namespace

int replay_run(const RunDirectory& run, const CheckResult& result, uint32_t speed,
               const TerminalLook& look) {
  ConsolePlatform platform;
  platform.alternate_screen = true;
  platform.look = look;
  return replay_run_on(run, result, speed, [&](const ConsoleRoutine& routine) {
    return run_console_program(routine, std::move(platform));
  });
}

int replay_run(Console& console, const RunDirectory& run, const CheckResult& result,
               uint32_t speed) {
  return replay_run_on(run, result, speed, [&](const ConsoleRoutine& routine) {
    return run_console_program(console, routine);
  });
}
