// The real terminal port and the signal handlers on a pseudo terminal made with openpty:
// the mode while the console runs, the exact restore, keys staying in the kernel's queue
// while the program runs and dropped when it ends, a hang-up, waits that signals end
// early, sleeps that they wake but never make short, and the restore done by an ending
// signal in a child process.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "console/screen/renderer.h"
#include "console/screen/screen_model.h"
#include "console/terminal/break_request.h"
#include "console/terminal/console_clock.h"
#include "console/terminal/terminal_signals.h"
#include "console/terminal/tty_terminal.h"
#include "console/text_console/console.h"
#include "tests/support/scripted_clock.h"
#include "tests/support/signal_action.h"
#include "tests/support/terminal_mode.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads what the master has received so far.
std::string drain_master(int master) {
  std::string bytes;
  char buffer[4096];
  pollfd p{master, POLLIN, 0};
  while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

class TtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    ASSERT_EQ(tcgetattr(slave, &original), 0);
    // A test started in the background by a script inherits SIGINT ignored, which the
    // console rightly leaves so; these tests are about a SIGINT that arrives.
    found_sigint_ = signal(SIGINT, SIG_DFL);
  }
  void TearDown() override {
    uninstall_terminal_signals();
    signal(SIGINT, found_sigint_);
    clear_break_request();
    if (master >= 0) close(master);
    close(slave);
  }

  // In a child: the console's mode on the pty with the signal handlers installed, `typed`
  // sent by the other side and seen waiting (never read), then `signal_number` raised.
  // The parent sees the child die of that very signal. The child starts with the signal
  // at its default, as a program does: under the sanitizers the faults have their
  // handlers, which the console leaves alone.
  void run_child_ending_by(int signal_number, std::string_view typed) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(signal_number, SIG_DFL);
      TtyTerminal tty(slave);
      if (!install_terminal_signals()) _exit(97);
      tty.enter();
      if (write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()) ||
          !tty.wait_input(1000))
        _exit(98);
      raise(signal_number);
      _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signal_number);
  }

  int master = -1;
  int slave = -1;
  termios original{};

 private:
  sighandler_t found_sigint_ = SIG_DFL;
};

TEST_F(TtyTest, EnterSetsTheConsoleModeAndRestoreBringsBackTheExactMode) {
  {
    TtyTerminal tty(slave);
    tty.enter();
    termios mode{};
    ASSERT_EQ(tcgetattr(slave, &mode), 0);
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | IEXTEN), 0u);
    EXPECT_EQ(mode.c_lflag & (ISIG | NOFLSH), static_cast<tcflag_t>(ISIG | NOFLSH));
    EXPECT_EQ(mode.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF), 0u);
    EXPECT_EQ(mode.c_oflag & OPOST, 0u);
    EXPECT_EQ(mode.c_cc[VINTR], 0x03);
    EXPECT_EQ(mode.c_cc[VSUSP], _POSIX_VDISABLE);
    EXPECT_EQ(mode.c_cc[VQUIT], _POSIX_VDISABLE);
    EXPECT_EQ(mode.c_cc[VMIN], 1);
    tty.enter();  // again, as after a stop: must not save the console's mode as the original
    tty.restore();
    tty.restore();
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(same_terminal_mode(original, after));
  }
  const std::string sent = drain_master(master);
  EXPECT_EQ(sent.find(tty_enter_sequence), 0u);
  EXPECT_EQ(sent.size() - sent.rfind(tty_restore_sequence), tty_restore_sequence.size())
      << "restore sent last, once";
}

// A terminal that cannot place its cursor gets the same key mode, but keeps its output
// processing, and no escape sequence on the way in or out, the status line's included.
TEST_F(TtyTest, ATerminalThatCannotPlaceItsCursorGetsKeysOnlyAndNoEscape) {
  {
    TtyTerminal tty(slave, false, TerminalLook{false, true});
    EXPECT_FALSE(tty.is_terminal());
    tty.enter();
    termios mode{};
    ASSERT_EQ(tcgetattr(slave, &mode), 0);
    EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | IEXTEN), 0u);
    EXPECT_EQ(mode.c_lflag & ISIG, static_cast<tcflag_t>(ISIG));
    EXPECT_EQ(mode.c_oflag & OPOST, original.c_oflag & OPOST);
    tty.write("12\n");
    tty.set_exit_prefix("");
    tty.restore();
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(same_terminal_mode(original, after));
  }
  EXPECT_EQ(drain_master(master), "12\r\n");
}

