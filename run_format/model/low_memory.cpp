// The compiled-in vector table image. The vectors are those of an AT-compatible
// firmware (its fixed entry points in segment F000h, the video firmware in C000h) after
// a disk operating system has started: its resident part in segment 0070h, its kernel
// in 0116h, the command interpreter in 0A3Fh, a mouse driver in 0C47h and a memory
// manager in 0BF3h, with the diskette parameters copied to 0000:0522h. Vectors nobody
// set are 0000:0000. Segments such as 0070h hold a zero byte, so most runs are short;
// the image is followed by one zero byte, the first of the zero memory above it, which
// ends every run inside the view.
#include "run_format/model/low_memory.h"

#include <array>
#include <cstddef>

namespace {

struct Vector {
  uint8_t number;
  uint16_t segment;
  uint16_t offset;
};

// One vector a row, so that each keeps its comment.
// clang-format off
constexpr Vector vectors[] = {
    {0x00, 0x0116, 0x108A},  // divide error: the kernel's handler
    {0x01, 0x0070, 0x06F4},  // single step: resident IRET stub
    {0x02, 0xF000, 0xE2C3},  // non-maskable interrupt
    {0x03, 0x0070, 0x06F4},  // breakpoint
    {0x04, 0x0070, 0x06F4},  // overflow
    {0x05, 0xF000, 0xFF54},  // print screen
    {0x06, 0xF000, 0xFF53},  // invalid opcode: firmware IRET
    {0x07, 0xF000, 0xFF53},  // no coprocessor
    {0x08, 0x0070, 0x0C3E},  // IRQ 0 timer, hooked for stack switching
    {0x09, 0x0070, 0x0C6A},  // IRQ 1 keyboard
    {0x0A, 0x0070, 0x0CB0},  // IRQ 2 cascade
    {0x0B, 0x0070, 0x0CC8},  // IRQ 3 COM2
    {0x0C, 0x0070, 0x0CE0},  // IRQ 4 COM1
    {0x0D, 0x0070, 0x0CF8},  // IRQ 5
    {0x0E, 0x0070, 0x0D10},  // IRQ 6 diskette
    {0x0F, 0x0070, 0x06F4},  // IRQ 7 printer
    {0x10, 0xC000, 0x12A4},  // video services
    {0x11, 0xF000, 0xF84D},  // equipment list
    {0x12, 0xF000, 0xF841},  // memory size
    {0x13, 0x0070, 0x0E44},  // disk services, hooked by the system
    {0x14, 0xF000, 0xE739},  // serial ports
    {0x15, 0xF000, 0xF859},  // system services
    {0x16, 0xF000, 0xE82E},  // keyboard services
    {0x17, 0xF000, 0xEFD2},  // printer services
    {0x18, 0xF600, 0x0000},  // no bootable disk
    {0x19, 0xF000, 0xE6F2},  // bootstrap loader
    {0x1A, 0xF000, 0xFE6E},  // time of day
    {0x1B, 0x0070, 0x0756},  // Ctrl-Break
    {0x1C, 0xF000, 0xFF53},  // user timer tick
    {0x1D, 0xF000, 0xF0A4},  // video parameter table
    {0x1E, 0x0000, 0x0522},  // diskette parameter table (a copy in low memory)
    {0x1F, 0xC000, 0x3A70},  // upper graphics characters
    {0x20, 0x0116, 0x1094},  // program terminate
    {0x21, 0x0116, 0x109E},  // system function dispatcher
    {0x22, 0x0A3F, 0x0325},  // terminate address
    {0x23, 0x0A3F, 0x0145},  // Ctrl-C handler
    {0x24, 0x0A3F, 0x0150},  // critical error handler
    {0x25, 0x0116, 0x10B2},  // absolute disk read
    {0x26, 0x0116, 0x10B8},  // absolute disk write
    {0x27, 0x0116, 0x10BE},  // terminate and stay resident
    {0x28, 0x0116, 0x1162},  // idle
    {0x29, 0x0070, 0x0760},  // fast console output
    {0x2A, 0x0116, 0x1162},  // network
    {0x2B, 0x0116, 0x1162},
    {0x2C, 0x0116, 0x1162},
    {0x2D, 0x0116, 0x1162},
    {0x2E, 0x0A3F, 0x0157},  // command execution
    {0x2F, 0x0070, 0x07A8},  // multiplex
    {0x33, 0x0C47, 0x0124},  // mouse driver
    {0x40, 0xF000, 0xEC59},  // diskette services, moved here by the disk firmware
    {0x41, 0xF000, 0xE401},  // fixed disk 0 parameters
    {0x43, 0xC000, 0x3270},  // graphics characters
    {0x46, 0xF000, 0xE431},  // fixed disk 1 parameters
    {0x4A, 0xF000, 0xFF53},  // real-time clock alarm
    {0x67, 0x0BF3, 0x0050},  // expanded memory manager
    {0x70, 0xF000, 0xFE8D},  // IRQ 8 real-time clock
    {0x71, 0xF000, 0xE8C5},  // IRQ 9 redirected to IRQ 2
    {0x72, 0xF000, 0xFF53},
    {0x73, 0xF000, 0xFF53},
    {0x74, 0x0C47, 0x0310},  // IRQ 12 mouse
    {0x75, 0xF000, 0xE8CE},  // IRQ 13 coprocessor
    {0x76, 0xF000, 0xE8DB},  // IRQ 14 fixed disk
    {0x77, 0xF000, 0xFF53},
};
// clang-format on

// The table and the one zero byte that follows it.
using Image = std::array<uint8_t, vector_table_size + 1>;

constexpr Image build_image() {
  Image image{};
  for (const Vector& v : vectors) {
    const std::size_t at = 4u * v.number;
    image[at] = static_cast<uint8_t>(v.offset & 0xFF);
    image[at + 1] = static_cast<uint8_t>(v.offset >> 8);
    image[at + 2] = static_cast<uint8_t>(v.segment & 0xFF);
    image[at + 3] = static_cast<uint8_t>(v.segment >> 8);
  }
  return image;
}

constexpr Image image = build_image();
static_assert(image[vector_table_size] == 0, "the view must end in a zero byte");

}  // namespace

const uint8_t* read_low_memory_run(uint16_t address) {
  if (address == 0) return nullptr;
  return image.data() + (address < vector_table_size ? address : vector_table_size);
}
