#pragma once
// Rebuilding a run's screen pass by pass, as the run drew it. The drawing is written once,
// against any screen that offers the console's operations (clear, set_text_colour,
// move_cursor, put, column, row): a ScreenModel for the check and the exports, the
// console itself for the replay. So the replay and the check cannot draw differently,
// and neither restates a formula: targets, classes, colours and marks all come from the
// run's model.
#include <array>
#include <cstddef>
#include <cstdint>

#include "run_format/model/event_classes.h"
#include "run_format/model/exploration_line.h"
#include "run_format/model/probe_targets.h"
#include "run_format/model/run_values.h"

struct CellPosition {
  uint8_t x = 0;
  uint8_t y = 0;
  friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

struct RebuiltMark {
  EventClass event_class = EventClass::Black;
  CellPosition drawn;  // the cursor when the mark was drawn
  CellPosition after;  // the cursor after it, as the record names it
};

// A pass draws one mark, two for hundredths 1, none for a reading above 99.
inline constexpr std::size_t max_marks_per_pass = max_marks_per_reading;

struct RebuiltPass {
  int16_t counter = 0;
  ClockSample clock;
  std::array<RebuiltMark, max_marks_per_pass> marks{};
  std::size_t mark_count = 0;
};

template <class Screen>
CellPosition cursor_of(const Screen& screen) {
  return {static_cast<uint8_t>(screen.column()), static_cast<uint8_t>(screen.row())};
}

// What the run shows before its first pass, on a screen whose colour is still the one
// the run had before (the caller's concern only for the console: the model starts in it).
template <class Screen>
void draw_exploration_line(Screen& screen) {
  screen.set_text_colour(exploration_clear_colour);
  screen.clear();
  screen.set_text_colour(exploration_colour);
  for (char c : exploration_line) screen.put(static_cast<uint8_t>(c));
}

// One pass: the two cursor moves (each ignored off screen by the screen itself), then a
// mark per class test that holds, in test order (reading_marks).
template <class Screen>
RebuiltPass draw_pass(Screen& screen, const RunParameters& p, int16_t counter,
                      const ClockSample& clock) {
  RebuiltPass pass;
  pass.counter = counter;
  pass.clock = clock;
  const ProbeTargets targets = probe_targets(clock, p);
  screen.move_cursor(targets.first.x, targets.first.y);
  screen.move_cursor(targets.second.x, targets.second.y);
  const ReadingMarks marks = reading_marks(clock.hundredths);
  for (std::size_t m = 0; m < marks.count; ++m) {
    const EventClass event_class = marks.classes[m];
    const EventClassInfo& info = event_class_info(event_class);
    RebuiltMark& mark = pass.marks[pass.mark_count++];
    mark.event_class = event_class;
    mark.drawn = cursor_of(screen);
    screen.set_text_colour(info.colour);
    screen.put(info.mark);
    mark.after = cursor_of(screen);
  }
  return pass;
}
