#pragma once
// Where a cut-short run goes on from, found before anything is changed. The run's
// folder is read with the same check the viewer runs (check_cut_run finds the cut in the
// same reading), so a resume accepts exactly the runs --check calls a run cut short, and
// the screen it shows is the check's rebuild.
// Invariants of a found point:
// - `complete` passes have their log block whole in "bcounter.lst" (the file a pass
//   writes last), and every file agrees with the rebuilt run up to
//   the end of the last of them: the check of the folder seen only up to `lengths` has no
//   difference and finds nothing of a later pass;
// - `lengths` are each file's length at the end of that pass, worked out from the run's
//   model pass by pass (the clock of each pass from "tdatheap.da0", the cursor from the
//   rebuilt screen), never from where the files happen to end;
// - `screen` is the screen as the run showed it after that pass, cursor and current
//   colour included.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/screen/screen_model.h"
#include "run_format/model/output_files.h"
#include "run_format/model/run_values.h"

struct ResumePoint {
  RunParameters parameters;
  uint32_t complete = 0;  // passes done; the resumed run starts with pass complete + 1
  std::array<uint64_t, output_files.size()> lengths{};
  ScreenModel screen;
};

// What the folder was found to hold.
enum class RunFinding : uint8_t {
  Unreadable,          // no run that can be read: a file missing, not regular, unreadable
  DialogueUnfinished,  // fewer than four numbers in the input log: no pass was made
  Disagree,            // files that disagree before the last complete pass
  Complete,            // every planned pass made
  CutShort,            // a run that --resume continues: `point` is set
};

struct ResumeSearch {
  std::optional<ResumePoint> point;
  std::string refusal;  // without a point: why the folder cannot be resumed, one line
  RunFinding finding = RunFinding::Unreadable;
  RunParameters parameters;  // the run's numbers, for Complete and CutShort
};

// Looks at the run in `directory`; reads only.
ResumeSearch find_resume_point(const std::string& directory);

// Cuts every file of the run in `directory` back to its length at the point. Empty on
// success, else what failed (files cut before the failure stay cut; running the resume
// again finds the same point).
std::string cut_back_run(const std::string& directory, const ResumePoint& point);

// The run cut back to the point `found` names, or, where that fails, a refusal saying
// why. Nothing is changed when `found` has no point.
ResumeSearch cut_back_to_point(const std::string& directory, ResumeSearch found);

// Both: the point, and the run cut back to it. Nothing is changed when no point is found,
// nor when a file is not the run's alone to cut (a link in its place, another hard link
// to it, too few bytes): every file is looked at before the first is cut.
ResumeSearch prepare_resume(const std::string& directory);
