// A folder holds no run when none of the fifteen files is there. A run whose dialogue did
// not finish has made no pass, since the passes come after the dialogue, so starting it
// again loses nothing; that is only so while its other files are empty, and anything else
// in that state counts as files that disagree.
#include "timeprobe/start_or_resume.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "run_format/model/output_files.h"
#include "run_format/run_files.h"

namespace {

enum class Numbers : uint8_t { Any, Same, Other };

struct DecisionRow {
  RunFinding finding;
  Numbers numbers;
  ServiceAction action;
};

// The first row that fits decides; a folder with no run file at all is a start before it.
constexpr std::array<DecisionRow, 7> decisions = {{
    {RunFinding::DialogueUnfinished, Numbers::Any, ServiceAction::Start},
    {RunFinding::CutShort, Numbers::Same, ServiceAction::Resume},
    {RunFinding::CutShort, Numbers::Other, ServiceAction::Refuse},
    {RunFinding::Complete, Numbers::Same, ServiceAction::Nothing},
    {RunFinding::Complete, Numbers::Other, ServiceAction::Refuse},
    {RunFinding::Disagree, Numbers::Any, ServiceAction::Refuse},
    {RunFinding::Unreadable, Numbers::Any, ServiceAction::Refuse},
}};

bool same_numbers(const RunParameters& a, const RunParameters& b) {
  return a.first_drawing == b.first_drawing && a.last_drawing == b.last_drawing &&
         a.left_shift == b.left_shift && a.right_shift == b.right_shift;
}

// -1: not there; else its size (a file that is there but cannot be looked at counts as
// there, with a size, so that it is never taken for an empty run).
long long file_size(const std::string& directory, std::string_view name) {
  struct stat st {};
  if (::lstat(run_file_path(directory, name).c_str(), &st) != 0) return errno == ENOENT ? -1 : 1;
  return S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : 1;
}

bool no_run_file(const std::string& directory) {
  if (file_size(directory, input_log_file) >= 0) return false;
  for (std::string_view name : output_files)
    if (file_size(directory, name) >= 0) return false;
  return true;
}

bool output_files_empty(const std::string& directory) {
  for (std::string_view name : output_files)
    if (file_size(directory, name) != 0) return false;
  return true;
}

std::string numbers_text(const RunParameters& p) {
  return "from " + std::to_string(p.first_drawing) + " to " + std::to_string(p.last_drawing) +
         ", factors " + std::to_string(p.left_shift) + " and " + std::to_string(p.right_shift);
}

std::string message_for(const ServiceDecision& d, const RunParameters& given) {
  const ResumeSearch& found = d.found;
  if (d.action == ServiceAction::Nothing) return "timeprobe: " + found.refusal;
  if (found.finding == RunFinding::CutShort || found.finding == RunFinding::Complete)
    return "timeprobe: this folder holds a run " + numbers_text(found.parameters) +
           ", not " + numbers_text(given) + "; nothing changed";
  return "timeprobe: this folder's run is neither resumed nor started over: " + found.refusal +
         "; nothing changed";
}

}  // namespace

ServiceDecision decide_start_or_resume(const std::string& directory, const RunParameters& given) {
  ServiceDecision d;
  if (no_run_file(directory)) {
    d.action = ServiceAction::Start;
    return d;
  }
  d.found = find_resume_point(directory);
  if (d.found.finding == RunFinding::DialogueUnfinished && !output_files_empty(directory)) {
    d.found.finding = RunFinding::Disagree;
    d.found.refusal += ", yet its other files are not empty";
  }
  const Numbers numbers = same_numbers(d.found.parameters, given) ? Numbers::Same : Numbers::Other;
  for (const DecisionRow& row : decisions) {
    if (row.finding != d.found.finding) continue;
    if (row.numbers != Numbers::Any && row.numbers != numbers) continue;
    d.action = row.action;
    break;
  }
  if (d.action == ServiceAction::Nothing || d.action == ServiceAction::Refuse)
    d.message = message_for(d, given);
  return d;
}
