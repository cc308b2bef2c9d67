// The passes are drawn again on a model screen, since where a mark lands depends on every
// pass before it; a row is written as soon as its mark is drawn.
#include "viewer/csv_export.h"

#include "console/screen/screen_model.h"
#include "run_format/pass_clocks.h"
#include "run_format/pass_rebuild.h"
#include "viewer/run_report.h"

void write_csv(const RunDirectory& run, const CheckResult& result, std::FILE* out) {
  std::fputs("pass,counter,class,hundredths,time,mark_column,mark_row,cursor_column,cursor_row\n",
             out);
  ScreenModel screen;
  draw_exploration_line(screen);
  PassClocks clocks(run);
  ClockSample clock;
  for (uint32_t index = 0; index < result.drawn_passes && clocks.next(clock); ++index) {
    const RebuiltPass pass =
        draw_pass(screen, result.parameters, counter_of(result.parameters, index), clock);
    for (std::size_t m = 0; m < pass.mark_count; ++m) {
      const RebuiltMark& mark = pass.marks[m];
      std::fprintf(out, "%u,%d,%s,%u,%s,%u,%u,%u,%u\n", index + 1, pass.counter,
                   class_name(mark.event_class).data(), clock.hundredths,
                   time_of_day_text(clock).c_str(), mark.drawn.x, mark.drawn.y, mark.after.x,
                   mark.after.y);
    }
  }
}
