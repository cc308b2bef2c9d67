#pragma once
// A read-only view of a PC's low memory as a real-mode program would find it. A Linux
// program cannot see the first kilobyte of real-mode memory, so the view is a fixed
// image compiled into the program: the interrupt vector table of a PC-AT class machine
// with its firmware and a disk operating system loaded (256 vectors of four bytes, the
// vector for interrupt n at address 4 n: the handler's offset word, then its segment
// word, low byte first), and zero from address 1024 on. The same address therefore gives
// the same run on every machine.
#include <cstdint>

// Addresses 0-1023 hold the vector table; everything above reads as zero.
inline constexpr uint16_t vector_table_size = 1024;

// The bytes from `address` upward, up to but not including the first zero byte, as a
// zero-terminated string inside the view (empty when the byte at `address` is zero).
// Address 0 counts as no address and yields a null pointer: nothing is read. Because the
// view ends in zero bytes, no run reaches outside it.
const uint8_t* read_low_memory_run(uint16_t address);
