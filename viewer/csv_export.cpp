// A row is written as soon as its mark is drawn again, field by field into one buffer.
#include "viewer/csv_export.h"

#include "viewer/drawn_passes.h"
#include "viewer/output_writer.h"
#include "viewer/run_report.h"

namespace {

// hh:mm:ss.cc, as time_of_day_text writes it.
void write_time(OutputWriter& out, const ClockSample& c) {
  out.two_digits(c.hour);
  out.byte(':');
  out.two_digits(c.minute);
  out.byte(':');
  out.two_digits(c.second);
  out.byte('.');
  out.two_digits(c.hundredths);
}

}  // namespace

void write_csv(const RunDirectory& run, const CheckResult& result, std::FILE* out) {
  OutputWriter csv(out);
  csv.text("pass,counter,class,hundredths,time,mark_column,mark_row,cursor_column,cursor_row\n");
  DrawnPasses passes(run, result);
  for (RebuiltPass pass; passes.next(pass);) {
    for (std::size_t m = 0; m < pass.mark_count; ++m) {
      const RebuiltMark& mark = pass.marks[m];
      const unsigned fields[] = {mark.drawn.x, mark.drawn.y, mark.after.x, mark.after.y};
      csv.number(passes.index() + 1);
      csv.byte(',');
      csv.number(pass.counter);
      csv.byte(',');
      csv.text(class_name(mark.event_class));
      csv.byte(',');
      csv.number(pass.clock.hundredths);
      csv.byte(',');
      write_time(csv, pass.clock);
      for (const unsigned field : fields) {
        csv.byte(',');
        csv.number(field);
      }
      csv.byte('\n');
    }
  }
}
