// The mask sources on fixture data: the interrupt-table derivation as a pure function of
// the text, and the system source's order (port byte, then table, then all masked) on
// files in a scratch folder standing in for the port device and the table.
#include "irqmask/interrupt_mask.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <string_view>
#include <utility>

namespace {

// A current APIC machine: the low lines exist but belong to the I/O APIC.
constexpr const char* apic_table =
    "           CPU0       CPU1\n"
    "  0:         45          0   IO-APIC   2-edge      timer\n"
    "  1:          9          0   IO-APIC   1-edge      i8042\n"
    "  8:          0          1   IO-APIC   8-edge      rtc0\n"
    "  9:          0          0   IO-APIC   9-fasteoi   acpi\n"
    "NMI:          0          0   Non-maskable interrupts\n"
    "LOC:      12345      67890   Local timer interrupts\n";

// An old single-CPU machine on the 8259 pair: master lines 0, 1, 2 and 6, slave lines
// 8, 12 and 14 (which are not part of the master's mask).
constexpr const char* pic_one_cpu =
    "           CPU0\n"
    "  0:    1234567          XT-PIC  timer\n"
    "  1:       4455          XT-PIC  i8042\n"
    "  2:          0          XT-PIC  cascade\n"
    "  6:          3          XT-PIC  floppy\n"
    "  8:          1          XT-PIC  rtc\n"
    " 12:        100          XT-PIC  i8042\n"
    " 14:       9000          XT-PIC  ide0\n"
    "NMI:          0\n"
    "ERR:          0\n";

// Four CPU columns and the trigger column of newer kernels; lines 0, 2, 5 and 7.
constexpr const char* pic_four_cpus =
    "            CPU0       CPU1       CPU2       CPU3\n"
    "   0:         10         20         30         40    XT-PIC   0-edge      timer\n"
    "   2:          0          0          0          0    XT-PIC   2-edge      cascade\n"
    "   3:          0          0          0          0   IO-APIC   3-edge      ttyS1\n"
    "   5:          7          0          0          0    XT-PIC   5-edge      snd\n"
    "   7:          0          0          0          1    XT-PIC   7-edge      parport0\n"
    "  10:          0          0          0          0    XT-PIC  10-edge      eth0\n";

// The older "chip-handler" spelling, two CPUs, and a last row without a line end.
constexpr const char* pic_handler_suffix =
    "           CPU0       CPU1\n"
    "  0:        500        600    XT-PIC-XT        timer\n"
    "  4:         11          0    XT-PIC-XT        serial";

// Traps around the one real master line 3: a device whose name looks like the chip, a
// row with no counts or chip at all, a line number far too large for an int, and the
// chip name in a named row.
constexpr const char* pic_traps =
    "           CPU0\n"
    "  1:          5   IO-APIC   1-edge   XT-PIC\n"
    "  4:\n"
    "  99999999999999999999:  0   XT-PIC  noise\n"
    "  3:          0   XT-PIC  serial\n"
    "MIS:          0   XT-PIC\n";

struct TableCase {
  const char* name;
  const char* text;
  uint8_t mask;
};

constexpr TableCase table_cases[] = {
    {"empty text", "", 0xFF},
    {"APIC machine", apic_table, 0xFF},
    {"one CPU, lines 0 1 2 6", pic_one_cpu, 0b1011'1000},
    {"four CPUs, lines 0 2 5 7", pic_four_cpus, 0b0101'1010},
    {"handler suffix, lines 0 4", pic_handler_suffix, 0b1110'1110},
    {"traps, only line 3", pic_traps, 0b1111'0111},
    {"CR LF rows", "  CPU0\r\n  6:  1  XT-PIC  floppy\r\n", 0b1011'1111},
    {"PowerPC chip name", "  CPU0\n  1:  8  i8259  Level  i8042\n", 0b1111'1101},
};

TEST(MaskFromInterruptsText, EnablesExactlyTheMasterLinesOnThe8259) {
  for (const TableCase& c : table_cases) {
    // No 8259 line at all gives no mask; the source then reports all lines masked.
    EXPECT_EQ(int{mask_from_8259_lines(c.text).value_or(0xFF)}, int{c.mask}) << c.name;
  }
}

// A scratch folder whose files stand in for the port device and the interrupt table.
class SystemMaskSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = std::filesystem::temp_directory_path() / "irqmask-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    port_ = (dir_ / "port").string();
    table_ = (dir_ / "interrupts").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A port image whose every byte differs, 0x21 holding `mask`: a read at any other
  // offset shows up as a wrong value.
  void write_port_image(uint8_t mask) {
    std::string image(0x40, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(0x80 + i);
    image[interrupt_mask_port] = static_cast<char>(mask);
    write_file(port_, image);
  }
  MaskReading read() { return SystemMaskSource(port_.c_str(), table_.c_str()).read_mask(); }
  // The reading as its mask and the name of its source.
  std::pair<int, std::string_view> read_named() {
    const MaskReading reading = read();
    return {reading.mask, mask_origin_name(reading.origin)};
  }

  std::filesystem::path dir_;
  std::string port_;
  std::string table_;
};

TEST_F(SystemMaskSourceTest, PortByteComesFirst) {
  for (uint8_t mask : {uint8_t{0}, uint8_t{9}, uint8_t{184}, uint8_t{255}}) {
    write_port_image(mask);
    write_file(table_, pic_one_cpu);
    EXPECT_EQ(read_named(), std::pair(int{mask}, std::string_view("/dev/port")));
  }
}

TEST_F(SystemMaskSourceTest, TableIsUsedWhenThePortCannotBeRead) {
  write_file(table_, pic_four_cpus);
  const std::pair from_table(0b0101'1010, std::string_view("/proc/interrupts"));
  EXPECT_EQ(read_named(), from_table) << "no port device";
  write_file(port_, std::string(0x21, '\0'));
  EXPECT_EQ(read_named(), from_table) << "port device ends before 21h";
  std::filesystem::remove(port_);
  std::filesystem::create_directory(port_);
  EXPECT_EQ(read_named(), from_table) << "port path names a folder";
}

TEST_F(SystemMaskSourceTest, AllMaskedWhenNeitherSourceExists) {
  const std::pair from_none(0xFF, std::string_view("none"));
  EXPECT_EQ(read_named(), from_none);
  // A table that names no 8259 line gives no mask of the controller either.
  for (const char* text : {apic_table, ""}) {
    write_file(table_, text);
    EXPECT_EQ(read_named(), from_none) << "table without 8259 lines: " << text;
  }
  std::filesystem::remove(table_);
  std::filesystem::create_directory(table_);
  EXPECT_EQ(read_named(), from_none) << "table path names a folder";
}

// The table is taken up to its limit and not beyond: a longer one gives way to the next
// source even though its 8259 rows come first and a cut-off read would find them.
TEST_F(SystemMaskSourceTest, TableLongerThanTheLimitIsNotTaken) {
  const std::string table = pic_four_cpus;
  write_file(table_, table + std::string(interrupts_text_max - table.size(), '\n'));
  EXPECT_EQ(int{read().mask}, 0b0101'1010) << "exactly at the limit";
  write_file(table_, table + std::string(interrupts_text_max + 1 - table.size(), '\n'));
  EXPECT_EQ(read_named(), std::pair(0xFF, std::string_view("none"))) << "one byte over";
}

// Only a regular file is read for the table, and opening it never waits: a device that
// never ends and FIFOs that would hold an open or a read up give all lines masked at
// once. Each read runs on its own thread; should one hang, the FIFO gets what ends the
// wait (a writer that comes and goes, or the end of the writer held) so the test fails
// instead of hanging.
TEST_F(SystemMaskSourceTest, TableThatIsNoRegularFileGivesWayAtOnce) {
  using namespace std::chrono_literals;
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    const char* path;
    bool hold_writer;  // the test keeps the FIFO open for writing and sends nothing
  };
  const Case cases[] = {
      {"a device without end", "/dev/zero", false},
      {"a FIFO without a writer", fifo.c_str(), false},
      {"a FIFO whose writer sends nothing", fifo.c_str(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int writer = c.hold_writer ? ::open(fifo.c_str(), O_RDWR | O_NONBLOCK) : -1;
    ASSERT_EQ(writer >= 0, c.hold_writer);
    const std::string path = c.path;
    const std::string port = port_;
    auto reading = std::async(std::launch::async, [&path, &port] {
      return SystemMaskSource(port.c_str(), path.c_str()).read_mask();
    });
    const bool at_once = reading.wait_for(2s) == std::future_status::ready;
    if (writer >= 0) ::close(writer);
    if (!at_once && !c.hold_writer) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    EXPECT_TRUE(at_once) << "the read waited";
    EXPECT_EQ(int{reading.get().mask}, 0xFF);
  }
}

}  // namespace
