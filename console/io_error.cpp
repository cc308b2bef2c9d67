// The error latch and the text of its report. The location is kept in a fixed buffer
// ("operation(name)", cut to fit), so latching never allocates and never fails; it is
// only meaningful while io_error is non-zero. The report goes to the process's standard
// output through end_program_with_report, never through standard_output, which the latch
// has silenced.
#include "console/io_error.h"

#include <cstddef>
#include <initializer_list>

#include "console/program.h"
#include "console/text_stream.h"

uint16_t io_error = 0;

namespace {

// Longest operation name plus brackets, with room for the longest file name.
constexpr std::size_t location_max = 24 + stream_name_max;
char location[location_max + 1] = {};
std::size_t location_length = 0;

void append_text(char* out, std::size_t& length, std::size_t room, std::string_view text) {
  for (char c : text) {
    if (length == room) return;
    out[length++] = c;
  }
}

}  // namespace

void latch_io_error(uint16_t code, std::string_view operation, std::string_view name) {
  io_error = code;
  location_length = 0;
  for (std::string_view part : {operation, std::string_view("("), name, std::string_view(")")})
    append_text(location, location_length, location_max, part);
}

std::string_view io_error_location() { return {location, location_length}; }

void check_io_error() {
  if (io_error == 0) return;
  const int status = io_error & 0xFF;
  const char digits[3] = {static_cast<char>('0' + status / 100),
                          static_cast<char>('0' + status / 10 % 10),
                          static_cast<char>('0' + status % 10)};
  constexpr std::size_t room = location_max + 32;
  char report[room];
  std::size_t length = 0;
  append_text(report, length, room, "Runtime error ");
  append_text(report, length, room, {digits, 3});
  append_text(report, length, room, " at ");
  append_text(report, length, room, io_error_location());
  append_text(report, length, room, ".\r\n");
  end_program_with_report(status, {report, length});
}
