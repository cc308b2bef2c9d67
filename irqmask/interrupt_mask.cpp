// The three mask sources and the table parser. The port device is opened read-only and
// read with one pread at offset 21h, so the file position and every other port stay
// untouched. The interrupt table has one row per interrupt: "N:" (or a name such as
// "NMI:"), one count per CPU, then the controller's chip name, then whatever the kernel
// adds (hardware line, trigger, device names). Only the first column after the counts
// is the chip; a device that happens to be called like the chip does not count.
#include "irqmask/interrupt_mask.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>

namespace {

// How the kernel names the 8259 controller in the chip column (x86, MIPS and Alpha use
// the first, PowerPC the second). Older kernels append the flow handler ("XT-PIC-XT"),
// hence a prefix match.
constexpr std::array<std::string_view, 2> pic_chip_names = {"XT-PIC", "i8259"};
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view skip_blanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  return text.substr(i);
}

// Takes the next blank-separated word off the front of `text`.
std::string_view take_word(std::string_view& text) {
  text = skip_blanks(text);
  std::size_t end = 0;
  while (end < text.size() && !is_blank(text[end])) ++end;
  const std::string_view word = text.substr(0, end);
  text.remove_prefix(end);
  return word;
}

bool all_digits(std::string_view word) {
  for (char c : word) {
    if (!is_digit(c)) return false;
  }
  return !word.empty();
}

bool names_pic_chip(std::string_view chip) {
  for (std::string_view name : pic_chip_names) {
    if (chip.starts_with(name)) return true;
  }
  return false;
}

// The line number of a row that starts "N:", or nothing for the header and named rows.
// Numbers past the master's lines are cut off early, so no long digit run can overflow.
std::optional<int> row_line(std::string_view& row) {
  row = skip_blanks(row);
  int line = 0;
  std::size_t i = 0;
  for (; i < row.size() && is_digit(row[i]); ++i) {
    line = line * 10 + (row[i] - '0');
    if (line >= master_irq_lines) return std::nullopt;
  }
  if (i == 0 || i >= row.size() || row[i] != ':') return std::nullopt;
  row.remove_prefix(i + 1);
  return line;
}

// Whether one row of the table shows a master line handled by the 8259; which line.
std::optional<int> enabled_line(std::string_view row) {
  const std::optional<int> line = row_line(row);
  if (!line) return std::nullopt;
  std::string_view word = take_word(row);
  while (all_digits(word)) word = take_word(row);
  if (!names_pic_chip(word)) return std::nullopt;
  return line;
}

// Opens for reading without waiting: a FIFO without a writer opens at once.
int open_for_reading(const char* path) {
  return ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

std::optional<uint8_t> read_port_byte(const char* path) {
  const int fd = open_for_reading(path);
  if (fd < 0) return std::nullopt;
  uint8_t byte = 0;
  const ssize_t got = ::pread(fd, &byte, 1, interrupt_mask_port);
  ::close(fd);
  if (got != 1) return std::nullopt;
  return byte;
}

// The table from an open descriptor: a regular file (proc files are regular files that
// report no size, so it is read to its end) of at most interrupts_text_max bytes. One
// byte more is asked for, to tell a table that ends at the limit from a longer one.
std::optional<std::string> read_table(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string text(interrupts_text_max + 1, '\0');
  std::size_t length = 0;
  while (length < text.size()) {
    const ssize_t got = ::read(fd, text.data() + length, text.size() - length);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    length += static_cast<std::size_t>(got);
  }
  if (length > interrupts_text_max) return std::nullopt;
  text.resize(length);
  return text;
}

std::optional<std::string> read_table_file(const char* path) {
  const int fd = open_for_reading(path);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text = read_table(fd);
  ::close(fd);
  return text;
}

// By MaskOrigin.
constexpr std::array<std::string_view, 3> origin_names = {port_device_path, interrupts_table_path,
                                                          "none"};

}  // namespace

std::optional<uint8_t> mask_from_8259_lines(std::string_view text) {
  uint8_t mask = all_lines_masked;
  bool found = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view row = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (const std::optional<int> line = enabled_line(row)) {
      mask = static_cast<uint8_t>(mask & ~(1u << *line));
      found = true;
    }
  }
  if (!found) return std::nullopt;
  return mask;
}


SystemMaskSource::SystemMaskSource(const char* port_path, const char* interrupts_path)
    : port_path_(port_path), interrupts_path_(interrupts_path) {}

std::string_view mask_origin_name(MaskOrigin origin) {
  return origin_names[static_cast<std::size_t>(origin)];
}

MaskReading SystemMaskSource::read_mask() {
  if (const std::optional<uint8_t> byte = read_port_byte(port_path_)) {
    return {*byte, MaskOrigin::port_device};
  }
  // A table without an 8259 line tells nothing about the controller: no source gave it.
  if (const std::optional<std::string> table = read_table_file(interrupts_path_)) {
    if (const std::optional<uint8_t> mask = mask_from_8259_lines(*table))
      return {*mask, MaskOrigin::interrupts_table};
  }
  return {all_lines_masked, MaskOrigin::none};
}
