#pragma once
// A run looked at for an export that takes several folders: the folder as the user named
// it, and what one look at it found.
#include <string>

#include "run_format/live_run.h"

struct FolderLook {
  std::string folder;
  RunLook look;
};
