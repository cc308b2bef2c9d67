#pragma once
// Whether timeprobe is still running in a run's folder, and how far it has come. A running
// timeprobe holds an exclusive flock on its folder for its whole life; the viewer only
// looks for that lock in /proc/locks and never takes it, so looking can never make a
// starting run fail. A live run is read as far as its progress log shows passes whole:
// the log block is the last thing a pass writes, so every file holds those passes in
// full, and whatever follows them is a pass being written.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "run_format/run_check.h"
#include "run_format/run_files.h"

// The folder as /proc/locks names a lock's file: device major and minor, inode.
struct FolderId {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint64_t inode = 0;
  friend bool operator==(const FolderId&, const FolderId&) = default;
};

std::optional<FolderId> folder_id(const std::string& path);

// The process holding a FLOCK WRITE lock on `folder`, as the text of /proc/locks tells
// it: its pid, or 0 when the line names none (a holder in another pid namespace).
// Nothing when no such lock is held; a waiter's line ("->") holds nothing.
std::optional<pid_t> flock_writer(std::string_view proc_locks, const FolderId& folder);

// The holder of the run's lock, read from /proc/locks now; nothing when the run is not
// live (or /proc/locks cannot be read, which tells nothing either way).
std::optional<pid_t> run_lock_holder(const std::string& path);

// The passes whose progress log block is whole in bcounter.lst.
uint32_t logged_passes(const RunDirectory& run);

// A run looked at once: the lock first, then the files, so that a run found not live
// has written its last byte before any of them is read.
struct RunLook {
  bool live = false;
  pid_t holder = 0;
  // Empty only for a live run still in its dialogue, before Inputval.lst exists.
  std::optional<RunDirectory> run;
  CheckResult result;
};

// What the views show of a run looked at: its check, or of a run whose files disagree
// the salvage of the passes before the first difference (run_check.h).
CheckResult shown_result(const RunLook& look);

// Throws RunError as RunDirectory does.
RunLook look_at_run(const std::string& path, DifferenceSink* sink);
// The same with the lock's holder already known (nothing: not live). Reading /proc/locks
// waits for the kernel's lock table, so a follower that knows the lock is still held
// (nothing has told it otherwise) looks without it.
RunLook look_at_run(const std::string& path, DifferenceSink* sink, std::optional<pid_t> holder);
