// The error latch and the text of its report. The location is kept in a fixed buffer
// ("operation(name)", cut to fit), so latching never allocates and never fails; it is
// only meaningful while io_error is non-zero. Ending the program with the report is the
// program layer's business; this only says what the report reads.
#include "console/streams/io_error.h"

#include <cstddef>
#include <initializer_list>

namespace {

constexpr std::size_t location_max = io_error_location_max;

constexpr std::string_view cut_back_line =
    "The file was cut back to the end of its last whole step.\r\n";

void append_text(char* out, std::size_t& length, std::size_t room, std::string_view text) {
  for (char c : text) {
    if (length == room) return;
    out[length++] = c;
  }
}

}  // namespace

void latch_io_error(IoErrorLatch& latch, uint16_t code, std::string_view operation,
                    std::string_view name) {
  if (latch.code != 0) return;
  latch.code = code;
  latch.cut_back = false;
  latch.location_length = 0;
  for (std::string_view part : {operation, std::string_view("("), name, std::string_view(")")})
    append_text(latch.location, latch.location_length, location_max, part);
}

std::string_view io_error_location(const IoErrorLatch& latch) {
  return {latch.location, latch.location_length};
}

void note_io_error_cut_back(IoErrorLatch& latch) { latch.cut_back = true; }

IoErrorReport io_error_report(const IoErrorLatch& latch) {
  static_assert(sizeof(IoErrorReport::text) >= location_max + 24 + cut_back_line.size(),
                "the longest report fits");
  const int status = latch.code & 0xFF;
  const char digits[3] = {static_cast<char>('0' + status / 100),
                          static_cast<char>('0' + status / 10 % 10),
                          static_cast<char>('0' + status % 10)};
  IoErrorReport report{};
  constexpr std::size_t room = sizeof report.text;
  for (std::string_view part :
       {std::string_view("Runtime error "), std::string_view(digits, 3), std::string_view(" at "),
        io_error_location(latch), std::string_view(".\r\n")})
    append_text(report.text, report.length, room, part);
  if (latch.cut_back)
    append_text(report.text, report.length, room, cut_back_line);
  return report;
}
