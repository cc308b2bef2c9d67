// Text streams over files and the console. Invariants:
// - A file stream is in the chain of open streams (open_streams, linked by next_open)
//   exactly while its state is not closed; it owns fd then, and only then.
// - buffer[0, count) holds bytes not yet written (writing) or not yet read, from
//   position on (reading). Bytes accepted before a failure are still written out by a
//   later close or program end; only the public operations are silenced by the latch.
// - The console streams are never in the chain and own no descriptor: standard_output
//   hands its bytes to console_write, standard_input refills from console_read_line.
//   Both console calls may end the program (the break key), so the buffer is always
//   consistent before they are called.
// The helpers of the file path are always inlined into the public operations: a pass
// binds, opens, writes and closes ten files, and each step runs after a system call on
// cold caches, where every further function is one more cache line to fetch.
#include "console/text_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/byte_copy.h"
#include "console/console.h"
#include "console/int_token.h"
#include "console/io_error.h"
#include "console/text_builder.h"

static_assert(stream_buffer_size >= console_line_room, "a console line must fit the buffer");

TextStream standard_input;
TextStream standard_output;

namespace {

TextStream* open_streams = nullptr;

std::string_view label(const TextStream& s) {
  return s.device == StreamDevice::console ? std::string_view("console") : std::string_view(s.name);
}

// Failures are rare; kept out of line so that the paths that succeed stay short.
[[gnu::cold, gnu::noinline]] void latch(uint16_t code, std::string_view operation,
                                        const TextStream& s) {
  latch_io_error(code, operation, label(s));
}

void link_open(TextStream& s) {
  s.next_open = open_streams;
  open_streams = &s;
}

void unlink_open(TextStream& s) {
  for (TextStream** link = &open_streams; *link != nullptr; link = &(*link)->next_open) {
    if (*link == &s) {
      *link = s.next_open;
      break;
    }
  }
  s.next_open = nullptr;
}

// ---- writing out -------------------------------------------------------------------

// Writes all bytes, retrying interruptions and short writes; false on a real failure.
[[gnu::always_inline]] inline bool write_all(int fd, const uint8_t* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t done = ::write(fd, bytes, length);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes += done;
    length -= static_cast<std::size_t>(done);
  }
  return true;
}

// Passes the buffered bytes on. A failed file write latches and drops them: they can
// never be written, and keeping them would only fail again at close.
[[gnu::always_inline]] inline void write_out(TextStream& s, std::string_view operation) {
  const std::size_t length = s.count;
  if (length == 0) return;
  s.count = 0;
  if (s.device == StreamDevice::console) {
    console_write({reinterpret_cast<const char*>(s.buffer), length});
  } else if (!write_all(s.fd, s.buffer, length)) {
    latch(io_code::write_failed, operation, s);
  }
}

// Appends bytes that do not fit the buffer's room, writing it out whenever it fills. A
// failure part-way silences the rest, as the latch would for any later call.
[[gnu::noinline]] void put_bytes_in_parts(TextStream& s, const uint8_t* bytes, std::size_t length,
                                          std::string_view operation) {
  while (length > 0 && io_error == 0) {
    const std::size_t room = stream_buffer_size - s.count;
    const std::size_t part = length < room ? length : room;
    std::memcpy(s.buffer + s.count, bytes, part);
    s.count += part;
    bytes += part;
    length -= part;
    if (s.count == stream_buffer_size) write_out(s, operation);
  }
}

// Appends bytes to the buffer. Nearly every write fits: one copy, no loop, and small
// enough to be inlined into the callers.
[[gnu::always_inline]] inline void put_bytes(TextStream& s, const uint8_t* bytes, std::size_t length,
                                             std::string_view operation) {
  if (length < stream_buffer_size - s.count) [[likely]] {
    copy_bytes(s.buffer + s.count, bytes, length);
    s.count += length;
    return;
  }
  put_bytes_in_parts(s, bytes, length, operation);
}

