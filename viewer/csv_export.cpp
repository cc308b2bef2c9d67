// A row is written as soon as its mark is drawn again, field by field in place.
#include "viewer/csv_export.h"

#include <algorithm>
#include <array>

#include "viewer/drawn_passes.h"
#include "viewer/output_writer.h"
#include "viewer/run_report.h"

namespace {

constexpr std::string_view header =
    "pass,counter,class,hundredths,time,mark_column,mark_row,cursor_column,cursor_row\n";
constexpr std::size_t time_size = 11;  // hh:mm:ss.cc
constexpr std::size_t class_name_max = 5;  // "Black", "Green", "White"
// Eight numbers, the class, the time and nine separators.
constexpr std::size_t row_max = 8 * OutputWriter::number_max + class_name_max + time_size + 9;

// hh:mm:ss.cc, as time_of_day_text writes it.
char* put_time(char* at, const ClockSample& c) {
  at = put_byte(put_two_digits(at, c.hour), ':');
  at = put_byte(put_two_digits(at, c.minute), ':');
  at = put_byte(put_two_digits(at, c.second), '.');
  return put_two_digits(at, c.hundredths);
}

}  // namespace

void write_csv(const RunDirectory& run, const CheckResult& result, std::FILE* out) {
  OutputWriter csv(out);
  csv.text(header);
  DrawnPasses passes(run, result);
  for (RebuiltPass pass; passes.next(pass);) {
    for (std::size_t m = 0; m < pass.mark_count; ++m) {
      const RebuiltMark& mark = pass.marks[m];
      const std::string_view name = class_name(mark.event_class);
      char* at = csv.reserve(row_max);
      at = put_byte(put_number(at, passes.index() + 1), ',');
      at = put_byte(put_number(at, pass.counter), ',');
      at = put_byte(put_text(at, name.substr(0, class_name_max)), ',');
      at = put_byte(put_number(at, pass.clock.hundredths), ',');
      at = put_time(at, pass.clock);
      for (const unsigned field : {mark.drawn.x, mark.drawn.y, mark.after.x, mark.after.y})
        at = put_number(put_byte(at, ','), field);
      csv.commit(put_byte(at, '\n'));
    }
  }
}