TEST_F(TtyTest, KeysStayQueuedUntilReadAndDropInputFlushesThem) {
  TtyTerminal tty(slave);
  tty.enter();
  EXPECT_FALSE(tty.wait_input(0));
  ASSERT_EQ(write(master, "k\x1a\x1c", 3), 3);  // Ctrl-Z and Ctrl-\ arrive as plain bytes
  EXPECT_TRUE(tty.wait_input(1000));
  EXPECT_TRUE(tty.wait_input(0)) << "waiting consumes nothing";
  EXPECT_EQ(tty.read_byte(), 'k');
  EXPECT_EQ(tty.read_byte(), 0x1a);
  EXPECT_EQ(tty.read_byte(), 0x1c);
  EXPECT_FALSE(tty.wait_input(0));
  ASSERT_EQ(write(master, "zz", 2), 2);
  ASSERT_TRUE(tty.wait_input(1000));
  tty.drop_input();
  EXPECT_FALSE(tty.wait_input(0));
  tty.restore();
}

// Bytes in the terminal's input queue, read or not.
int queued_input(int fd) {
  int count = -1;
  ioctl(fd, FIONREAD, &count);
  return count;
}

// Keys typed for the program and never read must not reach the shell: the restore drops
// them, on the normal path and on an ending signal's.
TEST_F(TtyTest, RestoreDropsTheKeysStillQueued) {
  {
    TtyTerminal tty(slave);
    tty.enter();
    ASSERT_EQ(write(master, "typed ahead\r", 12), 12);
    ASSERT_TRUE(tty.wait_input(1000));
    EXPECT_EQ(queued_input(slave), 12);
    tty.restore();
    EXPECT_EQ(queued_input(slave), 0);
  }
  ASSERT_NO_FATAL_FAILURE(run_child_ending_by(SIGTERM, "typed"));
  EXPECT_EQ(queued_input(slave), 0);
}

// Reads from the master until it has received `size` bytes or a second has gone by.
std::string read_master(int master, std::size_t size) {
  std::string bytes;
  const auto deadline = Clock::now() + std::chrono::seconds(1);
  while (bytes.size() < size && Clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) bytes += drain_master(master);
  }
  return bytes;
}

// Texts drawn one over the other from the top left, each shown as soon as it is drawn.
constexpr std::string_view drawn_over[] = {"first", "second", "third"};

// What a terminal that shows nothing yet gets as the renderer makes it: the frame of the
// first text, then one frame that takes it to the screen all of them leave.
std::string first_frame_then_the_change() {
  Renderer renderer;
  renderer.invalidate(80, 25);
  ScreenModel model;
  std::string frames;
  for (const std::string_view text : drawn_over) {
    model.move_cursor(1, 1);
    for (const char ch : text) model.put(static_cast<uint8_t>(ch));
    if (text == drawn_over[0] || text == std::end(drawn_over)[-1]) renderer.render(model, frames);
  }
  return frames;
}

// Output stopped (as Scroll Lock or tcflow(TCOOFF) stop it): the console's writes never
// wait. The frame the terminal did not take is held and comes first once it goes on; the
// frames drawn meanwhile are never made one by one: after the held one the terminal gets
// one frame, from what that one showed to the screen as it is now.
TEST_F(TtyTest, AHeldUpTerminalGetsItsFrameThenOnlyWhatChangedSince) {
  TtyTerminal tty(slave);
  ScriptedClock clock;
  Console console(ConsolePlatform{&tty, &clock, [](std::string_view) {}});
  console.start();
  ASSERT_EQ(read_master(master, tty_enter_sequence.size()), tty_enter_sequence);
  ASSERT_EQ(tcflow(slave, TCOOFF), 0);
  const auto start = Clock::now();
  for (const std::string_view text : drawn_over) {
    console.move_cursor(1, 1);
    console.write(text);
    console.show();
    console.pause_ms(50);
  }
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500)) << "no write waited";
  ASSERT_EQ(tcflow(slave, TCOON), 0);
  console.show();
  const std::string expected = first_frame_then_the_change();
  EXPECT_EQ(read_master(master, expected.size()), expected);
  console.stop();
}

