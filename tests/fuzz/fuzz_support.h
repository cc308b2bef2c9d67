#pragma once
// What every fuzz target shares: a failed property is reported on standard error and
// aborts, which libFuzzer records as a crash with the input that caused it; and the input
// is read as a stream of operation bytes that yields zeros once it is used up, so that any
// input, however short, is a complete run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "console/terminal/terminal_port.h"

// Declared here because clang's -Wmissing-prototypes wants a declaration first.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

[[noreturn]] inline void fuzz_fail(const char* property, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, property);
  std::abort();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : fuzz_fail(#condition, __FILE__, __LINE__))

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ == size_; }
  uint8_t next() { return empty() ? 0 : data_[at_++]; }
  uint32_t next32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | next();
    return value;
  }
  // A number below `bound` (at most 256) from one byte.
  int below(int bound) { return next() % bound; }
  // A run of bytes taken as they are, fewer than `bound` (at most 256) of them: its
  // length comes from one byte, and it is shorter where the input runs out.
  std::string_view bytes_below(int bound) {
    std::size_t count = static_cast<std::size_t>(below(bound));
    if (count > size_ - at_) count = size_ - at_;
    const std::string_view taken(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return taken;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A terminal size of up to 120 columns and 40 rows, from two bytes: either side of 80x25,
// down to a single cell.
inline TerminalSize any_size(FuzzInput& in) {
  const int columns = 1 + in.below(120);
  const int rows = 1 + in.below(40);
  return TerminalSize{columns, rows};
}
