// A console program whose final restore is held up, for the end-to-end test of an ending
// signal at that moment. It shows "Press a key" and waits for one; then it fills the
// terminal's output buffer (through a descriptor of its own) until the terminal takes
// nothing more, creates the file "filled" in its working directory, sets a timer that
// raises SIGALRM (an ending signal) 100 ms later and ends. The restore that follows is
// the one write left; the terminal takes none of it, so the restore waits for room, for
// longer than the timer's 100 ms, and the signal comes in that wait.
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include "console/program/program.h"
#include "console/streams/text_stream.h"
#include "console/text_console/console.h"

namespace {

// Writes until the terminal takes no byte more. The kernel moves part of a full buffer on
// to the reading side a little later, which makes room again, so full means: still no
// room after a short wait.
void fill_terminal_output() {
  const int fd = open("/dev/tty", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  const char zeros[64] = {};  // NUL shows nothing on a terminal
  constexpr useconds_t settle_us = 20000;
  for (bool took = true; took;) {
    took = false;
    while (write(fd, zeros, sizeof zeros) > 0 || write(fd, zeros, 1) > 0) took = true;
    usleep(settle_us);
    if (write(fd, zeros, 1) > 0) took = true;
  }
  close(fd);
}

int held_restore_demo(Console& console) {
  console.start();
  console.clear_screen();
  write_string(console.standard_output(), "Press a key");
  end_write(console.standard_output());
  while (!console.key_waiting()) {
  }
  fill_terminal_output();
  close(open("filled", O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  constexpr suseconds_t signal_after_us = 100000;
  itimerval timer{};
  timer.it_value.tv_usec = signal_after_us;
  setitimer(ITIMER_REAL, &timer, nullptr);
  return 0;
}

}  // namespace

int main() { return run_console_program(held_restore_demo); }
