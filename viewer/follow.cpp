// Every wake-up is answered in one order: a signal (the break key, a resize), room on a
// terminal that had fallen behind, then a key, then the run. No frame is waited for: a
// terminal that stops reading holds the follower up no more than it does timeprobe.
// After each look the watch is asked again at once, without waiting, for changes made
// while the files were read, so a pass costs exactly one wake-up.
//
// A follower with a keyboard stays: a run cut short is waited on until a resume (or a
// new start) takes the folder again, and then followed from its first pass, on a screen
// cleared for it. Without one it ends with the run, as --summary would.
#include "viewer/follow.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <optional>

#include "console/base/printable_text.h"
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
    // Anyone's listing of the folder may say the lock moved: only a lock that did is
    // worth a reading of the run.
    if ((changes & RunWatch::run_changed) != 0 || follower.lock_moved()) {
      follower.look((changes & RunWatch::lock_changed) != 0);
      watch.follow_holder(follower.lock_holder());
      follower.draw(screen, on_pass);
      write_metrics(metrics, follower);
    }
    changes = watch.take_changes();
  }
}

// A run the follower goes on watching: one being made, or a folder still waiting for one.
bool followed(const RunFollower& f) { return f.live() || f.waiting(); }

// A run that `timeprobe --resume` would continue.
bool resumable(const CheckResult& r) {
  return r.consistent() && (r.end == RunEnd::BeforePass || r.end == RunEnd::InsidePass);
}

std::string waiting_text(const std::string& directory) {
  return printable_text(directory) + ": no run here yet; waiting for timeprobe to start";
}

// Without its subject, so that it fits the notice line with five-digit counts; `cut`
// starts it, capitalised or not.
std::string cut_short_text(const CheckResult& r, std::string_view cut) {
  return std::string(cut) + " short after " + std::to_string(r.complete_passes) + " of " +
         count_text(r.planned, "pass", "passes") + "; waiting for timeprobe --resume.";
}

// What the screen cannot show yet, on the notice line: the run not there, or its dialogue.
std::string state_notice(const RunFollower& f) {
  if (f.waiting()) return "No run in this folder yet: waiting for timeprobe to start. q: end.";
  if (f.live() && f.result().end == RunEnd::InProgress && f.result().planned == 0)
    return "timeprobe's dialogue is under way: the run shows once it has ended. q: end.";
  return {};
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
  std::string notice;                     // the notice line shown now
  std::string metrics;                    // the metrics file, or empty
};

void show_notice(Follow& follow, std::string text) {
  if (text == follow.notice) return;
  follow.notice = text;
  follow.terminal->show_notice(std::move(text));
}

// What draws a pass notes its clock, for the progress line.
auto pass_noter(Follow& follow) {
  return [&follow](uint32_t, const RebuiltPass& pass) { follow.last_drawn = pass.clock; };
}

// The line under the screen, for the passes drawn since it was last made; the console
// shows it only on a terminal with a row to spare, as it does timeprobe's.
void show_progress(Console& console, Follow& follow) {
  const RunFollower& f = *follow.follower;
  show_notice(follow, state_notice(f));
  if (!follow.last_drawn) return;
  const ProgressText line =
      progress_after(f.drawn(), f.result().planned, *follow.last_drawn, std::time(nullptr));
  follow.last_drawn.reset();
  if (f.live()) console.show_status_line(line.view());
}

// Waits for the next wake-up of a follower on a terminal and answers it: false when the
// user ended the program.
bool answer_wake(Follow& follow, ConsoleScreen& screen) {
  Console& console = screen.console;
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
    refresh(*follow.follower, *follow.watch, woke, screen, pass_noter(follow), follow.metrics);
    show_progress(console, follow);
    console.show();
  }
  return true;
}

