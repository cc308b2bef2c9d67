#pragma once
// Whole writes and drains on a raw descriptor. Both use only write(2) and read(2), so they
// are async-signal-safe and serve the signal-path restore as well as the normal path.
#include <cstddef>
#include <string_view>

// Writes `length` bytes, going on after interruptions and short writes. Returns how many
// reached the descriptor: `length`, or fewer when a write failed (errno then says why).
std::size_t write_all(int fd, const void* bytes, std::size_t length);
inline bool write_all(int fd, std::string_view text) {
  return write_all(fd, text.data(), text.size()) == text.size();
}

// Reads and drops whatever a non-blocking descriptor holds (the signal wake-up pipe).
void drain_descriptor(int fd);
