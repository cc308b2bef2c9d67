// The names are the PC's fixed wiring of the master controller, the same on every PC
// since the AT: line 2 carries the slave controller, so it is the cascade, not a device.
#include "irqmask/mask_details.h"

#include <cstddef>

namespace {

constexpr std::array<std::string_view, master_irq_lines> pc_irq_names = {
    "timer", "keyboard", "cascade", "COM2", "COM1", "LPT2", "floppy", "LPT1"};

// Both states padded to one width, so that the names stand in one column.
constexpr std::string_view masked_text = "masked ";
constexpr std::string_view enabled_text = "enabled";

std::string irq_line_text(uint8_t mask, int line) {
  const bool masked = ((mask >> line) & 1) != 0;
  std::string text = "IRQ ";
  text.append(1, static_cast<char>('0' + line)).append("  ");
  text.append(masked ? masked_text : enabled_text).append("  ");
  return text.append(pc_irq_names[static_cast<std::size_t>(line)]);
}

}  // namespace

std::array<std::string, mask_detail_count> mask_detail_lines(const MaskReading& reading) {
  std::array<std::string, mask_detail_count> lines;
  lines[0] = std::string("source: ").append(mask_origin_name(reading.origin));
  for (int line = 0; line < master_irq_lines; ++line)
    lines[static_cast<std::size_t>(1 + line)] = irq_line_text(reading.mask, line);
  return lines;
}