// Follows the run until it ends or its files disagree; false when the user ended the
// program.
bool follow_on_console(Follow& follow, ConsoleScreen& screen) {
  RunFollower& f = *follow.follower;
  while (followed(f) && f.result().consistent())
    if (!answer_wake(follow, screen)) return false;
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

// After a cut: waits, the screen as the run left it, until the folder is taken again;
// false when the user ended the program first.
bool wait_for_restart(Follow& follow, ConsoleScreen& screen) {
  Console& console = screen.console;
  RunFollower& f = *follow.follower;
  console.show_status_line({});  // the notice takes its row
  show_notice(follow, cut_short_text(f.result(), "Cut") + " q: end.");
  while (!followed(f))
    if (!answer_wake(follow, screen)) return false;
  console.clear_screen();
  f.draw_anew();
  f.draw(screen, pass_noter(follow));
  show_progress(console, follow);
  console.show();
  return true;
}

int follow_routine(Console& console, Follow& follow) {
  console.start();
  ConsoleScreen screen{console};
  RunFollower& f = *follow.follower;
  try {
    f.draw(screen, pass_noter(follow));
    write_metrics(follow.metrics, f);
    show_progress(console, follow);
    console.show();
    for (;;) {
      if (!follow_on_console(follow, screen)) return 0;
      if (!f.result().consistent()) {
        show_salvage(follow, screen);
        break;
      }
      if (!resumable(f.result())) break;
      if (!wait_for_restart(follow, screen)) return 0;
    }
  } catch (const RunError& e) {
    follow.error = e.what();
    return unreadable_status;
  }
  console.show_status_line({});  // the notice takes its row
  show_notice(follow, end_notice(f.result()));
  if (take_key(console) == KeyAnswer::Quit) return 0;
  show_notice(follow, {});
  show_summary(console, f.result(), f.timing(), f.path());
  take_key(console);
  return 0;
}

int follow_on_terminal(RunFollower& follower, RunWatch& watch, int tty, const TerminalLook& look,
                       const std::string& metrics, std::FILE* err) {
  TtyTerminal terminal(tty, true, look);
  NoticeTerminal notice(terminal);
  Follow follow{&follower, &watch, &notice, tty, false, std::nullopt, std::nullopt, {}, metrics};
  ConsolePlatform platform{&notice, nullptr, {}};
  platform.alternate_screen = true;
  platform.look = look;
  const int status = run_console_program(
      [&follow](Console& console) { return follow_routine(console, follow); }, std::move(platform));
  if (follow.error) std::fprintf(err, "timeprobe-view: %s\n", printable_text(*follow.error).c_str());
  if (follow.disagree && status == 0)
    return report_salvage(follower.result(), follower.path(), err);
  return status;
}

// One line per pass. `keys` is the console of a terminal that shows no screen (TERM=dumb):
// its keys end the following, and with it a run cut short is waited on as on a screen.
struct PlainFollow {
  RunFollower& follower;
  RunWatch& watch;
  std::FILE* out;
  std::FILE* err;
  const std::string& metrics;  // the metrics file, or empty
  Console* keys = nullptr;
  int tty = -1;
  uint32_t printed = 0;  // the passes whose lines are out
  bool said_waiting = false;
};

// Answers one wake-up; false when a key ended the program.
template <class Print>
bool answer_plain_wake(PlainFollow& p, ScreenModel& screen, Print& print) {
  std::fflush(p.out);
  const unsigned woke = p.watch.wait(p.tty, p.keys != nullptr ? signal_wakeup_fd() : -1);
  if ((woke & RunWatch::second_ready) != 0) {
    drain_signal_wakeup();
    p.keys->write({});  // carries out a break
  }
  if ((woke & RunWatch::first_ready) != 0 && take_key(*p.keys) == KeyAnswer::Quit) return false;
  refresh(p.follower, p.watch, woke, screen, print, p.metrics);
  return true;
}

void say_waiting_once(PlainFollow& p) {
  if (!p.follower.waiting() || p.said_waiting) return;
  std::fprintf(p.err, "timeprobe-view: %s\n", waiting_text(p.follower.path()).c_str());
  p.said_waiting = true;
}

int follow_lines(PlainFollow& p) {
  RunFollower& f = p.follower;
  ScreenModel screen;
  auto print = [&p](uint32_t index, const RebuiltPass& pass) {
    if (index < p.printed) return;  // drawn again after a resume
    std::fprintf(p.out, "%s\n", pass_line(p.follower.result(), index, pass).c_str());
    p.printed = index + 1;
  };
  f.draw(screen, print);
  write_metrics(p.metrics, f);
  for (;;) {
    for (say_waiting_once(p); followed(f) && f.result().consistent(); say_waiting_once(p))
      if (!answer_plain_wake(p, screen, print)) return 0;
    if (p.keys == nullptr || !resumable(f.result())) break;
    std::fprintf(p.err, "timeprobe-view: %s: %s q: end.\n", printable_text(f.path()).c_str(),
                 cut_short_text(f.result(), "cut").c_str());
    std::fflush(p.err);
    while (!followed(f))
      if (!answer_plain_wake(p, screen, print)) return 0;
    p.printed = f.result().complete_passes;
    screen = ScreenModel{};
    f.draw_anew();
    f.draw(screen, print);
  }
  const CheckResult& r = f.result();
  for (const std::string& line : summary_lines(r, f.timing(), f.path()))
    std::fprintf(p.out, "%s\n", line.c_str());
  if (r.consistent()) return 0;
  std::fflush(p.out);
  return report_salvage(r, f.path(), p.err);
}

int follow_plainly(RunFollower& follower, RunWatch& watch, const std::string& metrics,
                   std::FILE* out, std::FILE* err) {
  PlainFollow p{follower, watch, out, err, metrics};
  return follow_lines(p);
}

// A terminal that cannot place its cursor (TERM=dumb) gets the lines a pipe gets, and
// its keys are read in the console's mode, which the console puts back on every way out.
int follow_on_dumb_terminal(RunFollower& follower, RunWatch& watch, int tty, const std::string& metrics,
                            const TerminalLook& look, std::FILE* out, std::FILE* err) {
  TtyTerminal terminal(tty, true, look);
  ConsolePlatform platform{&terminal, nullptr, {}};
  platform.look = look;
  return run_console_program(
      [&](Console& console) {
        console.start();
        PlainFollow p{follower, watch, out, err, metrics, &console, tty};
        return follow_lines(p);
      },
      std::move(platform));
}

}  // namespace

int follow_run(const std::string& directory, const TerminalLook& look, const std::string& metrics,
               std::FILE* out, std::FILE* err) {
  RunWatch watch(directory);
  RunFollower follower(directory);
  follower.look();
  watch.follow_holder(follower.lock_holder());
  const int tty = clear_of_standard_fds(::open("/dev/tty", O_RDWR | O_CLOEXEC));
  if (tty < 0) return follow_plainly(follower, watch, metrics, out, err);
  if (!look.addressable)
    return follow_on_dumb_terminal(follower, watch, tty, metrics, look, out, err);
  return follow_on_terminal(follower, watch, tty, look, metrics, err);
}
