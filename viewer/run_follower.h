#pragma once
// Following a run while timeprobe makes it. Each look reads the run again as
// look_at_run does (the lock first, then the files); the screen is given the passes found
// whole so far, each drawn once and in order with the routine the check and the replay
// draw with, so that once pass k is whole it shows what timeprobe showed after pass k.
// A pass still being written is never drawn. Once the files disagree the result is the
// salvage of the passes before the first difference (live_run.h), and no later pass is
// drawn. While the run is live, a folder that cannot be read yet (timeprobe still in its
// dialogue) is waited for; once it has ended, it is refused as every mode refuses it.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "run_format/live_run.h"
#include "run_format/model/progress_line.h"
#include "run_format/pass_clocks.h"
#include "run_format/pass_rebuild.h"
#include "viewer/pass_timing.h"

class RunFollower {
 public:
  // Holds a descriptor of the folder for the lock's tests, so that testing it opens and
  // closes nothing there. Throws RunError when the folder cannot be opened.
  explicit RunFollower(std::string path);
  ~RunFollower();
  RunFollower(const RunFollower&) = delete;
  RunFollower& operator=(const RunFollower&) = delete;

  // Throws RunError when the run has ended and cannot be read. Without `lock_changed`
  // (nothing has told that the lock may have gone) a live run is taken to be live still.
  void look(bool lock_changed = true);
  // Whether the lock is now held where the last look found it free, or the other way
  // round: a test of the lock alone, which reads none of the run's files.
  bool lock_moved() const;

  bool live() const { return look_.live; }
  pid_t holder() const { return look_.holder; }
  // The lock's holder as RunWatch::follow_holder takes it.
  std::optional<pid_t> lock_holder() const {
    return look_.live ? std::optional<pid_t>(look_.holder) : std::nullopt;
  }
  // A folder with no run in it yet, and none starting: the lock free, no Inputval.lst.
  bool waiting() const { return waiting_; }
  const CheckResult& result() const { return look_.result; }
  const RunLook& run_look() const { return look_; }
  const std::string& path() const { return path_; }
  // The passes drawn so far.
  uint32_t drawn() const { return drawn_; }
  // The timing of the passes the result shows, read from the clock file.
  PassTiming timing() const {
    return look_.run ? time_passes(*look_.run, look_.result.drawn_passes) : PassTiming{};
  }
  // Draws the screen anew at the next draw: for a difference found in a pass drawn
  // already, for a run that goes on after its cut (a resume) or in its place (a new
  // start), on a screen cleared for it.
  void draw_anew() {
    started_ = false;
    drawn_ = 0;
  }

  // Draws on `screen` what it does not show yet, and calls on_pass(index, pass) for each
  // pass it draws.
  template <class Screen, class OnPass>
  void draw(Screen& screen, OnPass&& on_pass);

 private:
  std::string path_;
  int folder_ = -1;
  RunLook look_;
  bool waiting_ = false;
  bool started_ = false;  // the exploration line is drawn
  uint32_t drawn_ = 0;
};

template <class Screen, class OnPass>
void RunFollower::draw(Screen& screen, OnPass&& on_pass) {
  const CheckResult& r = look_.result;
  if (!look_.run || !look_.run->log().complete()) return;
  if (!started_) {
    draw_exploration_line(screen);
    started_ = true;
  }
  if (drawn_ >= r.drawn_passes) return;
  PassClocks clocks(*look_.run);
  ClockSample clock;
  for (uint32_t i = 0; i < drawn_; ++i)
    if (!clocks.next(clock)) return;
  while (drawn_ < r.drawn_passes && clocks.next(clock)) {
    on_pass(drawn_, draw_pass(screen, r.parameters, counter_of(r.parameters, drawn_), clock));
    ++drawn_;
  }
}
