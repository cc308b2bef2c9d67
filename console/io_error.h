#pragma once
// The process-wide input/output error latch. 0 at start; the first failure stores a
// code, a later failure stores its code over it, and nothing clears it.
#include <cstdint>
#include <string_view>

extern uint16_t io_error;

// The codes, distinct per cause. A failed open is told apart by its reason.
namespace io_code {
inline constexpr uint16_t file_not_found = 2;        // append on a file that is not there
inline constexpr uint16_t path_not_found = 3;        // a folder in the name is missing
inline constexpr uint16_t too_many_open_files = 4;
inline constexpr uint16_t access_denied = 5;         // no permission, read-only, a folder
inline constexpr uint16_t open_failed = 12;          // any other reason an open fails
inline constexpr uint16_t write_failed = 101;        // a failed write, the disk full
inline constexpr uint16_t not_open = 103;            // closing a stream that is not open
inline constexpr uint16_t not_open_for_reading = 104;
inline constexpr uint16_t not_open_for_writing = 105;
inline constexpr uint16_t bad_number = 106;          // read_int32 met no valid integer
}  // namespace io_code

// Stores `code` and remembers where it happened (operation and file), for the report.
void latch_io_error(uint16_t code, std::string_view operation, std::string_view name);

// The location text of the last failure, as the report shows it.
std::string_view io_error_location();

// If io_error is set: ends the program with its low 8 bits as status and the report
// "Runtime error NNN at LOCATION." CR LF on the process's standard output.
void check_io_error();
