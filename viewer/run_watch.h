#pragma once
// Waiting for a run to change, asleep in the kernel. Only what timeprobe does wakes the
// wait: closing bcounter.lst after writing it (the last file of every pass) or
// Inputval.lst (the end of its dialogue), creating, removing or renaming a file of the
// run, and the end of the lock's holder. A pass therefore costs one wake-up, and nothing
// wakes between passes, however many others read the folder.
//
// How the lock's end shows depends on what is known of its holder: a holder with a pid
// is watched by a pidfd, and nothing else about the folder is asked for; a holder that
// /proc/locks does not name (one in another pid namespace) is seen to end by the close of
// a descriptor of the folder itself, and a folder with no run yet is seen to be taken by
// an open of the folder itself. Those two also come from anyone listing the folder, so
// each is only a reason to test the lock again, never to read the run.
//
// A watch that cannot be made, and a folder renamed or removed under the follower, are
// thrown as RunError in plain words: a follower never waits on a watch it does not have.
#include <sys/types.h>

#include <optional>
#include <string>

class RunWatch {
 public:
  // Throws RunError when the folder cannot be watched.
  explicit RunWatch(const std::string& path);
  ~RunWatch();
  RunWatch(const RunWatch&) = delete;
  RunWatch& operator=(const RunWatch&) = delete;

  // The lock's holder as the last look found it: its pid, 0 for a holder it cannot name,
  // nothing for a folder whose lock is free.
  void follow_holder(std::optional<pid_t> holder);

  static constexpr unsigned run_changed = 1u << 0;   // a file of the run
  static constexpr unsigned lock_changed = 1u << 1;  // the lock may have come or gone
  static constexpr unsigned first_ready = 1u << 2;
  static constexpr unsigned second_ready = 1u << 3;
  static constexpr unsigned output_ready = 1u << 4;
  // Sleeps until the run may have changed, or `first` or `second` (-1: not watched) has
  // input, or `output` (-1: not watched) can take bytes. Gives the bits of what woke it.
  // Throws RunError when the folder has gone.
  unsigned wait(int first, int second, int output = -1);
  // Without waiting: run_changed and lock_changed for what happened since the last call.
  unsigned take_changes();

 private:
  void watch_folder(uint32_t lock_events);
  void watch_files();
  unsigned read_events();

  std::string path_;
  int inotify_ = -1;
  int folder_watch_ = -1;
  int pidfd_ = -1;
  std::optional<pid_t> holder_;
  uint32_t lock_events_ = 0;  // the events on the folder itself that may move the lock
  // The folder was opened or closed while the lock's state was not seen to change: the
  // lock comes a moment after the open and goes a moment after the close, so it is
  // tested once more shortly after.
  bool recheck_ = false;
  bool retest_ = false;  // the holder just changed: the lock is tested again at once
};
