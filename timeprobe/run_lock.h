#pragma once
// One run per folder. A run holds an exclusive flock on a descriptor of its folder
// itself (not on a file in it, so the folder keeps its fifteen files and nothing more)
// from before it creates or empties anything to the end of the process. The descriptor
// is close-on-exec, so nothing the run starts inherits the lock, and it is never closed:
// the kernel drops the lock when the process ends, however it ends. Anyone can see a
// live run from outside as a FLOCK WRITE lock on the folder's device and inode in
// /proc/locks, without taking it.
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
