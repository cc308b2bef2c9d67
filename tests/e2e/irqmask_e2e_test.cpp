// The real irqmask binary in a pseudo terminal. What the mask is depends on the machine
// (the port device, the kernel's interrupt table), so these tests accept any number from
// 0 to 255; the exact digits for given masks are checked in-process. Every test that lets
// the program end checks that the terminal mode is back as the program found it.
#include <sys/resource.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/process_status.h"
#include "tests/support/pty_harness.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/terminal_mode.h"

namespace {

constexpr std::chrono::milliseconds still_waiting_after{600};

// CPU time used by this process's reaped children, user and system together.
std::chrono::microseconds children_cpu_time() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto total = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  return total(usage.ru_utime) + total(usage.ru_stime);
}

// Row 1 holds 1 to 3 digits, no leading zero, value 0-255; the rest of the screen is
// blank and the cursor sits at the start of row 2.
bool shows_mask(VtermScreen& screen) {
  const std::string digits = screen.row_text(1);
  if (digits.empty() || digits.size() > 3) return false;
  if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
  if (digits.size() > 1 && digits[0] == '0') return false;
  if (std::stoi(digits) > 255) return false;
  for (int y = 2; y <= screen.rows(); ++y) {
    if (!screen.row_text(y).empty()) return false;
  }
  return screen.cursor_column() == 1 && screen.cursor_row() == 2;
}

class IrqmaskE2e : public ::testing::Test {
 protected:
  const ScratchDirectory scratch_{"irqmask_e2e"};
  const std::filesystem::path& dir_ = scratch_.path();
};

TEST_F(IrqmaskE2e, ShowsTheMaskAndKeepsWaitingWithoutAKey) {
  Pty pty(IRQMASK_PATH, dir_.string());
  ASSERT_TRUE(pty.wait_for([&] { return shows_mask(pty.screen()); })) << pty.screen_dump();
  // Still running after a good while with no key: the time-out kills it.
  EXPECT_EQ(pty.wait_exit(still_waiting_after), pty_no_exit);
}

// Whether the child sleeps in poll(): where the kernel names the function it sleeps in,
// that one; else at least asleep.
bool sleeps_in_poll(pid_t pid) {
  std::ifstream wchan_file("/proc/" + std::to_string(pid) + "/wchan");
  std::string wchan;
  std::getline(wchan_file, wchan);
  if (!wchan.empty() && wchan != "0") return wchan == "do_sys_poll";
  return process_status(pid, "State").find('S') != std::string::npos;
}

// A wait that polled the keyboard without sleeping would use about as much CPU as the
// time it waited; start-up uses a small part of it. Once asleep, nothing wakes the wait
// while nothing happens: no slice runs out, not once in the whole span.
TEST_F(IrqmaskE2e, TheWaitSleepsWithoutWakingAndDoesNotBurnACore) {
  constexpr std::chrono::milliseconds waited{1500};
  const std::chrono::microseconds before = children_cpu_time();
  Pty pty(IRQMASK_PATH, dir_.string());
  ASSERT_TRUE(pty.wait_for([&] { return shows_mask(pty.screen()); })) << pty.screen_dump();
  ASSERT_TRUE(pty.wait_for_state([&] { return sleeps_in_poll(pty.pid()); }));
  const long asleep = voluntary_switches(pty.pid());
  std::this_thread::sleep_for(waited);
  EXPECT_EQ(voluntary_switches(pty.pid()) - asleep, 0);
  pty.type("k");
  ASSERT_EQ(pty.wait_exit(), 0);
  EXPECT_LT(children_cpu_time() - before, waited / 5);
}

// The key ends the wait without being read or shown, and it does not outlive the
// program: the terminal's input queue is empty once it has ended.
TEST_F(IrqmaskE2e, AnyKeyEndsItWithStatusZeroAndIsDroppedAtTheEnd) {
  for (const char* key : {"q", "\r", "\x1b", "\x1bOP"}) {
    Pty pty(IRQMASK_PATH, dir_.string());
    ASSERT_TRUE(pty.wait_for([&] { return shows_mask(pty.screen()); })) << pty.screen_dump();
    pty.type(key);
    EXPECT_EQ(pty.wait_exit(), 0) << pty.screen_dump();
    EXPECT_TRUE(shows_mask(pty.screen())) << pty.screen_dump();
    EXPECT_EQ(pty.take_unread_input(), "");
    EXPECT_TRUE(same_terminal_mode(pty.initial_mode(), pty.current_mode()));
  }
}