// A hung-up terminal (its other side closed) is the end of input for good: waits say yes
// at once, reads give -1, writes go nowhere and nothing blocks or raises SIGPIPE.
TEST_F(TtyTest, AHangUpEndsTheTerminalForGood) {
  TtyTerminal tty(slave);
  tty.enter();
  EXPECT_FALSE(tty.wait_input(0));
  close(master);
  master = -1;
  EXPECT_TRUE(tty.wait_input(1000));
  EXPECT_EQ(tty.read_byte(), -1);
  EXPECT_TRUE(tty.ended());
  const auto start = Clock::now();
  for (int i = 0; i < 3; ++i) {
    tty.write("frame");
    EXPECT_TRUE(tty.wait_input(-1));
    EXPECT_EQ(tty.read_byte(), -1);
  }
  tty.enter();
  tty.restore();
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(TtyTest, SizeComesFromTheTerminal) {
  TtyTerminal tty(slave);
  winsize size{};
  size.ws_col = 132;
  size.ws_row = 43;
  ASSERT_EQ(ioctl(master, TIOCSWINSZ, &size), 0);
  const TerminalSize got = tty.size();
  EXPECT_EQ(got.columns, 132);
  EXPECT_EQ(got.rows, 43);
}

// The signal lands before the wait starts: only the wake-up pipe can end this wait.
TEST_F(TtyTest, ASignalBeforeOrDuringAWaitEndsItAtOnce) {
  TtyTerminal tty(slave);
  ASSERT_TRUE(install_terminal_signals());
  raise(SIGINT);
  const auto start = Clock::now();
  EXPECT_FALSE(tty.wait_input(3000));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1000));
  EXPECT_TRUE(break_requested());

  const pthread_t waiter = pthread_self();
  std::thread resize([waiter] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pthread_kill(waiter, SIGWINCH);
  });
  const auto second = Clock::now();
  EXPECT_FALSE(tty.wait_input(3000));
  EXPECT_LT(Clock::now() - second, std::chrono::milliseconds(1000));
  resize.join();
  EXPECT_EQ(tty.take_events(), terminal_resized);
  EXPECT_EQ(tty.take_events(), 0u);
}

// A sleep is woken by a signal that comes during it or just before it starts (its byte
// is in the wake-up pipe), never says the deadline has passed before it has, and
// sleeping on reaches that same deadline.
TEST_F(TtyTest, SignalsWakeASleepButNeverMakeItShort) {
  ASSERT_TRUE(install_terminal_signals());
  const pthread_t sleeper = pthread_self();
  ConsoleClock& clock = monotonic_clock();
  const auto start = clock.now();
  raise(SIGWINCH);
  const auto early = clock.now() + std::chrono::seconds(3);
  EXPECT_FALSE(clock.sleep_until(early, signal_wakeup_fd()));
  EXPECT_LT(clock.now() - start, std::chrono::seconds(1)) << "woken by a signal from before";

  const auto deadline = clock.now() + std::chrono::milliseconds(80);
  std::thread resize([sleeper] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pthread_kill(sleeper, SIGWINCH);
  });
  int wakes = 0;
  while (!clock.sleep_until(deadline, signal_wakeup_fd())) ++wakes;
  resize.join();
  EXPECT_GE(clock.now(), deadline);
  EXPECT_LT(clock.now() - deadline, std::chrono::milliseconds(30));
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(take_signal_events(), terminal_resized);
}

// Times this thread has given up the processor by itself: one per sleep in the kernel.
long voluntary_switches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

// Short and long, a sleep is one wake-up at its deadline, never a series of steps that
// creep up on it; one woken early by a signal sleeps on with one more.
TEST_F(TtyTest, ASleepWakesOnceAtItsDeadline) {
  ASSERT_TRUE(install_terminal_signals());
  ConsoleClock& clock = monotonic_clock();
  clock.sleep_until(clock.now() + std::chrono::milliseconds(1), signal_wakeup_fd());  // warm
  for (const auto length : {std::chrono::milliseconds(5), std::chrono::milliseconds(400)}) {
    SCOPED_TRACE(length.count());
    const auto deadline = clock.now() + length;
    const long before = voluntary_switches();
    EXPECT_TRUE(clock.sleep_until(deadline, signal_wakeup_fd()));
    EXPECT_EQ(voluntary_switches() - before, 1);
    EXPECT_GE(clock.now(), deadline);
  }
  const auto deadline = clock.now() + std::chrono::milliseconds(300);
  raise(SIGWINCH);
  const long before = voluntary_switches();
  EXPECT_FALSE(clock.sleep_until(deadline, signal_wakeup_fd()));
  EXPECT_TRUE(clock.sleep_until(deadline, signal_wakeup_fd()));
  EXPECT_EQ(voluntary_switches() - before, 1) << "the signal came before the sleep began";
  EXPECT_GE(clock.now(), deadline);
}

