// Text streams over files and the console. Invariants:
// - A file stream is in its set's chain of open streams (open_streams, linked by
//   next_open) exactly while its state is not closed and it has a set; it owns fd while
//   it is not closed, and only then (one that outlives its set stays open, for its own
//   close or destructor).
// - buffer[0, count) holds bytes not yet written (writing) or not yet read, from
//   position on (reading). Bytes accepted before a failure are still written out by a
//   later close or program end; only the public operations are silenced by the latch.
// - A file ends on whole steps: `written` counts what this opening of the file has put
//   into it, and a write that fails part-way cuts the file back by that much, to its
//   length when it was opened. Every step opens, writes and closes its file, so that is
//   the end of the last whole record, log block or pass of bytes.
// - Files are never opened through a symbolic link: the run's folder may be writable by
//   others, and a link there must not let them aim our writes at any file we can write.
//   For the same reason only regular files are written: a FIFO, device, socket or folder
//   in a file's place is refused at the open, which never waits.
// - found_size + written is the file's size as far as our own writes know it; after a
//   cut-back written is 0 again, so it is found_size.
// - A file stream is in its set's chain of bound streams (bound_streams, linked by
//   next_bound) exactly while `set` points to that set; the set's destructor and the
//   stream's own take it out, so no stream ever points to a set that is gone. The console
//   streams are members of their set and point to it from the console's start on.
// - The console streams are never in the chains and own no descriptor. standard_output
//   holds nothing: its bytes go straight into the console's screen model, which is the
//   frame buffer, and end_write makes them visible. standard_input refills its buffer
//   with one edited line at a time. Both console calls may end the program (the break
//   key), so the stream is always consistent before they are called.
#include "console/streams/text_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/base/descriptor_io.h"
#include "console/base/int_token.h"
#include "console/streams/console_device.h"
#include "console/streams/io_error.h"
#include "console/streams/stream_set.h"

