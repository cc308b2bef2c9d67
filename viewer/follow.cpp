// Every wake-up is answered in one order: a signal (the break key, a resize), room on a
// terminal that had fallen behind, then a key, then the run. No frame is waited for: a
// terminal that stops reading holds the follower up no more than it does timeprobe. After each look
// the watch is asked again at once, without waiting, for changes made while the files were read:
// the viewer's own reading makes the folder report closes, and those are dropped there, so a pass
// costs exactly one wake-up.
#include "viewer/follow.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <optional>

#include "console/program/program.h"
#include "console/screen/screen_model.h"
#include "console/terminal/terminal_signals.h"
#include "console/terminal/tty_terminal.h"
#include "console/text_console/console.h"
#include "run_format/model/count_text.h"
#include "run_format/run_error.h"
#include "viewer/console_view.h"
#include "viewer/metrics_export.h"
#include "viewer/notice_terminal.h"
#include "viewer/run_follower.h"
#include "viewer/run_report.h"
#include "viewer/run_watch.h"
#include "viewer/view_modes.h"

namespace {

// The run's metrics as the follower last saw it, into `file` when there is one.
void write_metrics(const std::string& file, const RunFollower& follower) {
  if (file.empty()) return;
  const RunMetrics metrics = run_metrics(follower.path(), follower.run_look());
  write_metrics_file(file, metrics_text({&metrics, 1}), {&follower.path(), 1}, nullptr);
}

// Looks and draws until that leaves the watch with nothing new to tell (the drawing
// reads the clock file once more).

template <class Screen, class OnPass>
void refresh(RunFollower& follower, RunWatch& watch, unsigned changes, Screen& screen,
             OnPass&& on_pass, const std::string& metrics) {
  while ((changes & (RunWatch::run_changed | RunWatch::lock_changed)) != 0) {
    follower.look((changes & RunWatch::lock_changed) != 0);
    watch.follow_holder(follower.holder());
    follower.draw(screen, on_pass);
    write_metrics(metrics, follower);
    changes = watch.take_changes();
  }
}

std::string end_notice(const CheckResult& r) {
  if (!r.consistent())
    return (r.clean_passes == 0 ? std::string("The files disagree before the first pass.")
                                : "The files disagree after pass " +
                                      std::to_string(r.clean_passes) + ": shown up to it.") +
           " Any key: the summary; q: end.";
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
  for (std::size_t m = 0; m < pass.mark_count; ++m) {
    line += ' ';
    line += class_name(pass.marks[m].event_class);
  }
  return line;
}

struct Follow {
  RunFollower* follower = nullptr;
  RunWatch* watch = nullptr;
  NoticeTerminal* terminal = nullptr;
  int tty = -1;
  bool disagree = false;  // the files disagree: said once the terminal is back
  std::optional<std::string> error;
  std::optional<ClockSample> last_drawn;  // the clock of the pass drawn last, until shown
  std::string metrics;                    // the metrics file, or empty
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

// Follows the run until it ends or its files disagree; false when the user ended the
// program.
bool follow_on_console(Follow& follow, ConsoleScreen& screen) {
  Console& console = screen.console;
  RunFollower& f = *follow.follower;
  while (f.live() && f.result().consistent()) {
    const int held = follow.terminal->pending_output_fd();
    const unsigned woke = follow.watch->wait(follow.tty, signal_wakeup_fd(), held);
    if ((woke & RunWatch::second_ready) != 0) {
      drain_signal_wakeup();
      console.write({});  // carries out a break
      console.show();     // shows a resize
    }
    // The terminal had fallen behind and has room again: the rest, then what changed.
    if ((woke & RunWatch::output_ready) != 0) console.show();
    if ((woke & RunWatch::first_ready) != 0 && take_key(console) == KeyAnswer::Quit) return false;
    if ((woke & (RunWatch::run_changed | RunWatch::lock_changed)) != 0) {
      refresh(f, *follow.watch, woke, screen, pass_noter(follow), follow.metrics);
      show_progress(console, follow);
      console.show();
    }
  }
  return true;
}

// A difference found in a pass shown already: the screen is drawn again up to it.
void show_salvage(Follow& follow, ConsoleScreen& screen) {
  RunFollower& f = *follow.follower;
  follow.disagree = true;
  if (f.drawn() <= f.result().drawn_passes) return;
  f.draw_anew();
  f.draw(screen, [](uint32_t, const RebuiltPass&) {});
}

int follow_routine(Console& console, Follow& follow) {
  console.start();
  ConsoleScreen screen{console};
  try {
    follow.follower->draw(screen, pass_noter(follow));
    write_metrics(follow.metrics, *follow.follower);
    show_progress(console, follow);
    console.show();
    if (!follow_on_console(follow, screen)) return 0;
    if (!follow.follower->result().consistent()) show_salvage(follow, screen);
  } catch (const RunError& e) {
    follow.error = e.what();
    return unreadable_status;
  }
  const CheckResult& r = follow.follower->result();
  console.show_status_line({});  // the notice takes its row
  follow.terminal->show_notice(end_notice(r));
  if (take_key(console) == KeyAnswer::Quit) return 0;
  follow.terminal->show_notice({});
  show_summary(console, r, follow.follower->timing(), follow.follower->path());
  take_key(console);
  return 0;
}

int follow_on_terminal(RunFollower& follower, RunWatch& watch, int tty, const TerminalLook& look,
                       const std::string& metrics, std::FILE* err) {
  TtyTerminal terminal(tty, true, look);
  NoticeTerminal notice(terminal);
  Follow follow{&follower, &watch, &notice, tty, false, std::nullopt, std::nullopt, metrics};
  ConsolePlatform platform{&notice, nullptr, {}};
  platform.alternate_screen = true;
  platform.look = look;
  const int status = run_console_program(
      [&follow](Console& console) { return follow_routine(console, follow); }, std::move(platform));
  if (follow.error) std::fprintf(err, "timeprobe-view: %s\n", follow.error->c_str());
  if (follow.disagree && status == 0)
    return report_salvage(follower.result(), follower.path(), err);
  return status;
}

int follow_plainly(RunFollower& follower, RunWatch& watch, const std::string& metrics,
                   std::FILE* out, std::FILE* err) {
  ScreenModel screen;
  const auto print = [&](uint32_t index, const RebuiltPass& pass) {
    std::fprintf(out, "%s\n", pass_line(follower.result(), index, pass).c_str());
  };
  follower.draw(screen, print);
  write_metrics(metrics, follower);
  while (follower.live() && follower.result().consistent()) {
    std::fflush(out);
    refresh(follower, watch, watch.wait(-1, -1), screen, print, metrics);
  }
  const CheckResult& r = follower.result();
  for (const std::string& line : summary_lines(r, follower.timing(), follower.path()))
    std::fprintf(out, "%s\n", line.c_str());
  if (r.consistent()) return 0;
  std::fflush(out);
  return report_salvage(r, follower.path(), err);
}

}  // namespace

int follow_run(const std::string& directory, const TerminalLook& look, const std::string& metrics,
               std::FILE* out, std::FILE* err) {
  RunWatch watch(directory);
  RunFollower follower(directory);
  follower.look();
  watch.follow_holder(follower.holder());
  // A terminal that cannot place its cursor gets the lines a pipe gets.
  if (!look.addressable) return follow_plainly(follower, watch, metrics, out, err);
  const int tty = clear_of_standard_fds(::open("/dev/tty", O_RDWR | O_CLOEXEC));
  if (tty < 0) return follow_plainly(follower, watch, metrics, out, err);
  return follow_on_terminal(follower, watch, tty, look, metrics, err);
}
