#pragma once
// The action the process has for a signal now, read without changing it.
#include <signal.h>

inline struct sigaction signal_action(int signal_number) {
  struct sigaction found {};
  sigaction(signal_number, nullptr, &found);
  return found;
}
