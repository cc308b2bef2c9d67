#pragma once
// Sequential reading of one run file with a fixed buffer. Invariants: the file is read
// front to back exactly once, in chunks of `chunk_size`, and nothing of it is kept
// beyond the current chunk and one line, so memory does not depend on the file's size;
// offset() is the byte position of the next unread byte and line_number() the 1-based
// number of the line that starts there. Lines end at LF; how a line ended is kept, so that
// a missing CR or a line cut off by the end of the file can be reported.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// Whether the `count` bytes at `a` (at most four, of four that can be read there) are the
// first `count` bytes of `word` as it lies in memory: one masked comparison. A byte
// file's pass is up to four bytes, and how many changes from pass to pass with the clock,
// so a branch on the count, or a comparison byte by byte, would be mispredicted often.
inline bool same_leading_bytes(const uint8_t* a, uint32_t word, std::size_t count) {
  uint32_t x = 0;
  std::memcpy(&x, a, sizeof x);
  const uint64_t all = 0xFFFFFFFFu;
  const auto mask = static_cast<uint32_t>(std::endian::native == std::endian::little
                                              ? all >> (32 - 8 * count)
                                              : all << (32 - 8 * count));
  return ((x ^ word) & mask) == 0;
}

enum class LineEnd : uint8_t { CrLf, LfOnly, EndOfFile, TooLong };

struct Line {
  std::string text;  // without its line end; at most line_keep bytes
  LineEnd end = LineEnd::CrLf;
  uint64_t number = 0;  // 1-based
  // The bytes as the file holds them, line end included, when the line is short enough
  // to be kept whole.
  void append_raw(std::string& out) const;
};

class FileReader {
 public:
  static constexpr std::size_t chunk_size = 64 * 1024;
  // Longer lines are kept cut to this length; no line a run writes comes near it.
  static constexpr std::size_t line_keep = 512;

  // Takes an open descriptor on a regular file of `size` bytes; closes it. A bounded
  // reader ends after `size` bytes even where the file holds more.
  FileReader(int fd, uint64_t size, bool bounded = false);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Bytes to fill `out`; fewer only at the end of the file. Returns how many.
  std::size_t read(std::span<uint8_t> out) {
    if (end_ - begin_ < out.size()) return read_across(out);
    std::memcpy(out.data(), buffer_.get() + begin_, out.size());
    begin_ += out.size();
    offset_ += out.size();
    return out.size();
  }
  // The next line; false at the end of the file.
  bool read_line(Line& line);
  // Takes the next bytes if they are exactly `expected` (of at most chunk_size bytes,
  // holding `lines` line ends) and returns true; otherwise takes nothing. This is the
  // check's fast path: a record that is as expected is compared where it lies in the
  // buffer, without being cut into lines.
  bool take_if_equal(std::string_view expected, uint64_t lines) {
    if (end_ - begin_ < expected.size() && !ensure(expected.size())) return false;
    if (std::memcmp(buffer_.get() + begin_, expected.data(), expected.size()) != 0) return false;
    begin_ += expected.size();
    offset_ += expected.size();
    line_ += lines;
    return true;
  }
  // The same for `count` bytes, at most four: the first of `word` as it lies in memory
  // (a byte file's pass).
  bool take_if_equal(uint32_t word, std::size_t count) {
    if (end_ - begin_ < count && !ensure(count)) return false;
    if (!same_leading_bytes(reinterpret_cast<const uint8_t*>(buffer_.get()) + begin_, word, count))
      return false;
    begin_ += count;
    offset_ += count;
    return true;
  }

  bool at_end();
  uint64_t offset() const { return offset_; }
  uint64_t line_number() const { return line_; }
  uint64_t size() const { return size_; }
  uint64_t remaining() const { return size_ > offset_ ? size_ - offset_ : 0; }

 private:
  // read() for bytes that are not all in the buffer.
  std::size_t read_across(std::span<uint8_t> out);
  // One read into the buffer from `at` to its end; the bytes it got, 0 at the end.
  std::size_t read_more(std::size_t at);
  bool fill();
  // At least `count` bytes in the buffer from begin_, unless the file ends first.
  bool ensure(std::size_t count);

  int fd_;
  uint64_t size_;
  bool bounded_;
  uint64_t read_so_far_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  uint64_t offset_ = 0;
  uint64_t line_ = 1;
  bool eof_ = false;
};