// Whether a write may go ahead; latches 105 when the stream cannot take one.
bool writable(TextStream& s, std::string_view operation) {
  if (io_error != 0) return false;
  if (s.state == StreamState::writing) return true;
  latch(io_code::not_open_for_writing, operation, s);
  return false;
}

// ---- opening and closing -----------------------------------------------------------

// Whether the folder part of `name` exists, which tells a missing file from a missing
// folder when an open reports ENOENT.
bool folder_exists(const char* name) {
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr) return true;
  char folder[stream_name_max + 1] = {};
  const std::size_t length = slash == name ? 1 : static_cast<std::size_t>(slash - name);
  std::memcpy(folder, name, length);
  struct stat info {};
  return ::stat(folder, &info) == 0 && S_ISDIR(info.st_mode);
}

[[gnu::cold]] uint16_t open_error_code(int error, bool must_exist, const char* name) {
  switch (error) {
    case ENOENT:
      return must_exist && folder_exists(name) ? io_code::file_not_found : io_code::path_not_found;
    case ENOTDIR: return io_code::path_not_found;
    case EMFILE:
    case ENFILE: return io_code::too_many_open_files;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return io_code::access_denied;
    default: return io_code::open_failed;
  }
}

// Writes out and releases whatever the stream has open, without judging whether it was.
[[gnu::always_inline]] inline void release(TextStream& s, std::string_view operation) {
  if (s.state == StreamState::writing) write_out(s, operation);
  if (s.device == StreamDevice::file && s.fd >= 0) {
    if (::close(s.fd) != 0 && errno != EINTR) latch(io_code::write_failed, operation, s);
    s.fd = -1;
    unlink_open(s);
  }
  s.state = StreamState::closed;
  s.count = 0;
  s.position = 0;
}

[[gnu::always_inline]] inline void open_file(TextStream& s, int flags, bool must_exist,
                                             std::string_view operation) {
  if (s.state != StreamState::closed) release(s, operation);
  int fd = -1;
  do {
    fd = ::open(s.name, flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    latch(open_error_code(errno, must_exist, s.name), operation, s);
    return;
  }
  s.device = StreamDevice::file;
  s.fd = fd;
  s.state = StreamState::writing;
  link_open(s);
}

// ---- reading -----------------------------------------------------------------------

// Makes at least one unread byte available if the stream has more; false at its end.
// Only console input can be refilled; an empty console line is the end of input.
bool fill(TextStream& s) {
  if (s.position < s.count) return true;
  if (s.device != StreamDevice::console || s.input_ended) return false;
  s.count = 0;
  s.position = 0;
  const std::size_t length = console_read_line(reinterpret_cast<char*>(s.buffer));
  s.count = length;
  if (length == 0) s.input_ended = true;
  return length > 0;
}

// The next unread byte, refilling as needed; -1 at end of data.
int peek(TextStream& s) { return fill(s) ? s.buffer[s.position] : -1; }

bool readable(TextStream& s, std::string_view operation) {
  if (io_error != 0) return false;
  if (s.state == StreamState::reading) return true;
  latch(io_code::not_open_for_reading, operation, s);
  return false;
}

}  // namespace

// ---- public operations -------------------------------------------------------------

TextStream::~TextStream() {
  if (device == StreamDevice::file && state != StreamState::closed) release(*this, "close_stream");
}

void bind_stream(TextStream& s, std::string_view name) {
  if (s.state != StreamState::closed) release(s, "bind_stream");
  const std::size_t length = name.size() < stream_name_max ? name.size() : stream_name_max;
  copy_bytes(s.name, name.data(), length);
  s.name[length] = '\0';
  s.device = StreamDevice::file;
  s.input_ended = false;
}

void create_stream(TextStream& s) {
  open_file(s, O_WRONLY | O_CREAT | O_TRUNC, false, "create_stream");
}

