#pragma once
// Where the console meets the end of a program. The console ends a program early only
// by throwing ProgramEnd (after carrying out the break key, or when Console::start cannot
// set up the signals), and so does the program layer's end_program; the program layer
// catches it and runs its end sequence (Console::carry_out_break, Console::stop and
// Console::write_report).
#include <optional>
#include <string>
#include <utility>

struct ProgramEnd {
  explicit ProgramEnd(int end_status, std::optional<std::string> end_report = std::nullopt)
      : status(end_status), report(std::move(end_report)) {}
  int status;
  std::optional<std::string> report;  // written once the terminal is restored
};

// The status of a program ended by the break key.
inline constexpr int break_status = 255;
// The status of a program whose console's start could not set up the break key and the
// signals (the wake-up pipe, a handler): it ends before it touches the terminal or a
// file, with one line on standard error. 71 is the usual "operating system error".
inline constexpr int start_failure_status = 71;
