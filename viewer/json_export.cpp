// The document is written top to bottom in the order of its fields, each pass on one line,
// with no value kept back to be written later: the passes' figures that come after them
// (gaps, classes) are gathered while they go out.
#include "viewer/json_export.h"

#include <array>
#include <optional>
#include <string>

#include "run_format/model/output_files.h"
#include "run_format/pass_rebuild.h"
#include "viewer/class_shares.h"
#include "viewer/drawn_passes.h"
#include "viewer/export_gaps.h"
#include "viewer/file_times.h"
#include "viewer/json_text.h"
#include "viewer/output_writer.h"
#include "viewer/run_report.h"

namespace {

// Shared by the single-run document and the list of runs, so raising it changes the number in
// both, and in each run inside a list.
constexpr int format_version = 1;

std::string json_class(EventClass c) { return json_string(class_key(c)); }

// Six endings become four words, the last three sharing one. write_head puts the word between
// quotes without escaping it, so a new one must need no escaping.
std::string_view state_of(const CheckResult& r) {
  switch (r.end) {
    case RunEnd::Complete: return "complete";
    case RunEnd::InProgress: return "in progress";
    case RunEnd::Starting: return "starting";
    case RunEnd::BeforePass:
    case RunEnd::InsidePass:
    case RunEnd::DialogueFailed: return "cut short";
  }
  // Reached only by a value outside the enumerators above; without it the function could end with
  // no return value.
  return "cut short";
}

// The result is a whole JSON value, quoted or null, so callers add no quotes of their own.
std::string optional_time(const std::optional<int64_t>& hundredths) {
  return hundredths ? json_string(iso_local_time(*hundredths, false)) : "null";
}

std::string one_decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// "byte offset N (from 0)" in a byte file, a line number in a text file.
std::string difference_place(const Difference& d) {
  constexpr std::string_view byte_offset = "byte offset ";
  if (d.place.starts_with(byte_offset)) {
    // The digits between the prefix and the next space: "byte offset 57 (from 0)" has its space at
    // 14, and 14 less the prefix's 12 takes the two characters "57". With no space after the
    // number the length is huge and substr stops at the end of the text.
    const std::string number = d.place.substr(
        byte_offset.size(), d.place.find(' ', byte_offset.size()) - byte_offset.size());
    return "\"offset\": " + number;
  }
  // Written bare as a JSON number, so the place of a text file must consist of digits alone.
  return "\"line\": " + d.place;
}

// The text is left open after the first_difference key, so that either null or the inner object
// can complete it; the two closing braces at the end belong to the inner and the outer object.
std::string check_object(const CheckResult& r) {
  std::string text = "{\"consistent\": " + std::string(r.consistent() ? "true" : "false") +
                     ", \"first_difference\": ";
  if (!r.first_difference) return text + "null}";
  const Difference& d = *r.first_difference;
  // d.pass counts from 0 and the document from 1, so 4 is written as 5. A difference tied to no
  // pass gets null.
  return text + "{\"file\": " + json_string(d.file) +
         ", \"pass\": " + (d.pass ? std::to_string(*d.pass + 1) : "null") +
         ", \"text\": " + json_string(d.text) + ", " + difference_place(d) + "}}";
}

// Each line ends with a comma, so more fields must follow; write_run_object sees to that. The text
// in `in` is the indentation of the fields.
void write_head(std::FILE* out, const FolderLook& f, const std::string& in) {
  const CheckResult& r = f.look.result;
  const RunParameters& p = r.parameters;
  std::fprintf(out, "%s\"format\": \"timeprobe-run\",\n%s\"version\": %d,\n", in.c_str(),
               in.c_str(), format_version);
  std::fprintf(out, "%s\"folder\": %s,\n", in.c_str(), json_string(f.folder).c_str());
  if (!f.look.run)  // a start emptying the folder: its numbers are not there yet
    std::fprintf(out, "%s\"parameters\": null,\n", in.c_str());
  else
    std::fprintf(out,
                 "%s\"parameters\": {\"first\": %d, \"last\": %d, \"left_shift\": %d, "
                 "\"right_shift\": %d},\n",
                 in.c_str(), p.first_drawing, p.last_drawing, p.left_shift, p.right_shift);
  std::fprintf(out, "%s\"passes_planned\": %u,\n%s\"passes_done\": %u,\n", in.c_str(), r.planned,
               in.c_str(), r.complete_passes);
  std::fprintf(out, "%s\"state\": \"%s\",\n%s\"end\": %s,\n", in.c_str(),
               std::string(state_of(r)).c_str(), in.c_str(), json_string(run_end_text(r)).c_str());
}

// Writes the passes and returns their timing. Each pass's line is made in place in one
// buffer (the moments through one IsoLocalTimes), since a full run has 65536 of them.
PassTiming write_passes(std::FILE* out, const FolderLook& f, const std::optional<int64_t>& started,
                        const std::string& in) {
  const CheckResult& r = f.look.result;
  PassTiming timing;
  if (!f.look.run) {  // starting: no pass to tell yet
    std::fprintf(out, "%s\"passes\": [],\n", in.c_str());
    // The empty timing lets write_tail run as usual, so the later fields are there for a starting
    // run too.
    return timing;
  }
  std::array<std::string, class_count> classes;
  for (std::size_t c = 0; c < class_count; ++c) classes[c] = json_class(static_cast<EventClass>(c));
  constexpr std::size_t number = OutputWriter::number_max;
  // An upper bound for a pass up to its opening records bracket, since the put calls get only a
  // pointer and cannot check the room left. The fixed text and the clock's digits take a little
  // over 100 of the 128; a new field must be added to this sum.
  const std::size_t line_max = in.size() + 128 + 5 * number + IsoLocalTimes::text_max;
  const std::size_t mark_max = 48 + 2 * number;  // the class's quoted name is at most 7
  DrawnPasses passes(*f.look.run, r);
  RebuiltPass pass;
  ClockSample before;
  IsoLocalTimes times;
  int64_t at = 0;  // the estimated moment of the pass, hundredths since the epoch
  std::fprintf(out, "%s\"passes\": [", in.c_str());
  OutputWriter json(out);
  while (passes.next(pass)) {
    const uint32_t index = passes.index();
    const ClockSample& clock = pass.clock;
    std::optional<int64_t> gap_ms;
    if (index == 0) {
      // The first moment is the start plus the way from its time of day to the first reading. Gaps
      // are in milliseconds and `at` in hundredths, hence the division: 3500 ms moves it by 350.
      if (started) at = *started + whole_gap_ms(local_time_of_day(*started), clock) / 10;
    } else {
      gap_ms = whole_gap_ms(before, clock);
      // Irregular gaps move the moment too. Without a start the sum runs from 0 and is not
      // written, as the time is null then.
      at += *gap_ms / 10;
    }
    char* p = json.reserve(line_max);
    if (index != 0) p = put_byte(p, ',');
    p = put_text(put_byte(p, '\n'), in);
    p = put_number(put_text(p, "  {\"pass\": "), index + 1);
    p = put_number(put_text(p, ", \"counter\": "), pass.counter);
    p = put_text(p, ", \"clock\": \"");
    // Two digits each, as in 09:05:07.03, whereas the hundredths field below is a JSON number and
    // gives 3 for the same reading.
    p = put_byte(put_two_digits(p, clock.hour), ':');
    p = put_byte(put_two_digits(p, clock.minute), ':');
    p = put_byte(put_two_digits(p, clock.second), '.');
    p = put_two_digits(p, clock.hundredths);
    p = put_number(put_text(p, "\", \"hundredths\": "), clock.hundredths);
    p = put_text(p, ", \"gap_ms\": ");
    p = gap_ms ? put_number(p, *gap_ms) : put_text(p, "null");
    p = put_text(p, ", \"time\": ");
    p = started ? put_byte(times.put(put_byte(p, '"'), at), '"') : put_text(p, "null");
    // Committed before the marks, which reserve their own room, so line_max need not allow for
    // them.
    json.commit(put_text(p, ", \"records\": ["));
    for (std::size_t m = 0; m < pass.mark_count; ++m) {
      const RebuiltMark& mark = pass.marks[m];
      p = json.reserve(mark_max);
      if (m != 0) p = put_text(p, ", ");
      p = put_text(put_text(p, "{\"class\": "), classes[static_cast<std::size_t>(mark.event_class)]);
      p = put_number(put_text(p, ", \"x\": "), mark.drawn.x);
      p = put_number(put_text(p, ", \"y\": "), mark.drawn.y);
      json.commit(put_byte(p, '}'));
    }
    json.text("]}");
    // Added in the loop that writes the passes, so the gaps and shares in the tail cover exactly
    // the passes in the document.
    timing.add(clock);
    before = clock;
  }
  // The writer's bytes must reach the stream before the fprintf below, or the closing bracket
  // would come ahead of the last passes.
  json.flush();
  // After passes the bracket goes on a line of its own; with none it follows at once and gives an
  // empty array.
  std::fprintf(out, "%s],\n", r.drawn_passes > 0 ? ("\n" + in).c_str() : "");
  return timing;
}

void write_tail(std::FILE* out, const CheckResult& r, const PassTiming& timing,
                const std::string& in) {
  const ExportGaps gaps = export_gaps(timing);
  std::fprintf(out,
               "%s\"gaps\": {\"count\": %llu, \"min_ms\": %lld, \"median_ms\": %lld, "
               "\"p99_ms\": %lld, \"max_ms\": %lld},\n",
               in.c_str(), static_cast<unsigned long long>(gaps.count),
               static_cast<long long>(gaps.whole.min), static_cast<long long>(gaps.whole.median),
               static_cast<long long>(gaps.whole.p99), static_cast<long long>(gaps.whole.max));
  // The block below ends the writer's life before the next fprintf to the same stream.
  std::fprintf(out, "%s\"irregular_gaps\": [", in.c_str());
  {
    // A long run can have an irregular gap at every pass: written in place, as the passes.
    OutputWriter json(out);
    for (std::size_t i = 0; i < gaps.irregular.size(); ++i) {
      char* p = json.reserve(32 + 2 * OutputWriter::number_max);
      if (i != 0) p = put_text(p, ", ");
      p = put_number(put_text(p, "{\"pass\": "), gaps.irregular[i].pass);
      p = put_number(put_text(p, ", \"gap_ms\": "), gaps.irregular[i].gap_ms);
      json.commit(put_byte(p, '}'));
    }
  }
  std::fprintf(out, "],\n%s\"classes\": {", in.c_str());
  // Passes and shares come from the timing, the marks from the check; a class without passes is
  // still written.
  const std::array<ClassShare, class_count> shares = class_shares(timing);
  for (std::size_t c = 0; c < class_count; ++c)
    std::fprintf(out,
                 "%s\n%s  %s: {\"marks\": %llu, \"passes\": %llu, \"share\": %s, "
                 "\"even_share\": %s}",
                 c == 0 ? "" : ",", in.c_str(), json_class(static_cast<EventClass>(c)).c_str(),
                 static_cast<unsigned long long>(r.marks[c]),
                 static_cast<unsigned long long>(shares[c].passes),
                 one_decimal(shares[c].percent).c_str(),
                 one_decimal(shares[c].even_percent).c_str());
  std::fprintf(out, "\n%s}\n", in.c_str());
}

// Braces stand two columns left of the fields, so `in` must hold at least two characters, or the
// unsigned subtraction would wrap.
void write_run_object(std::FILE* out, const FolderLook& f, const std::string& in) {
  const CheckResult& r = f.look.result;
  const std::string& path = f.look.run ? f.look.run->path() : f.folder;
  // The input log's modification time stands for the start of the run, and the moments of the
  // passes are counted from it, which is why times_estimated is written as true.
  const std::optional<int64_t> started = modified_hundredths(path, input_log_file);
  std::fprintf(out, "%.*s{\n", static_cast<int>(in.size() - 2), in.c_str());
  write_head(out, f, in);
  std::fprintf(out, "%s\"started\": %s,\n%s\"last_write\": %s,\n%s\"times_estimated\": true,\n",
               in.c_str(), optional_time(started).c_str(), in.c_str(),
               optional_time(modified_hundredths(path, output_files[counter_log_file])).c_str(),
               in.c_str());
  std::fprintf(out, "%s\"check\": %s,\n", in.c_str(), check_object(r).c_str());
  // The passes go out before the tail because the tail needs the timing they return.
  const PassTiming timing = write_passes(out, f, started, in);
  write_tail(out, r, timing, in);
  // No newline here: the callers follow the brace with a newline or a comma.
  std::fprintf(out, "%.*s}", static_cast<int>(in.size() - 2), in.c_str());
}

}  // namespace

void write_run_json(std::FILE* out, const FolderLook& run) {
  write_run_object(out, run, "  ");
  std::fputc('\n', out);
}

// Six spaces for the fields put each run's braces at four, inside the array. No runs at all still
// gives a valid document with an empty array.
void write_runs_json(std::FILE* out, std::span<const FolderLook> runs) {
  std::fprintf(out, "{\n  \"format\": \"timeprobe-runs\",\n  \"version\": %d,\n  \"runs\": [\n",
               format_version);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    write_run_object(out, runs[i], "      ");
    std::fputs(i + 1 < runs.size() ? ",\n" : "\n", out);
  }
  std::fputs("  ]\n}\n", out);
}
