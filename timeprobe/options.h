#pragma once
// The command line of timeprobe: how the run starts in its folder, and optionally the
// four numbers of the dialogue, given as they would be typed. Parsing is pure: it builds
// the options or the texts to show and the status to end with, and touches no file and
// no terminal.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "console/program/command_line.h"

enum class StartMode : uint8_t {
  Start,          // a new run; on a terminal it asks first over a run cut short
  New,            // a new run, without asking
  Resume,         // the run cut short in this folder goes on
  StartOrResume,  // whichever the folder calls for (see start_or_resume.h)
};

// The four numbers as the options gave them, in the order of the prompts: each one word
// the dialogue accepts, and its value as the dialogue reads it (before it is cut to its
// stored width).
struct GivenAnswers {
  std::array<std::string, 4> words;
  std::array<int32_t, 4> values{};
};

struct TimeprobeOptions {
  StartMode start = StartMode::Start;
  std::optional<GivenAnswers> answers;
};

using ParsedTimeprobeOptions = ParsedCommandLine<TimeprobeOptions>;

ParsedTimeprobeOptions parse_timeprobe_options(std::span<const char* const> arguments);