// A shell that reads after the program finds none of what was typed for the program:
// neither the key that ended the wait nor a line typed ahead with it.
TEST_F(IrqmaskE2e, KeysTypedForItNeverReachTheShell) {
  const std::filesystem::path script = dir_ / "then_read.sh";
  std::ofstream(script) << "#!/bin/bash\n'" << IRQMASK_PATH << "'\nstatus=$?\n"
                        << "IFS= read -r -t 0.3 line\necho \"shell read [$line] after $status\"\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  Pty pty(script.string(), dir_.string());
  ASSERT_TRUE(pty.wait_for([&] { return shows_mask(pty.screen()); })) << pty.screen_dump();
  pty.type("typed ahead\n");
  EXPECT_EQ(pty.wait_exit(), 0) << pty.screen_dump();
  EXPECT_NE(pty.output().find("shell read [] after 0"), std::string::npos) << pty.screen_dump();
}

TEST_F(IrqmaskE2e, CtrlCDuringTheWaitShowsTheBreakAndEndsWith255) {
  Pty pty(IRQMASK_PATH, dir_.string());
  ASSERT_TRUE(pty.wait_for([&] { return shows_mask(pty.screen()); })) << pty.screen_dump();
  const std::string number = pty.screen().row_text(1);
  pty.type("\x03");
  EXPECT_EQ(pty.wait_exit(), 255) << pty.screen_dump();
  EXPECT_FALSE(pty.exit_signal().has_value());
  EXPECT_EQ(pty.screen().row_text(1), number);
  EXPECT_EQ(pty.screen().row_text(2), "^C");
  EXPECT_EQ(pty.screen().row_text(3), "");
  EXPECT_TRUE(same_terminal_mode(pty.initial_mode(), pty.current_mode()));
}

// Standard output belongs to the console, not to file descriptor 1: with fd 1 sent to
// a file by the shell, the number still appears on the terminal and the file stays empty.
TEST_F(IrqmaskE2e, RedirectedStandardOutputStaysEmpty) {
  const std::filesystem::path script = dir_ / "redirect.sh";
  std::ofstream(script) << "#!/bin/sh\nexec '" << IRQMASK_PATH << "' > out.txt\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  Pty pty(script.string(), dir_.string());
  ASSERT_TRUE(pty.wait_for([&] { return shows_mask(pty.screen()); })) << pty.screen_dump();
  pty.type("k");
  EXPECT_EQ(pty.wait_exit(), 0) << pty.screen_dump();
  ASSERT_TRUE(std::filesystem::exists(dir_ / "out.txt"));
  EXPECT_EQ(std::filesystem::file_size(dir_ / "out.txt"), 0u);
  EXPECT_TRUE(same_terminal_mode(pty.initial_mode(), pty.current_mode()));
}

// With no terminal and standard output on a device that takes nothing (as a full disk
// does), the number cannot be written: status 101, and the report, which standard
// output cannot take either, on standard error. Standard input is a pipe with a key in
// it, so a program that missed the failure would end 0.
TEST_F(IrqmaskE2e, WithoutATerminalAnOutputThatFailsEndsWithWriteFailure) {
  const std::filesystem::path script = dir_ / "to_full.sh";
  std::ofstream(script) << "#!/bin/sh\nexec '" << IRQMASK_PATH << "' > /dev/full\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const PlainRun run = run_without_terminal(script.string(), dir_.string(), "k\n");
  EXPECT_EQ(run.status, 101);
  EXPECT_EQ(run.error,
            "Runtime error 101 at end_write(console).\r\nconsole: No space left on device\r\n");
  EXPECT_EQ(run.output, "");
}

// -v: whichever source this machine gives, the line under the number names one of the
// three, and the eight lines below it agree bit for bit with the number.
bool shows_verbose_mask(VtermScreen& screen) {
  const std::string digits = screen.row_text(1);
  if (digits.empty() || digits.size() > 3 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int mask = std::stoi(digits);
  const std::string source = screen.row_text(2);
  if (source != "source: /dev/port" && source != "source: /proc/interrupts" &&
      source != "source: none")
    return false;
  const char* names[] = {"timer", "keyboard", "cascade", "COM2", "COM1", "LPT2", "floppy", "LPT1"};
  for (int line = 0; line < 8; ++line) {
    const bool masked = (mask >> line & 1) != 0;
    const std::string want =
        "IRQ " + std::to_string(line) + (masked ? "  masked   " : "  enabled  ") + names[line];
    if (screen.row_text(3 + line) != want) return false;
  }
  for (int y = 11; y <= screen.rows(); ++y) {
    if (!screen.row_text(y).empty()) return false;
  }
  return screen.cursor_column() == 1 && screen.cursor_row() == 11;
}

TEST_F(IrqmaskE2e, VerboseNamesTheSourceAndEveryLine) {
  Pty pty(IRQMASK_PATH, dir_.string(), {}, {"-v"});
  ASSERT_TRUE(pty.wait_for([&] { return shows_verbose_mask(pty.screen()); })) << pty.screen_dump();
  pty.type("q");
  EXPECT_EQ(pty.wait_exit(), 0) << pty.screen_dump();
  EXPECT_TRUE(same_terminal_mode(pty.initial_mode(), pty.current_mode()));
}

}  // namespace
