#pragma once
// The input/output error latch of a stream set (stream_set.h), which a console owns. 0
// at its start; the first failure stores its code and place, and nothing changes them
// after that: a failure is often followed by its consequences (closing a stream that
// never opened), and the report must name the cause.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/streams/text_stream.h"

// Longest operation name plus brackets, with room for the longest file name.
inline constexpr std::size_t io_error_location_max = 24 + stream_name_max;
// The system's reason for the failure as its report's line shows it, "NAME: TEXT" CR LF;
// the C library's longest text is 49 characters, and a longer one is cut.
inline constexpr std::size_t io_error_reason_max = stream_name_max + 2 + 64 + 2;

struct IoErrorLatch {
  uint16_t code = 0;  // io_error: 0 while nothing failed
  bool cut_back = false;
  std::size_t location_length = 0;
  char location[io_error_location_max + 1] = {};
  std::size_t reason_length = 0;  // 0: the failure has no system reason
  char reason[io_error_reason_max] = {};
};

// The codes, distinct per cause. A failed open is told apart by its reason.
namespace io_code {
inline constexpr uint16_t file_not_found = 2;  // append on a file that is not there
inline constexpr uint16_t path_not_found = 3;  // a folder in the name is missing
inline constexpr uint16_t too_many_open_files = 4;
inline constexpr uint16_t access_denied = 5;     // no permission, read-only
inline constexpr uint16_t open_failed = 12;      // any other reason an open fails
inline constexpr uint16_t link_refused = 18;     // the name is a symbolic link
inline constexpr uint16_t not_regular = 19;      // a FIFO, device, socket or folder
inline constexpr uint16_t changed_outside = 20;  // the size is not the one we left
inline constexpr uint16_t read_failed = 100;     // standard input that cannot be read
inline constexpr uint16_t write_failed = 101;    // a failed write, the disk full
inline constexpr uint16_t not_open = 103;        // closing a stream that is not open
inline constexpr uint16_t not_open_for_reading = 104;
inline constexpr uint16_t not_open_for_writing = 105;
}  // namespace io_code

// Stores `code` and remembers where it happened (operation and file) and why, for the
// report; does nothing once a failure is latched. `error_number` is the errno the failing
// call gave, 0 where no system call failed. It is kept only for the codes a system
// failure causes: a refused link, a file that is not regular, one changed from outside
// and a stream in the wrong state are the program's own judgement, which the code says
// in full.
void latch_io_error(IoErrorLatch& latch, uint16_t code, std::string_view operation,
                    std::string_view name, int error_number = 0);
// The latched failure was a write that failed part-way, and the file was cut back to
// where it ended before: the report says so.
void note_io_error_cut_back(IoErrorLatch& latch);

// The location text of the last failure, as the report shows it.
std::string_view io_error_location(const IoErrorLatch& latch);

// The report of the latched failure: "Runtime error NNN at LOCATION." CR LF, NNN being
// io_error's low 8 bits as three digits; then, where the system gave a reason, the line
// "NAME: REASON" CR LF (NAME as in LOCATION, REASON the system's text for the errno);
// last, after a cut-back, a line that says so. Meaningful only while io_error is non-zero.
struct IoErrorReport {
  char text[384];
  std::size_t length;
  std::string_view view() const { return {text, length}; }
};
IoErrorReport io_error_report(const IoErrorLatch& latch);
