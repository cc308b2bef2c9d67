// run_irqmask on the memory terminal with the mask source replaced. The source is also
// the test's hook into the moment between clearing the screen and writing the number:
// a break or an output failure "happening" there is made by the source itself.
#include "irqmask/run_irqmask.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/program/program.h"
#include "console/screen/screen_model.h"
#include "console/streams/io_error.h"
#include "console/streams/text_stream.h"
#include "console/terminal/break_request.h"
#include "console/text_console/console.h"
#include "irqmask/interrupt_mask.h"
#include "tests/support/memory_terminal.h"
#include "tests/support/program_run.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/scripted_clock.h"

namespace {

class ScriptedMask : public InterruptMaskSource {
 public:
  MaskReading read_mask() override {
    ++reads;
    if (on_read) on_read();
    return {mask, MaskOrigin::port_device};
  }
  uint8_t mask = 0;
  int reads = 0;
  std::function<void()> on_read;
};

class RunIrqmaskTest : public ::testing::Test {
 protected:
  // As main() runs it: the console first. The console is kept until the next run, for
  // its screen.
  ProgramRun run(MemoryTerminal& terminal, bool verbose = false) {
    memory_.reset();
    clock_.emplace();
    memory_.emplace(terminal, *clock_);
    return memory_->run([this, verbose](Console& console) {
      console.start();
      return run_irqmask(console, *mask_source_, verbose);
    });
  }

  const ScreenModel& console_screen() const { return memory_->screen(); }

  // The whole screen must read `rows` from the top and be blank below, in the colours
  // the console's start chose (the program never changes them).
  void expect_screen(const std::vector<std::string>& rows) const {
    const ScreenModel& screen = console_screen();
    for (int y = 1; y <= screen_rows; ++y) {
      const std::size_t i = static_cast<std::size_t>(y - 1);
      EXPECT_EQ(screen_row(screen, y), i < rows.size() ? rows[i] : "") << "row " << y;
      for (int x = 1; x <= screen_columns; ++x) {
        ASSERT_EQ(screen.cell(x, y).attr, light_grey_on_black) << "cell " << x << "," << y;
      }
    }
  }

  ScriptedMask source_;
  InterruptMaskSource* mask_source_ = &source_;  // what the next run reads
  std::optional<ScriptedClock> clock_;           // each run's own, as the console is
  std::optional<MemoryConsole> memory_;
};

TEST_F(RunIrqmaskTest, ShowsTheMaskAloneAtTheTopLeft) {
  const struct {
    uint8_t mask;
    const char* digits;
  } cases[] = {{0, "0"}, {9, "9"}, {184, "184"}, {255, "255"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    source_.mask = c.mask;
    source_.reads = 0;
    MemoryTerminal terminal;
    terminal.type("x");
    const ProgramRun result = run(terminal);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.report, "");
    EXPECT_EQ(source_.reads, 1);
    expect_screen({c.digits});
    EXPECT_EQ(console_screen().column(), 1);
    EXPECT_EQ(console_screen().row(), 2);
    EXPECT_FALSE(terminal.in_console_mode());
  }
}

// A key typed ahead ends the wait at once; whatever it is, it is neither read nor shown.
TEST_F(RunIrqmaskTest, WaitingKeyEndsItAndStaysQueued) {
  source_.mask = 184;
  for (const char* key : {"a", "\r", "\x1b", "\x1bOP", "\x1b[15~", "ab"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(key)));
    MemoryTerminal terminal;
    terminal.type(key);
    const ProgramRun result = run(terminal);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(terminal.pending_input(), key);
    expect_screen({"184"});
    EXPECT_EQ(terminal.wait_timeouts(), std::vector<int>{-1});
  }
}

// Break while waiting, also after a quiet spell, so a single look at the keyboard instead
// of a loop would miss it. The break counts as the key that ends the wait; "^C" goes on
// row 2 at program end, and keys typed after it are dropped with the queue.
TEST_F(RunIrqmaskTest, BreakDuringTheWaitShowsCaretCAndEndsWith255) {
  const struct {
    const char* name;
    std::function<void(MemoryTerminal&)> script;
  } cases[] = {
      {"break at once", [](MemoryTerminal& t) { t.press_break(); }},
      {"after a gap",
       [](MemoryTerminal& t) {
         t.pause_input();
         t.pause_input();
         t.press_break();
       }},
      {"then a key",
       [](MemoryTerminal& t) {
         t.press_break();
         t.type("z");
       }},
  };
  source_.mask = 9;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryTerminal terminal;
    c.script(terminal);
    const ProgramRun result = run(terminal);
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.report, "");
    expect_screen({"9", "^C"});
    EXPECT_FALSE(terminal.in_console_mode());
    EXPECT_EQ(terminal.wait_timeouts(), std::vector<int>{-1}) << "one wait, never timed out";
  }
}

// A break requested before the number's line end is carried out by that write: the
// number, then "^C" once, and the program ends there.
TEST_F(RunIrqmaskTest, BreakBeforeTheLineEndEndsAtTheNumber) {
  source_.mask = 255;
  source_.on_read = [] { request_break(); };
  MemoryTerminal terminal;
  terminal.type("x");
  const ProgramRun result = run(terminal);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.report, "");
  expect_screen({"255", "^C"});
}

