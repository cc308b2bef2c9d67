// The buffer is refilled only once it is used up, so every byte is copied at most twice:
// from the kernel into the buffer, and, for lines, into the caller's Line. A read error
// in the middle of a file is not a difference between files but an unreadable run, so it
// is thrown as a RunError.
#include "run_format/file_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "run_format/run_error.h"

void Line::append_raw(std::string& out) const {
  out += text;
  if (end == LineEnd::CrLf) out += "\r\n";
  if (end == LineEnd::LfOnly) out += '\n';
}

// The buffer is cleared when it is made, so that all of it is memory in use from the
// start: a small run and a long one then occupy exactly the same. A word past its end is
// room for the word a byte file's pass is compared as, wherever in the buffer it lies.
FileReader::FileReader(int fd, uint64_t size, bool bounded)
    : fd_(fd),
      size_(size),
      bounded_(bounded),
      buffer_(std::make_unique<char[]>(chunk_size + sizeof(uint32_t))) {}

FileReader::~FileReader() { ::close(fd_); }

std::size_t FileReader::read_more(std::size_t at) {
  std::size_t room = chunk_size - at;
  if (bounded_) room = static_cast<std::size_t>(std::min<uint64_t>(room, size_ - read_so_far_));
  for (;;) {
    const ssize_t n = room == 0 ? 0 : ::read(fd_, buffer_.get() + at, room);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw RunError(std::string("read failed: ") + std::strerror(errno));
    if (n == 0) eof_ = true;
    read_so_far_ += static_cast<uint64_t>(n);
    return static_cast<std::size_t>(n);
  }
}

bool FileReader::fill() {
  if (begin_ < end_) return true;
  if (eof_) return false;
  begin_ = 0;
  end_ = read_more(0);
  return end_ > 0;
}

bool FileReader::ensure(std::size_t count) {
  if (end_ - begin_ >= count) return true;
  if (count > chunk_size) return false;
  std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  while (!eof_ && end_ < count) end_ += read_more(end_);
  return end_ >= count;
}

bool FileReader::at_end() { return !fill(); }

std::size_t FileReader::read_across(std::span<uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size() && fill()) {
    const std::size_t n = std::min(out.size() - done, end_ - begin_);
    std::memcpy(out.data() + done, buffer_.get() + begin_, n);
    begin_ += n;
    done += n;
  }
  offset_ += done;
  return done;
}

bool FileReader::read_line(Line& line) {
  if (!fill()) return false;
  line.text.clear();
  line.number = line_;
  bool too_long = false;
  for (;;) {
    if (!fill()) {
      line.end = too_long ? LineEnd::TooLong : LineEnd::EndOfFile;
      return true;
    }
    const char* start = buffer_.get() + begin_;
    const std::size_t available = end_ - begin_;
    const void* lf = std::memchr(start, '\n', available);
    const std::size_t piece =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : available;
    const std::size_t room = line_keep - std::min(line_keep, line.text.size());
    if (piece > room) too_long = true;
    line.text.append(start, std::min(piece, room));
    const std::size_t used = piece + (lf ? 1 : 0);
    begin_ += used;
    offset_ += used;
    if (!lf) continue;
    ++line_;
    if (too_long) {
      line.end = LineEnd::TooLong;
    } else if (!line.text.empty() && line.text.back() == '\r') {
      line.text.pop_back();
      line.end = LineEnd::CrLf;
    } else {
      line.end = LineEnd::LfOnly;
    }
    return true;
  }
}
