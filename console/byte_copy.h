#pragma once
// Copies of a few bytes are the common case here (a byte file takes four, a caption two
// dozen). Done inline, they avoid a call into the library's copy routine, whose code a
// system call has just pushed out of the caches; longer copies still go to it. Short
// copies use two overlapping moves of a fixed size, which cover every length in between.
#include <cstddef>
#include <cstdint>
#include <cstring>

// A caller that can only ever copy a few bytes (a small fixed buffer) still compiles the
// longer cases, which the compiler then reports as overflowing that buffer.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
inline void copy_bytes(void* to, const void* from, std::size_t length) {
  auto* d = static_cast<unsigned char*>(to);
  const auto* s = static_cast<const unsigned char*>(from);
  if (length > 32) {
    std::memcpy(d, s, length);
  } else if (length >= 16) {
    unsigned char head[16];
    unsigned char tail[16];
    std::memcpy(head, s, 16);
    std::memcpy(tail, s + length - 16, 16);
    std::memcpy(d, head, 16);
    std::memcpy(d + length - 16, tail, 16);
  } else if (length >= 8) {
    uint64_t head;
    uint64_t tail;
    std::memcpy(&head, s, 8);
    std::memcpy(&tail, s + length - 8, 8);
    std::memcpy(d, &head, 8);
    std::memcpy(d + length - 8, &tail, 8);
  } else if (length >= 4) {
    uint32_t head;
    uint32_t tail;
    std::memcpy(&head, s, 4);
    std::memcpy(&tail, s + length - 4, 4);
    std::memcpy(d, &head, 4);
    std::memcpy(d + length - 4, &tail, 4);
  } else if (length > 0) {
    // 1 to 3 bytes: the first, the middle and the last cover them all.
    const unsigned char first = s[0];
    const unsigned char middle = s[length / 2];
    const unsigned char last = s[length - 1];
    d[0] = first;
    d[length / 2] = middle;
    d[length - 1] = last;
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