namespace {

// io_error, read here on every stream call without a call across files.
uint16_t latched_code(const TextStream& s) { return s.set != nullptr ? s.set->latch.code : 0; }

std::string_view label(const TextStream& s) {
  return s.device == StreamDevice::Console ? std::string_view("console") : std::string_view(s.name);
}

void latch(uint16_t code, std::string_view operation, const TextStream& s, int error_number = 0) {
  if (s.set != nullptr) latch_io_error(s.set->latch, code, operation, label(s), error_number);
}

void link_open(TextStream& s) {
  if (s.set == nullptr) return;
  s.next_open = s.set->open_streams;
  s.set->open_streams = &s;
}

// Takes `s` out of the chain that starts at `head` and follows `next`.
void unlink(TextStream*& head, TextStream* TextStream::*next, TextStream& s) {
  for (TextStream** link = &head; *link != nullptr; link = &((*link)->*next)) {
    if (*link == &s) {
      *link = s.*next;
      break;
    }
  }
  s.*next = nullptr;
}

void unlink_open(TextStream& s) {
  if (s.set != nullptr) unlink(s.set->open_streams, &TextStream::next_open, s);
  s.next_open = nullptr;
}

void unbind(TextStream& s) {
  if (s.set == nullptr) return;
  unlink(s.set->bound_streams, &TextStream::next_bound, s);
  s.set = nullptr;
}

// ---- writing out -------------------------------------------------------------------

// Takes back what this opening of the file wrote, so that it ends where it ended when it
// was opened, counted back from the size the file has now (the open took only regular
// files, so it has one).
bool cut_back(const TextStream& s) {
  struct stat info {};
  if (::fstat(s.fd, &info) != 0) return false;
  const auto size = static_cast<std::size_t>(info.st_size);
  const std::size_t keep = size >= s.written ? size - s.written : 0;
  int result = 0;
  do {
    result = ::ftruncate(s.fd, static_cast<off_t>(keep));
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

// Passes the buffered bytes of a file stream on. A failed write latches and drops them:
// they can never be written, and keeping them would only fail again at close.
void write_out(TextStream& s, std::string_view operation) {
  const std::size_t length = s.count;
  if (length == 0) return;
  s.count = 0;
  errno = 0;  // a write that takes nothing sets none
  // `written` counts every byte that reached the file, also on a failure part-way.
  const std::size_t done = write_all(s.fd, s.buffer, length);
  const int error_number = errno;
  s.written += done;
  if (done == length) return;
  const bool was_first = latched_code(s) == 0;
  latch(io_code::write_failed, operation, s, error_number);
  if (was_first && cut_back(s) && s.set != nullptr) note_io_error_cut_back(s.set->latch);
  s.written = 0;
}

// Console bytes are drawn at once; file bytes are buffered and written out whenever the
// buffer fills. A failure part-way silences the rest, as the latch would for any later
// call.
void put_bytes(TextStream& s, const uint8_t* bytes, std::size_t length,
               std::string_view operation) {
  if (s.device == StreamDevice::Console) {
    s.console->draw({reinterpret_cast<const char*>(bytes), length});
    return;
  }
  while (length > 0 && latched_code(s) == 0) {
    const std::size_t room = stream_buffer_size - s.count;
    const std::size_t part = length < room ? length : room;
    std::memcpy(s.buffer + s.count, bytes, part);
    s.count += part;
    bytes += part;
    length -= part;
    if (s.count == stream_buffer_size) write_out(s, operation);
  }
}

// Whether a write may go ahead; latches 105 when the stream cannot take one.
bool writable(TextStream& s, std::string_view operation) {
  if (latched_code(s) != 0) return false;
  if (s.state == StreamState::Writing) return true;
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

// ELOOP from an open without following links: the name itself is a link (refused), or
// links in its folders go round in a loop (an open that fails for another reason).
bool is_symbolic_link(const char* name) {
  struct stat info {};
  return ::lstat(name, &info) == 0 && S_ISLNK(info.st_mode);
}

uint16_t open_error_code(int error, bool must_exist, const char* name) {
  switch (error) {
    case ELOOP: return is_symbolic_link(name) ? io_code::link_refused : io_code::open_failed;
    case ENOENT:
      return must_exist && folder_exists(name) ? io_code::file_not_found : io_code::path_not_found;
    case ENOTDIR: return io_code::path_not_found;
    case EMFILE:
    case ENFILE: return io_code::too_many_open_files;
    case EACCES:
    case EPERM:
    case EROFS: return io_code::access_denied;
    case EISDIR:  // a folder
    case ENXIO:   // a FIFO nobody reads, a socket, a device without its driver
    case ENODEV: return io_code::not_regular;
    default: return io_code::open_failed;
  }
}

// Writes out and releases whatever the stream has open, without judging whether it was.
void release(TextStream& s, std::string_view operation) {
  if (s.device == StreamDevice::File && s.state == StreamState::Writing) write_out(s, operation);
  if (s.device == StreamDevice::File && s.fd >= 0) {
    if (::close(s.fd) != 0 && errno != EINTR) latch(io_code::write_failed, operation, s, errno);
    s.fd = -1;
    unlink_open(s);
  }
  s.state = StreamState::Closed;
  s.count = 0;
  s.position = 0;
}

// A run file must be a plain file: a FIFO would hand our records to whoever reads it
// (or hold the open until somebody does), a device or socket is no file at all. The
// open cannot wait (O_NONBLOCK; a FIFO nobody reads fails with ENXIO), never makes a
// terminal ours (O_NOCTTY), and the kind is judged on the descriptor, so nothing can be
// swapped in between a look at the name and the open. O_NONBLOCK stays on: it changes
// nothing for a regular file, and clearing it would cost every step a system call.
void open_file(TextStream& s, int flags, bool must_exist, std::string_view operation) {
  if (s.state != StreamState::Closed) release(s, operation);
  int fd = -1;
  do {
    fd = ::open(s.name, flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error_number = errno;
    latch(open_error_code(error_number, must_exist, s.name), operation, s, error_number);
    return;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    latch(io_code::not_regular, operation, s);
    return;
  }
  s.device = StreamDevice::File;
  s.fd = fd;
  s.found_size = static_cast<std::uint64_t>(info.st_size);
  s.written = 0;
  s.state = StreamState::Writing;
  link_open(s);
}

// ---- reading -----------------------------------------------------------------------

// Makes at least one unread byte available if the stream has more; false at its end.
// Only console input can be refilled; an empty console line is the end of input.
bool fill(TextStream& s) {
  if (s.position < s.count) return true;
  if (s.device != StreamDevice::Console || s.input_ended) return false;
  s.count = 0;
  s.position = 0;
  const std::size_t length = s.console->read_line(
      std::span<char>(reinterpret_cast<char*>(s.buffer), stream_buffer_size));
  s.count = length;
  if (length == 0) s.input_ended = true;
  return length > 0;
}

// The next unread byte, refilling as needed; -1 at end of data.
int peek(TextStream& s) { return fill(s) ? s.buffer[s.position] : -1; }

bool readable(TextStream& s, std::string_view operation) {
  if (latched_code(s) != 0) return false;
  if (s.state == StreamState::Reading) return true;
  latch(io_code::not_open_for_reading, operation, s);
  return false;
}

// The token rules of read_int32_or_refuse: nothing when the token is no valid integer.
std::optional<int32_t> read_int32_token(TextStream& s) {
  int next = peek(s);
  while (next >= 0 && next <= 0x20) {
    ++s.position;
    next = peek(s);
  }
  if (next < 0) return 0;  // no token before the end of data: 0, and no error
  // The whole word is taken; a byte past the longest token is kept so that it is refused.
  char token[int32_token_max + 1];
  std::size_t length = 0;
  while (next > 0x20) {
    if (length < sizeof token) token[length++] = static_cast<char>(next);
    ++s.position;
    next = peek(s);
  }
  return parse_int32_token({token, length});
}

}  // namespace

// ---- public operations -------------------------------------------------------------

TextStream::~TextStream() {
  if (device == StreamDevice::File && state != StreamState::Closed) release(*this, "close_stream");
  if (device == StreamDevice::File) unbind(*this);
}

// Every open stream is bound, so taking the bound ones out unlinks the open ones too.
StreamSet::~StreamSet() {
  while (bound_streams != nullptr) {
    TextStream& s = *bound_streams;
    bound_streams = s.next_bound;
    s.next_bound = nullptr;
    s.next_open = nullptr;
    s.set = nullptr;
  }
  open_streams = nullptr;
}

void bind_stream(StreamSet& set, TextStream& s, std::string_view name) {
  if (s.state != StreamState::Closed) release(s, "bind_stream");
  if (s.set != &set) {
    unbind(s);
    s.set = &set;
    s.next_bound = set.bound_streams;
    set.bound_streams = &s;
  }
  const std::size_t length = name.size() < stream_name_max ? name.size() : stream_name_max;
  std::memcpy(s.name, name.data(), length);
  s.name[length] = '\0';
  s.device = StreamDevice::File;
  s.input_ended = false;
}

void create_stream(TextStream& s) {
  open_file(s, O_WRONLY | O_CREAT | O_TRUNC, false, "create_stream");
}

void append_stream(TextStream& s) { open_file(s, O_WRONLY | O_APPEND, true, "append_stream"); }

void append_stream_at(TextStream& s, std::uint64_t size) {
  append_stream(s);
  if (s.state != StreamState::Writing || s.found_size == size) return;
  latch(io_code::changed_outside, "append_stream", s);
  release(s, "append_stream");
}

void close_stream(TextStream& s) {
  if (s.state == StreamState::Closed) {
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
  put_bytes(s, &byte, 1, "write_char");
}

void write_int32(TextStream& s, int32_t value) {
  if (!writable(s, "write_int32")) return;
  char digits[int32_text_max];
  const std::string_view text = int32_text(value, digits);
  put_bytes(s, reinterpret_cast<const uint8_t*>(text.data()), text.size(), "write_int32");
}

void end_write(TextStream& s) {
  if (!writable(s, "end_write") || s.device != StreamDevice::Console) return;
  s.console->show();
}

void end_line(TextStream& s) {
  if (!writable(s, "end_line")) return;
  const uint8_t line_end[2] = {'\r', '\n'};
  put_bytes(s, line_end, 2, "end_line");
  end_write(s);
}

std::optional<int32_t> read_int32_or_refuse(TextStream& s) {
  if (!readable(s, "read_int32")) return 0;
  return read_int32_token(s);
}

std::size_t read_line_text(TextStream& s, std::span<char, line_text_max> out) {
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

void close_all_streams(StreamSet& set) {
  while (set.open_streams != nullptr) release(*set.open_streams, "close_stream");
}

void bind_console_streams(StreamSet& set, ConsoleDevice& device) {
  for (TextStream* s : {&set.standard_input, &set.standard_output}) {
    if (s->device == StreamDevice::File && s->state != StreamState::Closed)
      release(*s, "bind_stream");
    s->set = &set;
    std::memcpy(s->name, "console", sizeof "console");
    s->device = StreamDevice::Console;
    s->console = &device;
    s->fd = -1;
    s->input_ended = false;
    s->count = 0;
    s->position = 0;
  }
  set.standard_input.state = StreamState::Reading;
  set.standard_output.state = StreamState::Writing;
}