// Without a terminal the number goes to standard output as plain text. Where that
// cannot take it all (nothing at all, or only part of the number and line end), the
// program ends at once with the write failure's report and status instead of waiting,
// and the key typed ahead stays unread.
TEST_F(RunIrqmaskTest, PlainOutputThatCannotBeWrittenEndsWithWriteFailure) {
  const struct {
    std::size_t room;
    const char* kept;
  } cases[] = {{0, ""}, {2, "18"}, {3, "184"}};
  source_.mask = 184;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    MemoryTerminal terminal(false);
    terminal.refuse_output_after(c.room);
    terminal.type("x");
    const ProgramRun result = run(terminal);
    EXPECT_EQ(result.status, io_code::write_failed & 0xFF);
    EXPECT_EQ(result.report,
              "Runtime error 101 at end_write(console).\r\nconsole: No space left on device\r\n");
    EXPECT_EQ(terminal.output(), c.kept);
    EXPECT_EQ(terminal.pending_input(), "x");
  }
  MemoryTerminal roomy(false);
  roomy.refuse_output_after(4);
  roomy.type("x");
  const ProgramRun whole = run(roomy);
  EXPECT_EQ(whole.status, 0) << "the number and its line end fit";
  EXPECT_EQ(roomy.output(), "184\n");
}

// Output to a terminal cannot fail, so the failure is made where the program cannot tell
// the difference: inside the mask read, a write to a stream that was never opened latches
// io_error. From then on nothing reaches the screen, and check_io_error ends the run
// with the report on the process's standard output and the code's low 8 bits.
TEST_F(RunIrqmaskTest, LatchedErrorEndsWithTheReportInsteadOfWaiting) {
  source_.mask = 184;
  source_.on_read = [this] {
    TextStream never_opened;
    bind_stream(memory_->console().streams(), never_opened, "never.opened");
    write_char(never_opened, 'x');
  };
  MemoryTerminal terminal;
  terminal.type("x");
  const ProgramRun result = run(terminal);
  const int status = io_code::not_open_for_writing & 0xFF;
  EXPECT_EQ(result.status, status);
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "Runtime error %03d at ", status);
  EXPECT_TRUE(result.report.starts_with(prefix)) << result.report;
  EXPECT_TRUE(result.report.ends_with(".\r\n")) << result.report;
  EXPECT_GT(result.report.size(), std::string_view(prefix).size() + 3) << "no location";
  EXPECT_EQ(terminal.pending_input(), "x");
  expect_screen({});
  EXPECT_FALSE(terminal.in_console_mode());
}

}  // namespace

namespace {

// The system's own source on files standing in for the port device and the interrupt
// table, so that each of its three ways to a mask can be scripted.
class VerboseIrqmaskTest : public RunIrqmaskTest {
 protected:
  void write_file(const std::string& name, const std::string& bytes) {
    std::ofstream(scratch_.path() / name, std::ios::binary) << bytes;
  }
  std::string path(const std::string& name) const { return (scratch_.path() / name).string(); }

  const ScratchDirectory scratch_{"irqmask_verbose"};
};

// An 8259 machine with lines 0, 1, 2 and 6 in use: the others masked, 184.
constexpr const char* pic_table =
    "           CPU0\n"
    "  0:      12345   XT-PIC-XT        timer\n"
    "  1:         67   XT-PIC-XT        i8042\n"
    "  2:          0   XT-PIC-XT        cascade\n"
    "  6:          3   XT-PIC-XT        floppy\n"
    "  8:          1   XT-PIC-XT        rtc\n";

TEST_F(VerboseIrqmaskTest, NamesTheSourceAndEachLineUnderTheNumber) {
  std::string port_image(0x40, '\0');
  port_image[interrupt_mask_port] = static_cast<char>(0b0000'0101);
  write_file("port", port_image);
  write_file("interrupts", pic_table);
  const struct {
    const char* name;
    const char* port;
    std::vector<std::string> rows;
  } cases[] = {
      {"the port device",
       "port",
       {"5", "source: /dev/port", "IRQ 0  masked   timer", "IRQ 1  enabled  keyboard",
        "IRQ 2  masked   cascade", "IRQ 3  enabled  COM2", "IRQ 4  enabled  COM1",
        "IRQ 5  enabled  LPT2", "IRQ 6  enabled  floppy", "IRQ 7  enabled  LPT1"}},
      {"the interrupt table",
       "no-port",
       {"184", "source: /proc/interrupts", "IRQ 0  enabled  timer", "IRQ 1  enabled  keyboard",
        "IRQ 2  enabled  cascade", "IRQ 3  masked   COM2", "IRQ 4  masked   COM1",
        "IRQ 5  masked   LPT2", "IRQ 6  enabled  floppy", "IRQ 7  masked   LPT1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string port = path(c.port);
    const std::string table = path("interrupts");
    SystemMaskSource source(port.c_str(), table.c_str());
    mask_source_ = &source;
    MemoryTerminal terminal;
    terminal.type("x");
    const ProgramRun result = run(terminal, true);
    EXPECT_EQ(result.status, 0);
    expect_screen(c.rows);
    EXPECT_EQ(console_screen().column(), 1);
    EXPECT_EQ(console_screen().row(), 11);
    EXPECT_EQ(terminal.pending_input(), "x");
  }
}

TEST_F(VerboseIrqmaskTest, WithoutASourceEveryLineIsMasked) {
  const std::string port = path("no-port");
  const std::string table = path("no-table");
  SystemMaskSource source(port.c_str(), table.c_str());
  mask_source_ = &source;
  MemoryTerminal terminal;
  terminal.type("x");
  EXPECT_EQ(run(terminal, true).status, 0);
  expect_screen({"255", "source: none", "IRQ 0  masked   timer", "IRQ 1  masked   keyboard",
                 "IRQ 2  masked   cascade", "IRQ 3  masked   COM2", "IRQ 4  masked   COM1",
                 "IRQ 5  masked   LPT2", "IRQ 6  masked   floppy", "IRQ 7  masked   LPT1"});
}

}  // namespace
