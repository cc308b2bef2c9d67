#pragma once
// Buffered byte streams over files in the current directory or over the console, with
// the process-wide error latch io_error. While io_error is non-zero every write, line
// end, read and line-read end does nothing (reads yield 0 or empty text at once); bind,
// create, append and close still act. Nothing is allocated: the buffer is part of the
// stream.
#include <cstddef>
#include <cstdint>
#include <string_view>

enum class StreamState : uint8_t { closed, reading, writing };
enum class StreamDevice : uint8_t { file, console };

inline constexpr std::size_t stream_name_max = 79;
inline constexpr std::size_t stream_buffer_size = 4096;

// Laid out for the bind, open, write and close of one file, which run between system
// calls on cold caches: the fields and a name of up to 31 characters share the first
// cache line, and a write of up to 16 bytes lands in the second.
struct alignas(64) TextStream {
  TextStream() = default;
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  // A stream still open when it goes away is written out and closed.
  ~TextStream();

  StreamState state = StreamState::closed;
  StreamDevice device = StreamDevice::file;
  bool input_ended = false;  // console input reached its end (no terminal only)
  int fd = -1;
  std::size_t count = 0;     // bytes held in buffer
  std::size_t position = 0;  // next byte to read from buffer
  TextStream* next_open = nullptr;  // the chain of open streams, closed at program end
  char name[stream_name_max + 1] = {};
  uint8_t buffer[stream_buffer_size];
};

// The console streams, open from console_start on.
extern TextStream standard_input;
extern TextStream standard_output;

void bind_stream(TextStream& s, std::string_view name);  // longer names are cut to 79
void create_stream(TextStream& s);  // creates or empties the file, opens for writing
void append_stream(TextStream& s);  // existing file, for writing at its end
void close_stream(TextStream& s);   // writes out the buffer, releases the file regardless

void write_string(TextStream& s, std::string_view text);
void write_char(TextStream& s, uint8_t byte);
void write_zstring(TextStream& s, const uint8_t* bytes);  // up to the first 0; null: nothing
void write_int32(TextStream& s, int32_t value);
void end_write(TextStream& s);  // console: shows what was written; files: nothing
void end_line(TextStream& s);   // CR LF, then end_write

int32_t read_int32(TextStream& s);
// Up to 255 bytes before the next CR; the CR and any excess stay unread. Returns length.
inline constexpr std::size_t line_text_max = 255;
std::size_t read_line_text(TextStream& s, char* out);  // out: line_text_max bytes
void end_line_read(TextStream& s);

// Writes out and closes every stream still open (program end does this).
void close_all_streams();

// Binds the console streams to the console (console_start does this).
void bind_console_streams();
