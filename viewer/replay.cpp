// The replay draws through the console with the very routine the check draws a model
// with (pass_rebuild.h), so the final screen is the check's screen cell for cell. Frames
// are paced by the wall clock: each frame draws the passes that are due, shows them, and
// waits about 20 ms in pause_ms before it asks for a key, so that key_waiting's own
// slice stays at its shortest and the drawing does not stutter.
#include "viewer/replay.h"

#include <chrono>

#include "console/program/program.h"
#include "console/screen/pc_palette.h"
#include "console/text_console/console.h"
#include "viewer/pass_clocks.h"
#include "viewer/pass_rebuild.h"
#include "viewer/run_report.h"

namespace {

constexpr uint16_t frame_pause_ms = 20;
constexpr uint32_t replay_seconds = 10;
constexpr uint8_t summary_colour = pc_colour::light_grey;

// The console as a screen for draw_pass.
struct ConsoleScreen {
  void clear() { clear_screen(); }
  void set_text_colour(uint8_t c) { ::set_text_colour(c); }
  void move_cursor(uint8_t x, uint8_t y) { ::move_cursor(x, y); }
  void put(uint8_t byte) {
    const char c = static_cast<char>(byte);
    console_write({&c, 1});
  }
  int column() const { return cursor_column(); }
  int row() const { return cursor_row(); }
};

struct Replay {
  const RunDirectory* run = nullptr;
  const CheckResult* result = nullptr;
  uint32_t speed = 1;
};

Replay replay;

enum class KeyAnswer { Other, Quit };

KeyAnswer take_key() {
  const std::optional<Key> key = console_read_key();
  if (!key) return KeyAnswer::Quit;
  if (key->kind == KeyKind::Escape) return KeyAnswer::Quit;
  if (key->kind == KeyKind::Character && (key->value == 'q' || key->value == 'Q'))
    return KeyAnswer::Quit;
  return KeyAnswer::Other;
}

// Draws passes until all are drawn; false when the user asked to quit.
bool build_up(ConsoleScreen& screen) {
  const CheckResult& r = *replay.result;
  PassClocks clocks(*replay.run);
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

void show_summary() {
  set_text_colour(summary_colour);
  clear_screen();
  const std::vector<std::string> lines = summary_lines(*replay.result, replay.run->path());
  for (const std::string& line : lines) {
    console_write(line);
    console_write("\r\n");
  }
  console_write("Press a key to end.");
  console_show();
}

int replay_routine() {
  console_start();
  ConsoleScreen screen;
  if (replay.run->log().complete()) draw_exploration_line(screen);
  if (!build_up(screen)) return 0;
  if (take_key() == KeyAnswer::Quit) return 0;
  show_summary();
  take_key();
  return 0;
}

}  // namespace

uint32_t default_replay_speed(uint32_t passes) {
  return passes <= replay_seconds ? 1 : (passes + replay_seconds - 1) / replay_seconds;
}

int replay_run(const RunDirectory& run, const CheckResult& result, uint32_t speed) {
  replay = {&run, &result, speed != 0 ? speed : default_replay_speed(result.drawn_passes)};
  return run_console_program(replay_routine);
}
