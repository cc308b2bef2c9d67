#pragma once
// One run per folder. A run holds an exclusive flock on a descriptor of its folder
// itself (not on a file in it, so the folder keeps its fifteen files and nothing more)
// from before it creates or empties anything to the end of the process. The descriptor
// is close-on-exec, so nothing the run starts inherits the lock, and it is never closed:
// the kernel drops the lock when the process ends, however it ends. The same descriptor
// also holds an open-file-description read lock on the whole folder, so that anyone can
// see a live run from outside, from any pid namespace, by asking for a write lock with
// F_OFD_GETLK, without taking anything; /proc/locks shows both as well, to a viewer in
// the run's own pid namespace.
#include <string>

// The status of a start refused because another run holds the folder (EX_TEMPFAIL: try
// again later); no error code of a run and no other status of the program is 75.
inline constexpr int folder_busy_status = 75;

enum class FolderLock { Taken, Busy, Failed };

struct FolderLockResult {
  FolderLock lock = FolderLock::Failed;
  std::string message;  // for Busy and Failed: the line for standard error, without "\n"
};

// Takes the lock on the current directory, or says why not. Taken: held to the end.
FolderLockResult lock_run_folder();