void append_stream(TextStream& s) {
  open_file(s, O_WRONLY | O_APPEND, true, "append_stream");
}

void close_stream(TextStream& s) {
  if (s.state == StreamState::closed) {
    latch(io_code::not_open, "close_stream", s);
    return;
  }
  release(s, "close_stream");
}

void write_string(TextStream& s, std::string_view text) {
  if (!writable(s, "write_string")) return;
  put_bytes(s, reinterpret_cast<const uint8_t*>(text.data()), text.size(), "write_string");
}

void write_char(TextStream& s, uint8_t byte) {
  if (!writable(s, "write_char")) return;
  if (s.count + 1 < stream_buffer_size) {
    s.buffer[s.count++] = byte;
    return;
  }
  put_bytes_in_parts(s, &byte, 1, "write_char");
}

void write_zstring(TextStream& s, const uint8_t* bytes) {
  if (!writable(s, "write_zstring") || bytes == nullptr) return;
  put_bytes(s, bytes, std::strlen(reinterpret_cast<const char*>(bytes)), "write_zstring");
}

void write_int32(TextStream& s, int32_t value) {
  if (!writable(s, "write_int32")) return;
  char digits[int32_text_max];
  const char* first = int32_text(value, digits + sizeof digits);
  put_bytes(s, reinterpret_cast<const uint8_t*>(first),
            static_cast<std::size_t>(digits + sizeof digits - first), "write_int32");
}

void end_write(TextStream& s) {
  if (!writable(s, "end_write") || s.device != StreamDevice::console) return;
  write_out(s, "end_write");
  console_show();
}

void end_line(TextStream& s) {
  if (!writable(s, "end_line")) return;
  const uint8_t line_end[2] = {'\r', '\n'};
  put_bytes(s, line_end, 2, "end_line");
  end_write(s);
}

int32_t read_int32(TextStream& s) {
  if (!readable(s, "read_int32")) return 0;
  int next = peek(s);
  while (next >= 0 && next <= 0x20) {
    ++s.position;
    next = peek(s);
  }
  if (next < 0) return 0;  // no token before the end of data: 0, and no error
  char token[32];
  std::size_t length = 0;
  while (length < sizeof token && next > 0x20) {
    token[length++] = static_cast<char>(next);
    ++s.position;
    next = peek(s);
  }
  const auto value = parse_int32_token({token, length});
  if (!value) latch(io_code::bad_number, "read_int32", s);
  return value.value_or(0);
}

std::size_t read_line_text(TextStream& s, char* out) {
  if (!readable(s, "read_line_text")) return 0;
  std::size_t length = 0;
  int next = peek(s);
  while (length < line_text_max && next >= 0 && next != '\r') {
    out[length++] = static_cast<char>(next);
    ++s.position;
    next = peek(s);
  }
  return length;
}

void end_line_read(TextStream& s) {
  if (!readable(s, "end_line_read")) return;
  for (int next = peek(s); next >= 0; next = peek(s)) {
    ++s.position;
    if (next != '\r') continue;
    // The LF is looked at only if it is already here: refilling would wait for a line.
    if (s.position < s.count && s.buffer[s.position] == '\n') ++s.position;
    return;
  }
}

void close_all_streams() {
  while (open_streams != nullptr) release(*open_streams, "close_stream");
  if (standard_output.device == StreamDevice::console && standard_output.count > 0) {
    write_out(standard_output, "end_write");
    console_show();
  }
}

void bind_console_streams() {
  for (TextStream* s : {&standard_input, &standard_output}) {
    if (s->device == StreamDevice::file && s->state != StreamState::closed) release(*s, "bind_stream");
    std::memcpy(s->name, "console", sizeof "console");
    s->device = StreamDevice::console;
    s->fd = -1;
    s->input_ended = false;
    s->count = 0;
    s->position = 0;
  }
  standard_input.state = StreamState::reading;
  standard_output.state = StreamState::writing;
}