// In a child: the console's mode on the pty, keys typed ahead, then an ending signal. The
// parent sees the child die of that very signal, the pty back in its original mode and
// none of the keys left for the shell. Every signal whose default action ends the
// process, the faults among them.
TEST_F(TtyTest, EndingSignalsRestoreTheTerminalAndKeepTheirStatus) {
  const int ending_signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,   SIGVTALRM,
                                SIGPROF, SIGIO,  SIGSYS,  SIGXCPU, SIGPWR,  SIGSTKFLT, SIGABRT,
                                SIGBUS,  SIGFPE, SIGILL,  SIGSEGV, SIGTRAP, SIGRTMIN,  SIGRTMAX};
  for (int signal_number : ending_signals) {
    SCOPED_TRACE(strsignal(signal_number));
    ASSERT_NO_FATAL_FAILURE(run_child_ending_by(signal_number, "ahead\r"));
    EXPECT_EQ(queued_input(slave), 0);
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(same_terminal_mode(original, after));
    const std::string sent = drain_master(master);
    EXPECT_NE(sent.find(tty_restore_sequence), std::string::npos);
  }
}

TEST_F(TtyTest, StopRestoresTheTerminalAndContinueAsksForTheModeAgain) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TtyTerminal tty(slave);
    if (!install_terminal_signals()) _exit(97);
    tty.enter();
    raise(SIGTSTP);  // returns after the parent's SIGCONT
    _exit(tty.take_events() == terminal_resumed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  termios stopped{};
  ASSERT_EQ(tcgetattr(slave, &stopped), 0);
  EXPECT_TRUE(same_terminal_mode(original, stopped))
      << "the shell gets its mode back while we are stopped";
  kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

void foreign_handler(int) {}
void foreign_info_handler(int, siginfo_t*, void*) {}

// While the restore is rearmed, every signal that would carry it out waits: the ending
// signals of every kind and the stop. The faults cannot wait and are not held.
TEST(TerminalSignalsTest, WhileTheRestoreIsRearmedEveryRestoringSignalWaits) {
  const struct {
    int signal_number;
    bool held;
  } cases[] = {{SIGTERM, true},  {SIGHUP, true},   {SIGQUIT, true}, {SIGTSTP, true},
               {SIGUSR1, true},  {SIGALRM, true},  {SIGXCPU, true}, {SIGRTMIN, true},
               {SIGRTMAX, true}, {SIGSEGV, false}, {SIGBUS, false}, {SIGFPE, false},
               {SIGINT, false},  {SIGWINCH, false}};
  sigset_t during{};
  {
    const RestoringSignalsHeld held;
    pthread_sigmask(SIG_BLOCK, nullptr, &during);
  }
  sigset_t after{};
  pthread_sigmask(SIG_BLOCK, nullptr, &after);
  for (const auto& c : cases) {
    EXPECT_EQ(sigismember(&during, c.signal_number) == 1, c.held) << strsignal(c.signal_number);
    EXPECT_EQ(sigismember(&after, c.signal_number), 0) << strsignal(c.signal_number);
  }
}

// An ending signal that someone in the process already handles (a sanitizer's fault
// report, a fuzzer's time-out alarm) keeps that handler; one at its default gets the
// restore; and the console's going puts every one back as it found it.
TEST(TerminalSignalsTest, AnEndingSignalWithAHandlerOfItsOwnIsLeftToIt) {
  struct sigaction plain {};
  plain.sa_handler = foreign_handler;
  sigemptyset(&plain.sa_mask);
  struct sigaction with_info {};
  with_info.sa_sigaction = foreign_info_handler;
  with_info.sa_flags = SA_SIGINFO;
  sigemptyset(&with_info.sa_mask);
  struct sigaction before_alarm {};
  struct sigaction before_segv {};
  ASSERT_EQ(sigaction(SIGALRM, &plain, &before_alarm), 0);
  ASSERT_EQ(sigaction(SIGSEGV, &with_info, &before_segv), 0);
  ASSERT_EQ(signal_action(SIGUSR2).sa_handler, SIG_DFL);

  ASSERT_TRUE(install_terminal_signals());
  EXPECT_EQ(signal_action(SIGALRM).sa_handler, foreign_handler);
  EXPECT_EQ(signal_action(SIGSEGV).sa_sigaction, foreign_info_handler);
  EXPECT_NE(signal_action(SIGUSR2).sa_handler, SIG_DFL) << "a default ending signal restores first";
  uninstall_terminal_signals();

  EXPECT_EQ(signal_action(SIGALRM).sa_handler, foreign_handler);
  EXPECT_EQ(signal_action(SIGSEGV).sa_sigaction, foreign_info_handler);
  EXPECT_EQ(signal_action(SIGUSR2).sa_handler, SIG_DFL);
  sigaction(SIGALRM, &before_alarm, nullptr);
  sigaction(SIGSEGV, &before_segv, nullptr);
}

}  // namespace
