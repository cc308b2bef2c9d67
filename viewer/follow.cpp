// Every wake-up is answered in one order: a signal (the break key, a resize), then a key,
// then the run. After each look the watch is asked again at once, without waiting, for
// changes made while the files were read, so a pass costs exactly one wake-up.
#include "viewer/follow.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <optional>

#include "console/program/program.h"
#include "console/screen/screen_model.h"
#include "console/terminal/terminal_look.h"
#include "console/terminal/terminal_signals.h"
#include "console/terminal/tty_terminal.h"
#include "console/text_console/console.h"
#include "run_format/model/count_text.h"
#include "run_format/run_error.h"
#include "viewer/console_view.h"
#include "viewer/notice_terminal.h"
#include "viewer/run_follower.h"
#include "viewer/run_report.h"
#include "viewer/run_watch.h"
#include "viewer/view_modes.h"

namespace {

constexpr int inconsistent_status = 1;

// Looks and draws until that leaves the watch with nothing new to tell (the drawing
// reads the clock file once more).
template <class Screen, class OnPass>
void refresh(RunFollower& follower, RunWatch& watch, unsigned changes, Screen& screen,
             OnPass&& on_pass) {
  while ((changes & (RunWatch::run_changed | RunWatch::lock_changed)) != 0) {
    // Anyone's listing of the folder may say the lock moved: only a lock that did is
    // worth a reading of the run.
    if ((changes & RunWatch::run_changed) != 0 || follower.lock_moved()) {
      follower.look((changes & RunWatch::lock_changed) != 0);
      watch.follow_holder(follower.lock_holder());
      follower.draw(screen, on_pass);
    }
    changes = watch.take_changes();
  }
}

std::string end_notice(const CheckResult& r) {
  std::string text = "timeprobe has ended";
  if (r.planned == 0)
    text += ", no pass recorded.";
  else
    text += " after " + std::to_string(r.complete_passes) + " of " +
            count_text(r.planned, "pass", "passes") + ".";
  return text + " Any key: the summary; q: end.";
}

std::string pass_line(const CheckResult& r, uint32_t index, const RebuiltPass& pass) {
  std::string line = pass_label(r.parameters, index) + ": " + time_of_day_text(pass.clock);
  if (pass.mark_count == 0) line += " no mark";
  for (std::size_t m = 0; m < pass.mark_count; ++m)
    line += " " + std::string(class_name(pass.marks[m].event_class));
  return line;
}

struct Follow {
  RunFollower* follower = nullptr;
  RunWatch* watch = nullptr;
  NoticeTerminal* terminal = nullptr;
  int tty = -1;
  bool disagree = false;  // the files disagree: refused once the terminal is back
  std::optional<std::string> error;
  std::optional<ClockSample> last_drawn;  // the clock of the pass drawn last, until shown
};

// What draws a pass notes its clock, for the progress line.
auto pass_noter(Follow& follow) {
  return [&follow](uint32_t, const RebuiltPass& pass) { follow.last_drawn = pass.clock; };
}

// The line under the screen, for the passes drawn since it was last made; the console
// shows it only on a terminal with a row to spare, as it does timeprobe's.
void show_progress(Console& console, Follow& follow) {
  const RunFollower& f = *follow.follower;
  if (!follow.last_drawn) return;
  const ProgressText line =
      progress_after(f.drawn(), f.result().planned, *follow.last_drawn, std::time(nullptr));
  follow.last_drawn.reset();
  if (f.live()) console.show_status_line(line.view());
}

// Follows the run until it ends; false when the user ended the program.
bool follow_on_console(Follow& follow, ConsoleScreen& screen) {
  Console& console = screen.console;
  RunFollower& f = *follow.follower;
  while (f.live()) {
    const unsigned woke = follow.watch->wait(follow.tty, signal_wakeup_fd());
    if ((woke & RunWatch::second_ready) != 0) {
      drain_signal_wakeup();
      console.write({});  // carries out a break
      console.show();     // shows a resize
    }
    if ((woke & RunWatch::first_ready) != 0 && take_key(console) == KeyAnswer::Quit) return false;
    if ((woke & (RunWatch::run_changed | RunWatch::lock_changed)) != 0) {
      refresh(f, *follow.watch, woke, screen, pass_noter(follow));
      show_progress(console, follow);
      console.show();
      if (!f.result().consistent()) {
        follow.disagree = true;
        return false;
      }
    }
  }
  return true;
}

int follow_routine(Console& console, Follow& follow) {
  console.start();
  ConsoleScreen screen{console};
  try {
    follow.follower->draw(screen, pass_noter(follow));
    show_progress(console, follow);
    console.show();
    if (!follow_on_console(follow, screen)) return follow.disagree ? unreadable_status : 0;
  } catch (const RunError& e) {
    follow.error = e.what();
    return unreadable_status;
  }
  const CheckResult& r = follow.follower->result();
  console.show_status_line({});  // the notice takes its row
  follow.terminal->show_notice(end_notice(r));
  if (take_key(console) == KeyAnswer::Quit) return 0;
  follow.terminal->show_notice({});
  show_summary(console, r, follow.follower->path());
  take_key(console);
  return 0;
}

int follow_on_terminal(RunFollower& follower, RunWatch& watch, int tty, std::FILE* err) {
  TtyTerminal terminal(tty, true, terminal_look_from_environment());
  NoticeTerminal notice(terminal);
  Follow follow{&follower, &watch, &notice, tty, false, std::nullopt, std::nullopt};
  ConsolePlatform platform{&notice, nullptr, {}};
  platform.alternate_screen = true;
  const int status = run_console_program(
      [&follow](Console& console) { return follow_routine(console, follow); }, std::move(platform));
  if (follow.error) std::fprintf(err, "timeprobe-view: %s\n", follow.error->c_str());
  if (follow.disagree) return refuse_disagreeing(follower.result(), follower.path(), err);
  return status;
}

int follow_plainly(RunFollower& follower, RunWatch& watch, std::FILE* out) {
  ScreenModel screen;
  const auto print = [&](uint32_t index, const RebuiltPass& pass) {
    std::fprintf(out, "%s\n", pass_line(follower.result(), index, pass).c_str());
  };
  follower.draw(screen, print);
  while (follower.live() && follower.result().consistent()) {
    std::fflush(out);
    refresh(follower, watch, watch.wait(-1, -1), screen, print);
  }
  const CheckResult& r = follower.result();
  for (const std::string& line : summary_lines(r, follower.path()))
    std::fprintf(out, "%s\n", line.c_str());
  return r.consistent() ? 0 : inconsistent_status;
}

}  // namespace

int follow_run(const std::string& directory, std::FILE* out, std::FILE* err) {
  RunWatch watch(directory);
  RunFollower follower(directory);
  follower.look();
  watch.follow_holder(follower.lock_holder());
  // A terminal that cannot place its cursor gets the lines a pipe gets.
  if (!terminal_look_from_environment().addressable) return follow_plainly(follower, watch, out);
  const int tty = clear_of_standard_fds(::open("/dev/tty", O_RDWR | O_CLOEXEC));
  if (tty < 0) return follow_plainly(follower, watch, out);
  if (!follower.result().consistent()) {
    ::close(tty);
    return refuse_disagreeing(follower.result(), directory, err);
  }
  return follow_on_terminal(follower, watch, tty, err);
}
