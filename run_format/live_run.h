#pragma once
// Whether timeprobe is still running in a run's folder, and how far it has come. A running
// timeprobe holds an exclusive flock and an open-file-description read lock on its folder
// for its whole life. The viewer asks the kernel whether a write lock on the folder would
// conflict (F_OFD_GETLK), which answers from any pid namespace; /proc/locks, which hides
// a holder in another pid namespace, is read only for the holder's pid and where that
// question gets no answer. The viewer never takes a lock, so looking can never make a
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

// Whether the run's lock is held, asked on `folder`, a descriptor of the folder: nothing
// when the kernel gives no answer (no such locks there).
std::optional<bool> folder_lock_held(int folder);

// The holder of the run's lock now: its pid as /proc/locks names it, 0 when the lock is
// held by a process it does not name; nothing when the run is not live. Without an answer
// from the folder's descriptor, /proc/locks alone decides (and one that cannot be read
// tells nothing either way).
std::optional<pid_t> run_lock_holder(int folder, const std::string& path);
// The same on a descriptor of its own, opened and closed again.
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

// Throws RunError as RunDirectory does. A live run whose files cannot be read or do not
// agree is looked at once more a moment later, since a start empties the files of the
// run before it one by one; if that look finds the same, the run is Starting, with no
// difference reported, and nothing of it to read.
// `clocks` is told the drawn passes' clocks by the check of a run that is not live
// (check_run), and left alone for a live one.
RunLook look_at_run(const std::string& path, DifferenceSink* sink,
                    PassClockSink* clocks = nullptr);
// The same with the lock's holder already known (nothing: not live). Reading /proc/locks
// waits for the kernel's lock table, so a follower that knows the lock is still held
// (nothing has told it otherwise) looks without it.
RunLook look_at_run(const std::string& path, DifferenceSink* sink, std::optional<pid_t> holder,
                    PassClockSink* clocks = nullptr);
