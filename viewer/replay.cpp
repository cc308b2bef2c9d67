// The replay draws through the console with the very routine the check draws a model
// with (pass_rebuild.h), so the final screen is the check's screen cell for cell. Frames
// are paced by the wall clock: each frame draws the passes that are due, shows them, and
// waits about 20 ms in pause_ms before it asks for a key, so that key_waiting's own
// slice stays at its shortest and the drawing does not stutter.
#include "viewer/replay.h"

#include <chrono>
#include <utility>

#include "console/program/program.h"
#include "console/text_console/console.h"
#include "viewer/console_view.h"
#include "viewer/pass_clocks.h"
#include "viewer/pass_rebuild.h"

namespace {

constexpr uint16_t frame_pause_ms = 20;
constexpr uint32_t replay_seconds = 10;

struct Replay {
  const RunDirectory& run;
  const CheckResult& result;
  uint32_t speed = 1;
};

// Draws passes until all are drawn; false when the user asked to quit.
bool build_up(const Replay& replay, ConsoleScreen& screen) {
  const CheckResult& r = replay.result;
  PassClocks clocks(replay.run);
  const auto start = std::chrono::steady_clock::now();
  bool jump = false;
  uint32_t done = 0;
  ClockSample clock;
  while (done < r.drawn_passes) {
    const auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    const double due = jump ? r.drawn_passes : elapsed.count() * replay.speed + 1;
    while (done < r.drawn_passes && done < due && clocks.next(clock)) {
      draw_pass(screen, r.parameters, counter_of(r.parameters, done), clock);
      ++done;
    }
    if (jump || done >= r.drawn_passes) break;
    console_show();
    pause_ms(frame_pause_ms);
    if (key_waiting()) {
      if (take_key() == KeyAnswer::Quit) return false;
      jump = true;
    }
  }
  console_show();
  return true;
}

int replay_routine(const Replay& replay) {
  console_start();
  ConsoleScreen screen;
  if (replay.run.log().complete()) draw_exploration_line(screen);
  if (!build_up(replay, screen)) return 0;
  if (take_key() == KeyAnswer::Quit) return 0;
  show_summary(replay.result, replay.run.path());
  take_key();
  return 0;
}

}  // namespace

uint32_t default_replay_speed(uint32_t passes) {
  return passes <= replay_seconds ? 1 : (passes + replay_seconds - 1) / replay_seconds;
}

int replay_run(const RunDirectory& run, const CheckResult& result, uint32_t speed,
               ConsolePlatform platform) {
  const Replay replay{run, result, speed != 0 ? speed : default_replay_speed(result.drawn_passes)};
  platform.alternate_screen = true;
  return run_console_program([&replay] { return replay_routine(replay); }, std::move(platform));
}
