#pragma once
// What a service needs in its folder, decided by one table from what the folder holds and
// whether its numbers are the ones given: start a run where there is none, go on with one
// cut short, leave a complete one alone, and never start over a run it would lose.
#include <cstdint>
#include <string>

#include "run_format/model/run_values.h"
#include "timeprobe/resume_point.h"

enum class ServiceAction : uint8_t {
  Start,    // a new run with the given numbers (nothing of a run is lost)
  Resume,   // the run cut short goes on: `found.point` is set, the files not yet cut back
  Nothing,  // the run is complete: change nothing, status 0
  Refuse,   // a run with other numbers, or files that disagree: change nothing
};

struct ServiceDecision {
  ServiceAction action = ServiceAction::Refuse;
  ResumeSearch found;
  std::string message;  // for Nothing and Refuse: one line for standard error, without "\n"
};

// Looks at the run in `directory` (reads only) against the numbers as stored.
ServiceDecision decide_start_or_resume(const std::string& directory, const RunParameters& given);
