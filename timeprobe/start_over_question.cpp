// The question is the folder's own: the resume's search says whether --resume would go
// on there, and from which pass, so the question never comes for a run --resume refuses.
#include "timeprobe/start_over_question.h"

#include <optional>
#include <string>

#include "console/screen/pc_palette.h"
#include "console/streams/text_stream.h"
#include "run_format/model/count_text.h"
#include "run_format/model/run_values.h"
#include "timeprobe/resume_point.h"
#include "timeprobe/run_statuses.h"
#include "timeprobe/run_timeprobe.h"

namespace {

void write_line(Console& console, const std::string& text) {
  write_string(console.standard_output(), text);
  end_line(console.standard_output());
}

}  // namespace

bool may_start_over(Console& console) {
  const ResumeSearch found = find_resume_point(".");
  // Without a point there is nothing --resume could go on with, so the start proceeds unasked and
  // the screen stays untouched.
  if (!found.point) return true;
  const ResumePoint& point = *found.point;
  console.select_text_mode();
  console.set_text_colour(pc_colour::light_grey);
  const uint32_t planned = planned_passes(point.parameters);
  write_line(console, "This folder holds a run cut short: " + std::to_string(point.complete) +
                          " of its " + count_text(planned, "pass", "passes") + " done.");
  write_line(console, "\"timeprobe --resume\" goes on with it; a new run empties its files.");
  write_string(console.standard_output(), "Empty them and start a new run? (y/N) ");
  end_write(console.standard_output());
  const std::optional<Key> key = console.read_key();
  // An empty key, which read_key can return, counts as no. The kind is tested before the value, so
  // a key that is not a character never passes for a y by its value alone.
  const bool yes = key && key->kind == KeyKind::Character && (key->value == 'y' || key->value == 'Y');
  if (yes) return true;
  // The prompt was written without a line end, so this ends its line first.
  write_line(console, "");
  write_line(console, "Nothing was changed.");
  return false;
}

int start_new_run(Console& console, RunState& run, bool ask) {
  // The order of the tests matters: may_start_over draws and waits for a key, so it runs only when
  // asking is wanted and a keyboard can answer. It must also precede run_timeprobe, whose
  // create_output_files empties the files.
  if (ask && console.has_keyboard() && !may_start_over(console)) return run_kept_status;
  return run_timeprobe(console, run);
}
