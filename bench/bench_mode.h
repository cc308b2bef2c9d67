#pragma once
// Every benchmark runs one of two ways. Measured (tools/bench.sh): at full size, in
// interleaved rounds, its figures printed against their targets, status 1 when one is
// missed. Quick (--quick, a step of the test command): once, at a small size where it
// has one, its status 1 only for what cannot vary by chance (a wrong result, an
// allocation, a system call, a byte, a wake-up too many), never for a time: a loaded
// machine makes anything slow, and the measured run is where times are judged.
#include <string_view>

inline bool quick_run(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--quick") return true;
  return false;
}
