// The error latch and the text of its report. The location ("operation(name)") and the
// system's reason ("name: text") are kept in fixed buffers, cut to fit, so latching
// never allocates and never fails; they are only meaningful while io_error is non-zero.
// Ending the program with the report is the program layer's business; this only says
// what the report reads.
#include "console/streams/io_error.h"

#include <cstddef>
#include <cstring>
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

// The codes whose cause the program judged itself: an errno that came along (ELOOP for
// a link, ENXIO for a FIFO) would only mislead, and the code's meaning is the reason.
constexpr uint16_t own_judgement_codes[] = {
    io_code::link_refused, io_code::not_regular,          io_code::changed_outside,
    io_code::not_open,     io_code::not_open_for_reading, io_code::not_open_for_writing};

bool has_system_reason(uint16_t code, int error_number) {
  if (error_number == 0) return false;
  for (uint16_t own : own_judgement_codes)
    if (code == own) return false;
  return true;
}

// strerror_r comes in two forms: the GNU one returns the text (in the buffer or not),
// the POSIX one fills the buffer and returns 0. Overloading takes whichever is declared.
[[maybe_unused]] const char* strerror_r_text(const char* text, const char*) { return text; }
[[maybe_unused]] const char* strerror_r_text(int result, const char* buffer) {
  return result == 0 ? buffer : "Unknown error";
}

// "NAME: REASON" CR LF into the latch. strerror_r, as strerror is not thread-safe; the
// text is taken at the failure, while its errno is known, into the latch's own buffer.
void store_reason(IoErrorLatch& latch, std::string_view name, int error_number) {
  char text[96] = {};
  const char* reason = strerror_r_text(::strerror_r(error_number, text, sizeof text), text);
  constexpr std::size_t room = sizeof latch.reason - 2;  // CR LF always fit
  latch.reason_length = 0;
  for (std::string_view part : {name, std::string_view(": "), std::string_view(reason)})
    append_text(latch.reason, latch.reason_length, room, part);
  append_text(latch.reason, latch.reason_length, sizeof latch.reason, "\r\n");
}

}  // namespace

void latch_io_error(IoErrorLatch& latch, uint16_t code, std::string_view operation,
                    std::string_view name, int error_number) {
  if (latch.code != 0) return;
  latch.code = code;
  latch.cut_back = false;
  latch.location_length = 0;
  for (std::string_view part : {operation, std::string_view("("), name, std::string_view(")")})
    append_text(latch.location, latch.location_length, location_max, part);
  latch.reason_length = 0;
  if (has_system_reason(code, error_number)) store_reason(latch, name, error_number);
}

std::string_view io_error_location(const IoErrorLatch& latch) {
  return {latch.location, latch.location_length};
}

void note_io_error_cut_back(IoErrorLatch& latch) { latch.cut_back = true; }

IoErrorReport io_error_report(const IoErrorLatch& latch) {
  static_assert(
      sizeof(IoErrorReport::text) >= location_max + 24 + io_error_reason_max + cut_back_line.size(),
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
  // The reason explains the failure, so it follows it; the cut-back is what was done
  // about it afterwards.
  append_text(report.text, report.length, room, {latch.reason, latch.reason_length});
  if (latch.cut_back) append_text(report.text, report.length, room, cut_back_line);
  return report;
}
