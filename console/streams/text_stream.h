#pragma once
// Buffered byte streams over regular files in the current directory or over the console.
// Each stream belongs to the stream set it was bound in (stream_set.h), whose error latch
// io_error it shares with the set's other streams. While io_error is non-zero every write, line
// end, read and line-read end does nothing (reads yield 0 or empty text at once); bind,
// create, append and close still act. Nothing is allocated: the buffer is part of the
// stream.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

class ConsoleDevice;
struct StreamSet;

enum class StreamState : uint8_t { Closed, Reading, Writing };
enum class StreamDevice : uint8_t { File, Console };

inline constexpr std::size_t stream_name_max = 79;
inline constexpr std::size_t stream_buffer_size = 4096;

struct TextStream {
  TextStream() = default;
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  // A stream still open when it goes away is written out and closed.
  ~TextStream();

  StreamState state = StreamState::Closed;
  StreamDevice device = StreamDevice::File;
  bool input_ended = false;  // console input reached its end (no terminal only)
  int fd = -1;
  ConsoleDevice* console = nullptr;  // the console streams' device
  std::size_t count = 0;             // bytes held in buffer
  std::size_t position = 0;          // next byte to read from buffer
  std::uint64_t found_size = 0;      // the file's size when this opening found it
  std::size_t written = 0;           // bytes this opening of the file has written to it
  TextStream* next_open = nullptr;   // the chain of open streams, closed at program end
  StreamSet* set = nullptr;          // where it was bound: its latch and its chains
  TextStream* next_bound = nullptr;  // the chain of the set's bound file streams
  char name[stream_name_max + 1] = {};
  uint8_t buffer[stream_buffer_size];
};

// Names the stream's file and makes it one of `set`'s streams; longer names are cut to 79.
void bind_stream(StreamSet& set, TextStream& s, std::string_view name);
void create_stream(TextStream& s);  // creates or empties the file, opens for writing
void append_stream(TextStream& s);  // existing file, for writing at its end
// append_stream on a file that must still be `size` bytes long, the size our own last
// write left it at. Another size means someone else emptied, replaced or wrote to it:
// the open latches changed_outside (20) and the stream stays closed, so nothing more is
// written to a file whose contents are no longer only ours.
void append_stream_at(TextStream& s, std::uint64_t size);
// The size of the stream's file after what this opening has written (found_size while
// nothing was written, and again after a failed write was cut back).
inline std::uint64_t stream_file_size(const TextStream& s) { return s.found_size + s.written; }
void close_stream(TextStream& s);  // writes out the buffer, releases the file regardless

void write_string(TextStream& s, std::string_view text);
void write_char(TextStream& s, uint8_t byte);
void write_int32(TextStream& s, int32_t value);
void end_write(TextStream& s);  // console: shows what was written; files: nothing
void end_line(TextStream& s);   // CR LF, then end_write

// The next whitespace-separated token as a signed 32-bit integer, waiting through blank
// lines; 0 at the end of input. A token that is no valid integer is consumed and
// refused (no value) without touching io_error, so that a dialogue can ask again.
std::optional<int32_t> read_int32_or_refuse(TextStream& s);
// Up to 255 bytes before the next CR; the CR and any excess stay unread. Returns length.
inline constexpr std::size_t line_text_max = 255;
std::size_t read_line_text(TextStream& s, std::span<char, line_text_max> out);
void end_line_read(TextStream& s);

// Writes out and closes every stream of `set` still open (program end does this).
void close_all_streams(StreamSet& set);

// Binds the console streams of `set` to `device` (the console's start does this).
void bind_console_streams(StreamSet& set, ConsoleDevice& device);
