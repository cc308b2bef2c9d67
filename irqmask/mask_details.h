#pragma once
// What irqmask -v shows under the number: the source that gave the mask, then each of
// the master controller's eight request lines, masked or enabled, with the device a PC
// wires to it.
#include <array>
#include <string>
#include <string_view>

#include "irqmask/interrupt_mask.h"

// The source line and one line per request line, in that order.
inline constexpr std::size_t mask_detail_count = 1 + master_irq_lines;

// "source: /proc/interrupts", then "IRQ 0  enabled  timer" ... "IRQ 7  masked   LPT1".
std::array<std::string, mask_detail_count> mask_detail_lines(const MaskReading& reading);
