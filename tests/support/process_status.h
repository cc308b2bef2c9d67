#pragma once
// What the kernel says of another process in /proc/PID/status.
#include <sys/types.h>

#include <fstream>
#include <string>
#include <string_view>

// One line of /proc/PID/status, "name:" cut off; empty when there is none.
inline std::string process_status(pid_t pid, std::string_view name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':')
      return line.substr(name.size() + 1);
  return {};
}

// How often the process went to sleep of its own accord: each is one wake-up later. -1
// when the process is gone.
inline long voluntary_switches(pid_t pid) {
  const std::string count = process_status(pid, "voluntary_ctxt_switches");
  return count.empty() ? -1 : std::stol(count);
}
