#pragma once
// Where the mask register of the master 8259 interrupt controller (I/O port 21h) comes
// from. Bit n is 1 when request line n is masked and 0 when it is enabled. The program
// reads the mask once from the source main hands it (SystemMaskSource); tests hand it
// their own. No source ever writes a port, sends the controller a command or reads another
// port, and none needs the program to be installed with extra privileges: a source that
// is not allowed to look gives way to the next one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// What a machine without a readable controller reports: every line masked.
inline constexpr uint8_t all_lines_masked = 0xFF;
// The master controller's mask register, as a byte offset into the port device.
inline constexpr long interrupt_mask_port = 0x21;
// The master controller's request lines, 0-7, one bit of the mask each.
inline constexpr int master_irq_lines = 8;
// Where the system sources look.
inline constexpr const char* port_device_path = "/dev/port";
inline constexpr const char* interrupts_table_path = "/proc/interrupts";

// Which source gave a mask.
enum class MaskOrigin : uint8_t { port_device, interrupts_table, none };

// One read of the mask and where it came from.
struct MaskReading {
  uint8_t mask = all_lines_masked;
  MaskOrigin origin = MaskOrigin::none;
};

// How the verbose screen names an origin: the system's path, or "none".
std::string_view mask_origin_name(MaskOrigin origin);

class InterruptMaskSource {
 public:
  virtual ~InterruptMaskSource() = default;
  virtual MaskReading read_mask() = 0;
};

// The longest interrupt table taken. A PC's is a few KiB; only a machine with hundreds of
// CPUs passes the limit, and such a machine routes nothing through the 8259, so all lines
// masked is its answer either way. Reading on past it would let a path that never ends
// cost unbounded time and memory.
inline constexpr std::size_t interrupts_text_max = 256 * 1024;

// The system's source. In this order: one byte at offset 21h of the port device, where it
// may be opened read-only (root with raw I/O rights, x86); else the mask the kernel's
// interrupt table implies, where the table is a regular file (as proc files are) of at
// most interrupts_text_max bytes read to its end without a failure; else
// all_lines_masked. Neither open waits (a FIFO without a writer, a device), and nothing
// but a regular file is read for the table, so the read never blocks and always ends.
// The paths are parameters so that tests can point them at fixture files.
class SystemMaskSource : public InterruptMaskSource {
 public:
  explicit SystemMaskSource(const char* port_path = port_device_path,
                            const char* interrupts_path = interrupts_table_path);
  MaskReading read_mask() override;

 private:
  const char* port_path_;
  const char* interrupts_path_;
};

// The mask implied by the text of the kernel's interrupt table: a numbered line 0-7
// whose controller column names the 8259 chip is enabled, every other line is masked.
// A table with no such line (an APIC machine, an empty text) tells nothing about the
// controller: nothing, and the source is then none.
std::optional<uint8_t> mask_from_8259_lines(std::string_view text);
