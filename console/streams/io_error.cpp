// The error latch and the text of its report. The location is kept in a fixed buffer
// ("operation(name)", cut to fit), so latching never allocates and never fails; it is
// only meaningful while io_error is non-zero. Ending the program with the report is the
// program layer's business; this only says what the report reads.
#include "console/streams/io_error.h"

#include <cstddef>
#include <initializer_list>

#include "console/streams/stream_set.h"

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

uint16_t io_error() {
  const StreamSet* set = current_stream_set();
  return set != nullptr ? set->latch.code : 0;
}

void latch_io_error(uint16_t code, std::string_view operation, std::string_view name) {
  StreamSet* set = current_stream_set();
  if (set == nullptr || set->latch.code != 0) return;
  IoErrorLatch& latch = set->latch;
  latch.code = code;
  latch.cut_back = false;
  latch.location_length = 0;
  for (std::string_view part : {operation, std::string_view("("), name, std::string_view(")")})
    append_text(latch.location, latch.location_length, location_max, part);
}

std::string_view io_error_location() {
  const StreamSet* set = current_stream_set();
  if (set == nullptr) return {};
  return {set->latch.location, set->latch.location_length};
}

void note_io_error_cut_back() {
  if (StreamSet* set = current_stream_set()) set->latch.cut_back = true;
}

IoErrorReport io_error_report() {
  static_assert(sizeof(IoErrorReport::text) >= location_max + 24 + cut_back_line.size(),
                "the longest report fits");
  const int status = io_error() & 0xFF;
  const char digits[3] = {static_cast<char>('0' + status / 100),
                          static_cast<char>('0' + status / 10 % 10),
                          static_cast<char>('0' + status % 10)};
  IoErrorReport report{};
  constexpr std::size_t room = sizeof report.text;
  for (std::string_view part :
       {std::string_view("Runtime error "), std::string_view(digits, 3), std::string_view(" at "),
        io_error_location(), std::string_view(".\r\n")})
    append_text(report.text, report.length, room, part);
  const StreamSet* set = current_stream_set();
  if (set != nullptr && set->latch.cut_back)
    append_text(report.text, report.length, room, cut_back_line);
  return report;
}
