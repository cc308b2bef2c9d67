#pragma once
// Waiting for a run to change, asleep in the kernel. Only what timeprobe does wakes the
// wait: closing bcounter.lst after writing it (the last file of every pass) or
// Inputval.lst (the end of its dialogue), creating, removing or renaming a file of the
// run, closing the folder itself (the descriptor its lock goes with), and the end of the
// lock's holder. A pass therefore costs one wake-up, and nothing wakes between passes.
//
// The viewer's own reading of the run makes the folder report closes too; take_changes
// drops those right after a look, so that they cost no wake-up of their own.
#include <sys/types.h>

#include <string>

class RunWatch {
 public:
  // Throws RunError when the folder cannot be watched.
  explicit RunWatch(const std::string& path);
  ~RunWatch();
  RunWatch(const RunWatch&) = delete;
  RunWatch& operator=(const RunWatch&) = delete;

  // Wakes the wait when process `pid` ends; 0 for none known.
  void follow_holder(pid_t pid);

  static constexpr unsigned run_changed = 1u << 0;   // a file of the run
  static constexpr unsigned lock_changed = 1u << 1;  // the lock may have gone
  static constexpr unsigned first_ready = 1u << 2;
  static constexpr unsigned second_ready = 1u << 3;
  static constexpr unsigned output_ready = 1u << 4;
  // Sleeps until the run may have changed, or `first` or `second` (-1: not watched) has
  // input, or `output` (-1: not watched) can take bytes. Gives the bits of what woke it.
  unsigned wait(int first, int second, int output = -1);
  // Without waiting: run_changed and lock_changed for what happened since the last call.
  unsigned take_changes();

 private:
  void watch_files();
  unsigned read_events();

  std::string path_;
  int inotify_ = -1;
  int folder_watch_ = -1;
  int pidfd_ = -1;
  pid_t holder_ = 0;
  // The folder was closed while the lock still showed: the lock goes a moment after its
  // descriptor's close is reported, so the run is looked at once more shortly after.
  bool recheck_ = false;
};
