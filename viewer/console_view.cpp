/*
 * Sorts key presses into quitting and going on, and fills the console with a run's summary, for
 * the views that share it.
 */
#include "viewer/console_view.h"

#include <string>
#include <vector>

#include "console/screen/pc_palette.h"
#include "console/screen/screen_model.h"
#include "viewer/run_report.h"

namespace {

constexpr uint8_t summary_colour = pc_colour::light_grey;

}  // namespace

KeyAnswer key_answer(const std::optional<Key>& key) {
  // Tested first, since the lines below read through `key`.
  if (!key) return KeyAnswer::Quit;
  if (key->kind == KeyKind::Escape) return KeyAnswer::Quit;
  if (key->kind == KeyKind::Character && (key->value == 'q' || key->value == 'Q'))
    return KeyAnswer::Quit;
  return KeyAnswer::Other;
}

KeyAnswer take_key(Console& console) { return key_answer(console.read_key()); }

void show_summary(Console& console, const CheckResult& result, const PassTiming& timing,
                  std::string_view directory) {
  console.set_text_colour(summary_colour);
  console.clear_screen();
  for (const std::string& line :
       summary_lines(result, timing, directory, static_cast<std::size_t>(screen_columns))) {
    console.write(line);
    console.write("\r\n");
  }
  // The wait itself is left to the caller, as follow_routine does with take_key after this
  // returns.
  console.write("Press a key to end.");
  console.show();
}
