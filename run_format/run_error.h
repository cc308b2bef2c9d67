#pragma once
// A run that cannot be read at all: a file missing or not a regular file, a read that
// fails, a directory that holds no run. The viewer reports the message and ends with
// status 2; differences between readable files are never thrown.
#include <stdexcept>
#include <string>

class RunError : public std::runtime_error {
 public:
  explicit RunError(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr int unreadable_status = 2;
