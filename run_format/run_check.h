#pragma once
// The cross-check of a run's fifteen files, and everything the other modes learn from
// the same pass over them. Invariants:
// - the files are read once, front to back, pass by pass, all fourteen side by side with
//   fixed buffers; nothing grows with the number of passes except counters;
// - a pass's clock is the reading most of its fixed-size byte files agree on
//   ("tdatheap.da0" holds it outright, "tdatheap.da6" holds it one to one), so a damaged
//   clock file is blamed itself instead of every file that follows it;
// - every expected text and byte comes from the run's model, against the screen rebuilt
//   pass by pass, so a record's position is the one the run's cursor really had;
// - a file that ends early is a difference only once some later action of the run is
//   found on disk; when the files all end at one point in the order a pass writes them,
//   the run was cut short there (the break key, or a failure that silenced the rest).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/screen/screen_model.h"
#include "run_format/model/output_files.h"
#include "run_format/model/run_values.h"
#include "run_format/run_files.h"

struct Difference {
  std::string file;   // the file's name
  std::string place;  // a line number (from 1), or "byte offset N (from 0)"
  std::string text;   // "expected ..., found ..."
  // The pass (from 0) whose part of the file it is in; none in the input log or after
  // the last pass.
  std::optional<uint32_t> pass = std::nullopt;
};

class DifferenceSink {
 public:
  virtual void difference(const Difference& d) = 0;

 protected:
  ~DifferenceSink() = default;
};

enum class RunEnd : uint8_t {
  Complete,        // every planned pass is on disk
  BeforePass,      // nothing of pass complete_passes + 1: the break key, or a failure at its start
  InsidePass,      // pass complete_passes + 1 stops at `stopped_in`: a failure there
  DialogueFailed,  // the input log is incomplete: a failure before the first pass
  InProgress,      // timeprobe still runs: complete_passes are those written whole so far
  Starting,        // timeprobe holds the folder, but its files are not one run yet
};

struct CheckResult {
  RunParameters parameters;
  uint32_t planned = 0;
  uint32_t complete_passes = 0;
  // The passes the final screen shows: the complete ones, and one cut short once its
  // marks were drawn and its clock reached the disk.
  uint32_t drawn_passes = 0;
  RunEnd end = RunEnd::Complete;
  std::string stopped_in;  // the first file the cut pass did not reach
  std::optional<ClockSample> first_time;
  std::optional<ClockSample> last_time;
  std::array<uint64_t, 5> marks{};  // per EventClass, on the final screen's passes
  uint64_t records = 0;             // records found on disk for those passes
  uint64_t differences = 0;
  std::optional<Difference> first_difference;
  // The passes before the first one a difference concerns (a difference in the input log
  // comes before every pass, one after the last pass after all of them); all the drawn
  // passes when the files agree.
  uint32_t clean_passes = 0;
  // Made by salvage_run: drawn_passes, screen, marks, records, first_time and last_time
  // cover the clean passes only, the rest still tells the whole run.
  bool salvaged = false;
  ScreenModel screen;  // the final screen, cell for cell

  bool consistent() const { return differences == 0; }
};

// Told the clock of each pass the check draws, in order, for a view that works the run's
// timing out from them: that view then need not read the clock file again.
class PassClockSink {
 public:
  // What was told so far is no longer the run's: the check starts over from the first
  // pass, and tells at most `planned` clocks.
  virtual void clear(uint32_t planned) = 0;
  virtual void clock(const ClockSample& clock) = 0;

 protected:
  ~PassClockSink() = default;
};

// `sink` may be null; the result always counts the differences and keeps the first.
// `clocks`, when given, holds the clocks of the result's drawn passes in the end (its
// last clear() and what followed it).
CheckResult check_run(const RunDirectory& run, DifferenceSink* sink,
                      PassClockSink* clocks = nullptr);
// A run timeprobe is still writing, of which the first `passes` passes are whole: only
// they are checked, and what follows them (a pass being written) is neither compared nor
// taken for a cut. The run ends InProgress unless those are all it planned.
CheckResult check_live_run(const RunDirectory& run, DifferenceSink* sink, uint32_t passes);

// A run cut short as a resume goes on from it: the passes whose log block lies whole in
// the progress log (the file a pass writes last), and each file's length at the end of the
// last of them as the run's model tells it.
struct CutRun {
  uint32_t complete = 0;
  std::array<uint64_t, output_files.size()> lengths{};
  ScreenModel screen;  // after the last of them
};

// Those passes checked in one reading of the files: the cut when the check of the folder
// seen only up to those lengths finds no difference and ends there, cut before the next
// pass. Nothing when it would not, or when this one reading cannot tell (a block read a
// line too far, say): the cut-back folder's own check then says why.
std::optional<CutRun> check_cut_run(const RunDirectory& run);

// What the views show of a run whose files disagree (`damaged`, its check): the passes
// before the first difference, checked again on their own, which agree.
CheckResult salvage_run(const RunDirectory& run, const CheckResult& damaged);

// The counter of the pass with 0-based index `index`.
int16_t counter_of(const RunParameters& p, uint32_t index);
// How reports name that pass: "pass 3 (counter -5)", numbered from 1.
std::string pass_label(const RunParameters& p, uint32_t index);
// The same inside a parenthesis of its own: "pass 3, counter -5".
std::string pass_and_counter(const RunParameters& p, uint32_t index);
