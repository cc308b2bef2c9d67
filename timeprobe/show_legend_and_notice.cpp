// The fixed texts of the opening dialogue: the banner, and after the parameter entry the
// colour legend, the notice and the prompt that waits for a key. The legend takes each
// class's colour and mark from the class table, in its own order (not the order of the
// class tests). The key that ends the wait is left queued: it is the first key of the
// next line read.
#include "timeprobe/show_legend_and_notice.h"

#include <array>
#include <string_view>

#include "console/screen/pc_palette.h"
#include "console/streams/text_stream.h"
#include "console/text_console/console.h"
#include "run_format/model/event_classes.h"

namespace {

struct LegendLine {
  EventClass event_class;
  std::string_view text;
};

constexpr std::array<LegendLine, 5> legend_lines = {{
    {EventClass::Black, "Black or zero events: "},
    {EventClass::White, "White or lighting events: "},
    {EventClass::Red, "Red or positive events: "},
    {EventClass::Green, "Green or neutrality or natural events: "},
    {EventClass::Blue, "Blue or negative events: "},
}};

constexpr std::array<std::string_view, 6> notice_lines = {
    "           ATTENTION! Your disk drive, and other different numerical",
    "              values like ASCII code,will be stored and written",
    "              to the hard disk program directory, files sorted",
    "                              under the progress.",
    "           Use of the data, deciphering and interpreting requires",
    "                     special knowledge and informations.",
};

void line(Console& console, std::string_view text) {
  write_string(console.standard_output(), text);
  end_line(console.standard_output());
}

}  // namespace

void show_banner(Console& console) {
  console.set_text_colour(pc_colour::white);
  line(console, "                                   timeprobe");  // 35 spaces
  console.set_text_colour(pc_colour::light_grey);
  line(console, "           (Heap of research and data space-time intervention finder)");
  console.set_text_colour(pc_colour::light_grey);
  line(console, "");
}

void show_legend_and_notice(Console& console) {
  line(console, "");
  line(console, "Help for shapes:");
  line(console, "");
  for (const LegendLine& legend : legend_lines) {
    const EventClassInfo& info = event_class_info(legend.event_class);
    console.set_text_colour(info.colour);
    write_string(console.standard_output(), legend.text);
    write_char(console.standard_output(), info.mark);
    end_line(console.standard_output());
  }
  line(console, "");
  console.set_text_colour(pc_colour::white);
  for (std::string_view notice : notice_lines) line(console, notice);
  line(console, "");
  console.set_text_colour(pc_colour::light_grey);
  write_string(console.standard_output(), "Press any key continue to research...");
  end_write(console.standard_output());
  // Until key_waiting would say yes, asleep until a key, a signal or the end of input.
  console.wait_for_key();
}
