// The check walks the run in the order a pass writes its files (pass_writes: the records,
// the eight byte files, the progress log). Each action of a pass is one event on one
// file: found (equal or not), or missing because the file has ended. Missing events are
// held back as a possible end of the run; the first later event that is found turns them
// into differences ("the file ends early"), and a file that ended early is reported once.
// Text files are read as blocks (a record, a log block) that end early at the first
// line of the next block, so a lost line or line end costs one difference and not the
// rest of the file; a block of a later pass waits for that pass, so a removed record
// costs one difference too.
#include "run_format/run_check.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "console/base/printable_text.h"
#include "run_format/internal/record_fields.h"
#include "run_format/model/count_text.h"
#include "run_format/model/counter_log_text.h"
#include "run_format/model/event_classes.h"
#include "run_format/model/event_record.h"
#include "run_format/model/input_log_text.h"
#include "run_format/model/low_memory.h"
#include "run_format/model/output_files.h"
#include "run_format/model/probe_targets.h"
#include "run_format/model/sample_bytes.h"
#include "run_format/model/text_buffer.h"
#include "run_format/pass_rebuild.h"
#include "run_format/run_texts.h"

namespace {

// Byte files have no lines, so a place in one is the byte's offset, counted from 0 as
// a file position is; the lines of the text files count from 1, as an editor does.
std::string byte_place(uint64_t offset) {
  return "byte offset " + std::to_string(offset) + " (from 0)";
}

constexpr std::size_t file_count = output_files.size();
constexpr std::size_t max_block_lines = 13;
// The clock files' four bytes per pass are read before the pass is rebuilt, to find its
// clock; the other byte files are read as they are checked.
constexpr bool is_clock_file(std::size_t file) {
  return std::find(clock_files.begin(), clock_files.end(), file) != clock_files.end();
}
// Every low-memory run ends inside the view, so a pass's "tdatheap.da2" bytes fit here.
constexpr std::size_t max_pass_bytes = 4 * (vector_table_size + 1);

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

struct TextBlock {
  std::array<Line, max_block_lines> lines;
  std::size_t count = 0;
  std::string raw;  // the block's bytes as the file holds them
};

// A text file read block by block with one line and one block of lookahead.
struct TextFile {
  std::unique_ptr<FileReader> reader;
  const BlockShape* shape = nullptr;
  Line next;
  bool has_next = false;
  TextBlock block;
  bool has_block = false;

  bool peek_line() {
    if (!has_next) has_next = reader->read_line(next);
    return has_next;
  }
  void take_line() {
    std::swap(block.lines[block.count], next);
    has_next = false;
    block.lines[block.count].append_raw(block.raw);
    ++block.count;
  }
  bool peek_block() {
    if (has_block) return true;
    if (!peek_line()) return false;
    block.count = 0;
    block.raw.clear();
    take_line();
    const std::size_t lines = std::min(shape->lines, max_block_lines);
    while (block.count < lines && peek_line() && !starts_with(next.text, shape->start)) take_line();
    has_block = true;
    return true;
  }
  bool at_end() { return !has_block && !peek_line(); }
};

struct Group {
  std::array<uint8_t, 4> bytes{};
  std::size_t got = 0;
  uint64_t offset = 0;
};

struct Absence {
  std::size_t file;
  std::string place;
  std::string expected;
  uint32_t pass;
  bool pass_had_found;  // something of the same pass was found before it
};

std::string hex_bytes(std::span<const uint8_t> bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char piece[4];
    std::snprintf(piece, sizeof piece, i ? " %02X" : "%02X", bytes[i]);
    text += piece;
  }
  return text.empty() ? "no bytes" : text;
}

std::string quoted_line(const Line& line) {
  std::string text = "\"";
  text += printable_text(line.text);
  text += '"';
  switch (line.end) {
    case LineEnd::CrLf: break;
    case LineEnd::LfOnly: text += " ending in LF without CR"; break;
    case LineEnd::EndOfFile: text += " with no line end (the file ends)"; break;
    case LineEnd::TooLong: text += "... (a line of more than 512 bytes)"; break;
  }
  return text;
}

// What the model's byte table and low-memory view make of every value a clock field read
// from a byte file can take (0-255), made once, so that a pass's bytes are looked up
// rather than worked out field by field.
class PassByteTable {
 public:
  PassByteTable() {
    for (std::size_t f = 0; f < data_file_count; ++f)
      for (std::size_t field = 0; field < clock_field_count; ++field)
        for (uint16_t v = 0; v < values; ++v) {
          const std::optional<uint8_t> byte = sample_byte(f, field, v);
          byte_[f][field][v] = byte ? int16_t{*byte} : none;
        }
    for (uint16_t v = 0; v < values; ++v)  // the run at address v, as the hour's field gives it
      low_memory_[v] = low_memory_runs(ClockSample{v, 0, 0, 0})[0];
  }

  // The bytes the clock's fields give byte file `file` (after the low-memory runs, in
  // that file): the first `count` bytes of `word` as it lies in memory. They are gathered
  // in a register, so that the word is compared at once: a word loaded over four
  // single-byte stores would wait for them all to reach the cache, on every file of every
  // pass. Which fields have a byte changes with the clock (a field of 0 is left out of some
  // files), so each is counted without a branch on it. The check's clocks are read from
  // bytes, so no field is above 255.
  struct FieldBytes {
    uint32_t word = 0;
    std::size_t count = 0;
  };
  FieldBytes field_bytes(std::size_t file, const ClockSample& clock) const {
    const std::array<uint16_t, clock_field_count> fields = {clock.hour, clock.minute, clock.second,
                                                            clock.hundredths};
    assert(std::all_of(fields.begin(), fields.end(), [](uint16_t field) { return field < values; }));
    FieldBytes out;
    for (std::size_t field = 0; field < clock_field_count; ++field) {
      const int16_t byte = byte_[file][field][fields[field]];
      const std::size_t shift =
          std::endian::native == std::endian::little ? 8 * out.count : 24 - 8 * out.count;
      out.word |= byte != none ? uint32_t{static_cast<uint8_t>(byte)} << shift : 0;
      out.count += byte != none ? 1 : 0;
    }
    return out;
  }
  // The low-memory runs of the clock's fields that "tdatheap.da2" holds before those
  // bytes, into `out`; how many bytes.
  std::size_t low_memory_bytes(const ClockSample& clock, uint8_t* out) const {
    std::size_t count = 0;
    for (uint16_t field : {clock.hour, clock.minute, clock.second, clock.hundredths}) {
      const std::string_view run = low_memory_[field];
      if (run.empty()) continue;  // an empty view may hold no address at all
      std::memcpy(out + count, run.data(), run.size());
      count += run.size();
    }
    return count;
  }

 private:
  static constexpr uint16_t values = 256;
  static constexpr int16_t none = -1;

  std::array<std::array<std::array<int16_t, values>, clock_field_count>, data_file_count> byte_{};
  std::array<std::string_view, values> low_memory_{};
};

const PassByteTable& pass_byte_table() {
  static const PassByteTable table;
  return table;
}

bool in_range(const ClockSample& c) {
  return c.hour < 24 && c.minute < 60 && c.second < 60 && c.hundredths < 100;
}

class RunChecker {
 public:
  RunChecker(const RunDirectory& run, DifferenceSink* sink);
  // Checks the first `passes` passes only, as a live run's whole ones.
  void limit_to(uint32_t passes) { live_passes_ = passes; }
  // Checks only the passes whose log block lies whole in the progress log as it is, and
  // reads nothing of the next.
  void cut_at_log_end() {
    cut_ = true;
    trailing_ = false;  // a cut run's files go on past the cut: that is what the cut takes away
  }
  // Leaves out what follows the passes checked, which a salvage does not show.
  void skip_trailing() { trailing_ = false; }
  // Tells `clocks` each drawn pass's clock, after a clear().
  void tell_clocks(PassClockSink* clocks) {
    clocks_ = clocks;
    if (clocks_ != nullptr) clocks_->clear(result_.planned);
  }
  CheckResult run();
  // After a run cut at the log's end: the files' lengths at the end of the last pass
  // checked, when the check of the folder seen only up to them is sure to find what this
  // one found; nothing when this reading cannot tell.
  std::optional<std::array<uint64_t, file_count>> cut_lengths();

 private:
  std::string pass_name(uint32_t index) const { return pass_label(result_.parameters, index); }
  int64_t pass_index(int32_t counter) const {
    return int64_t{counter} - result_.parameters.first_drawing;
  }
  TextFile& text(std::size_t file) { return texts_[file - first_list_file]; }
  const TextFile& text(std::size_t file) const { return texts_[file - first_list_file]; }

  void report(std::size_t file, std::string place, std::string text);
  void report(const Difference& d, uint32_t pass);
  // Something of the pass was found in `file`: what was missing before it was not the run's
  // end after all.
  void found(std::size_t file) {
    if (ended_[file]) return;
    pass_had_found_ = true;
    if (!pending_.empty()) report_pending();
  }
  void report_pending();
  void missing(std::size_t file, std::string place, std::string expected, uint32_t pass);
  bool all_at_end();

  void read_groups();
  std::optional<ClockSample> vote_clock();
  int score(const ClockSample& c) const;

  // False when a run cut at the log's end ends before this pass.
  bool check_pass(uint32_t index);
  bool within_cut();
  void check_writes(PassWrite write, uint32_t index, const RebuiltPass& pass);
  void check_unknown_pass(uint32_t index);
  std::optional<uint16_t> check_unknown_records(uint32_t index);
  void check_unknown_bytes(uint32_t index);
  void check_unknown_log(uint32_t index, std::optional<uint16_t> pass_hundredths);
  bool is_own_block(TextFile& t, uint32_t index);
  void check_unclocked_record(std::size_t file, uint32_t index, std::size_t nth,
                              std::optional<uint16_t>& pass_hundredths);
  void report_unfit_line(std::size_t file, const TextBlock& block, const UnfitLine& unfit);
  void check_block(std::size_t file, uint32_t index, std::string_view expected,
                   std::string_view what);
  bool take_if_equal(std::size_t file, std::string_view expected);
  void take_block(std::size_t file);
  bool judge_block(std::size_t file, uint32_t index, std::string_view expected,
                   std::string_view what);
  void report_block_difference(std::size_t file, const TextBlock& block, std::string_view expected);
  void check_pass_bytes(uint32_t index, const ClockSample& clock);
  // Whether the pass's bytes of `file`, all from the clock's fields, are the next the file
  // holds (a clock file's: the group read for the vote); taken when they are.
  bool take_field_bytes(std::size_t file, const PassByteTable::FieldBytes& fields) {
    if (!is_clock_file(file)) return bytes_[file]->take_if_equal(fields.word, fields.count);
    const Group& g = groups_[file];
    return g.got == fields.count && same_leading_bytes(g.bytes.data(), fields.word, fields.count);
  }
  void check_bytes(std::size_t file, uint32_t index, const ClockSample& clock);
  void compare_bytes(std::size_t file, uint32_t index, std::size_t count, uint64_t offset,
                     std::span<const uint8_t> bytes);
  void check_input_log();
  void check_trailing();
  void finish();

  const RunDirectory& run_;
  DifferenceSink* sink_;
  const PassByteTable& table_ = pass_byte_table();
  std::optional<uint32_t> live_passes_;
  bool cut_ = false;
  bool cut_read_groups_ = false;  // the pass after the cut had its clock groups read
  // What the run's model says each file holds up to the pass last checked with its clock.
  std::array<uint64_t, file_count> expected_lengths_{};
  bool trailing_ = true;
  PassClockSink* clocks_ = nullptr;
  uint32_t checking_ = 0;  // the pass a difference found now concerns
  CheckResult result_;
  std::array<std::unique_ptr<FileReader>, data_file_count> bytes_;
  std::array<TextFile, file_count - first_list_file> texts_;
  std::array<Group, data_file_count> groups_{};
  std::array<bool, file_count> ended_{};  // reported as ending early; silent from then on
  std::vector<Absence> pending_;
  bool pass_had_found_ = false;
  bool past_passes_ = false;  // checking what lies after the last pass, in no pass
  std::array<int16_t, 256> inverse_spread_2_{};
  TextBuffer expected_;
  TextBuffer log_text_;  // the pass's log block
  std::array<uint8_t, max_pass_bytes> found_bytes_{};
  std::array<uint8_t, max_pass_bytes> expected_bytes_{};
};

RunChecker::RunChecker(const RunDirectory& run, DifferenceSink* sink) : run_(run), sink_(sink) {
  result_.parameters = run.log().parameters;
  result_.planned = run.log().complete() ? run.planned() : 0;
  for (std::size_t f = 0; f < data_file_count; ++f) bytes_[f] = run.open(first_data_file + f);
  for (std::size_t f = first_list_file; f < file_count; ++f) {
    TextFile& t = text(f);
    t.reader = run.open(f);
    t.shape =
        output_file_table[f].write == PassWrite::log_block ? &counter_log_shape() : &record_shape();
  }
  inverse_spread_2_.fill(-1);
  for (uint16_t v = 0; v < 100; ++v) inverse_spread_2_[spread_2(v)] = static_cast<int16_t>(v);
  pending_.reserve(file_count);
}

void RunChecker::report(std::size_t file, std::string place, std::string text) {
  std::optional<uint32_t> in_pass;
  if (!past_passes_) in_pass = checking_;
  report(Difference{std::string(output_files[file]), std::move(place), std::move(text), in_pass},
         checking_);
}

void RunChecker::report(const Difference& d, uint32_t pass) {
  if (result_.differences++ == 0) result_.first_difference = d;
  result_.clean_passes = std::min(result_.clean_passes, pass);
  if (sink_ != nullptr) sink_->difference(d);
}

void RunChecker::report_pending() {
  for (Absence& a : pending_) {
    ended_[a.file] = true;
    report(Difference{std::string(output_files[a.file]), a.place,
                      "expected " + a.expected + ", found the end of the file", a.pass},
           a.pass);
  }
  pending_.clear();
}

void RunChecker::missing(std::size_t file, std::string place, std::string expected, uint32_t pass) {
  if (ended_[file]) return;
  for (const Absence& a : pending_)
    if (a.file == file) return;
  pending_.push_back({file, std::move(place), std::move(expected), pass, pass_had_found_});
}

bool RunChecker::all_at_end() {
  for (auto& reader : bytes_)
    if (!reader->at_end()) return false;
  for (TextFile& t : texts_)
    if (!t.at_end()) return false;
  return true;
}

void RunChecker::read_groups() {
  for (std::size_t f : clock_files) {
    Group& g = groups_[f];
    g.offset = bytes_[f]->offset();
    g.got = bytes_[f]->read(g.bytes);
  }
}

int RunChecker::score(const ClockSample& c) const {
  int agree = 0;
  for (std::size_t f : clock_files) {
    const Group& g = groups_[f];
    const SampleBytes expected = sample_bytes(f, c);
    if (g.got == 4 && std::equal(g.bytes.begin(), g.bytes.end(), expected.bytes.begin())) ++agree;
  }
  return agree;
}

std::optional<ClockSample> RunChecker::vote_clock() {
  std::optional<ClockSample> direct;
  std::optional<ClockSample> inverted;
  const Group& d = groups_[clock_file];
  if (d.got == 4) direct = ClockSample{d.bytes[0], d.bytes[1], d.bytes[2], d.bytes[3]};
  const Group& s = groups_[inverse_file];
  if (s.got == 4) {
    std::array<uint16_t, 4> v{};
    bool whole = true;
    for (std::size_t i = 0; i < 4; ++i) {
      whole = whole && inverse_spread_2_[s.bytes[i]] >= 0;
      v[i] = static_cast<uint16_t>(std::max<int16_t>(inverse_spread_2_[s.bytes[i]], 0));
    }
    if (whole) inverted = ClockSample{v[0], v[1], v[2], v[3]};
  }
  if (direct && inverted && *direct != *inverted) {
    const bool direct_wins = in_range(*direct) != in_range(*inverted)
                                 ? in_range(*direct)
                                 : score(*direct) >= score(*inverted);
    return direct_wins ? direct : inverted;
  }
  return direct ? direct : inverted;
}

// Finds pass `index`'s block in `file`: at once when the file holds it byte for byte
// where the last block ended, else by reading it line by line and judging it.
void RunChecker::check_block(std::size_t file, uint32_t index, std::string_view expected,
                             std::string_view what) {
  if (take_if_equal(file, expected)) return;
  TextFile& t = text(file);
  for (;;) {
    if (!t.peek_block()) {
      missing(file, std::to_string(t.reader->line_number()),
              std::string(what) + " of " + pass_name(index), index);
      return;
    }
    found(file);
    if (ended_[file]) {  // already reported as ending early; it cannot be found again
      t.has_block = false;
      return;
    }
    if (judge_block(file, index, expected, what)) return;
  }
}

// The quick way, for the usual case of a file that is as it should be.
bool RunChecker::take_if_equal(std::size_t file, std::string_view expected) {
  TextFile& t = text(file);
  if (t.has_block || t.has_next || ended_[file] ||
      !t.reader->take_if_equal(expected, t.shape->lines))
    return false;
  found(file);
  if (file != counter_log_file) ++result_.records;
  return true;
}

void RunChecker::take_block(std::size_t file) {
  text(file).has_block = false;
  if (file != counter_log_file) ++result_.records;
}

// The block read where pass `index`'s was expected: its own (equal or not, either way
// taken), a later pass's (which waits for that pass) or an earlier one's (skipped, and
// false: the search goes on).
bool RunChecker::judge_block(std::size_t file, uint32_t index, std::string_view expected,
                             std::string_view what) {
  TextFile& t = text(file);
  const TextBlock& block = t.block;
  if (block.raw == expected) {
    take_block(file);
    return true;
  }
  const std::string name = std::string(what) + " of " + pass_name(index);
  const std::optional<int32_t> counter = block_counter(*t.shape, block.lines[0].text);
  const std::string place = std::to_string(block.lines[0].number);
  const std::string other = ", found " + std::string(what) + " of counter " +
                            (counter ? std::to_string(*counter) : std::string());
  if (counter && pass_index(*counter) > int64_t{index}) {
    report(file, place, "expected " + name + other + ": " + name + " is missing");
    return true;  // the block waits for its own pass
  }
  if (counter && pass_index(*counter) < int64_t{index}) {
    report(file, place, "expected " + name + other + ", which the rebuilt run does not write here");
    t.has_block = false;
    return false;
  }
  report_block_difference(file, block, expected);
  take_block(file);
  return true;
}

// The first line that differs, or where the block stops short.
void RunChecker::report_block_difference(std::size_t file, const TextBlock& block,
                                         std::string_view expected) {
  std::size_t start = 0;
  for (std::size_t i = 0; start < expected.size(); ++i) {
    const std::size_t end = expected.find("\r\n", start);
    const std::string_view want = expected.substr(start, end - start);
    start = end + 2;
    if (i >= block.count) {
      const Line& last = block.lines[block.count - 1];
      const bool file_ends = last.end == LineEnd::EndOfFile || !text(file).peek_line();
      report(file, std::to_string(last.number + 1),
             "expected \"" + std::string(want) + "\", found " +
                 (file_ends ? "the end of the file" : "the next block: this one is cut short"));
      return;
    }
    const Line& line = block.lines[i];
    if (line.text != want || line.end != LineEnd::CrLf) {
      report(file, std::to_string(line.number),
             "expected \"" + std::string(want) + "\", found " + quoted_line(line));
      return;
    }
  }
}

// The usual case, bytes as expected, is one comparison where they lie in the reader's
// buffer (or in the group read for the clock vote): a word for most files, whose bytes
// come from the clock's fields alone.
void RunChecker::check_bytes(std::size_t file, uint32_t index, const ClockSample& clock) {
  const PassByteTable::FieldBytes fields = table_.field_bytes(file, clock);
  const std::size_t runs =
      file == low_memory_file ? table_.low_memory_bytes(clock, expected_bytes_.data()) : 0;
  const std::size_t count = runs + fields.count;
  expected_lengths_[file] += count;
  if (count == 0) return;  // this pass adds nothing to the file
  if (!ended_[file] && runs == 0 && take_field_bytes(file, fields)) {
    found(file);
    return;
  }
  // The bytes in one place, for the long comparison and for what a difference shows.
  std::memcpy(expected_bytes_.data() + runs, &fields.word, sizeof fields.word);
  FileReader& reader = *bytes_[file];
  if (is_clock_file(file)) {
    const Group& g = groups_[file];
    compare_bytes(file, index, count, g.offset, std::span(g.bytes).first(g.got));
    return;
  }
  if (!ended_[file] &&
      reader.take_if_equal({reinterpret_cast<const char*>(expected_bytes_.data()), count}, 0)) {
    found(file);
    return;
  }
  const uint64_t offset = reader.offset();
  const std::span<uint8_t> found = std::span(found_bytes_).first(count);
  compare_bytes(file, index, count, offset, found.first(reader.read(found)));
}

// A pass's bytes in every byte file. The usual case, a file whose bytes come from the
// clock's fields alone and are as expected, is taken here file after file; the rest
// (the low-memory runs, a difference, a file that ended) go to check_bytes.
void RunChecker::check_pass_bytes(uint32_t index, const ClockSample& clock) {
  for (std::size_t f = 0; f < data_file_count; ++f) {
    const std::size_t file = first_data_file + f;
    if (file != low_memory_file && !ended_[file]) {
      const PassByteTable::FieldBytes fields = table_.field_bytes(file, clock);
      if (fields.count == 0) continue;  // this pass adds nothing to the file
      if (take_field_bytes(file, fields)) {
        expected_lengths_[file] += fields.count;
        found(file);
        continue;
      }
    }
    check_bytes(file, index, clock);
  }
}


// `bytes` are those the file holds where the pass's `count` are expected: fewer at its end.
void RunChecker::compare_bytes(std::size_t file, uint32_t index, std::size_t count, uint64_t offset,
                               std::span<const uint8_t> bytes) {
  auto name = [&] { return count_text(count, "byte", "bytes") + " of " + pass_name(index); };
  const std::size_t got = bytes.size();
  if (got == 0) {
    missing(file, byte_place(offset), "the " + name(), index);
    return;
  }
  found(file);
  if (ended_[file]) return;
  const std::size_t differs = static_cast<std::size_t>(
      std::mismatch(bytes.begin(), bytes.end(), expected_bytes_.begin()).first - bytes.begin());
  if (got < count && differs == got) {
    ended_[file] = true;
    report(file, byte_place(offset + got),
           "expected the " + name() + ", found " + std::to_string(got) +
               " of them and the end of the file");
    return;
  }
  if (differs == got) return;
  const std::size_t shown = std::min<std::size_t>(8, std::min(count, got) - differs);
  report(file, byte_place(offset + differs),
         "expected " + hex_bytes(std::span(expected_bytes_).subspan(differs, shown)) + ", found " +
             hex_bytes(bytes.subspan(differs, shown)) + " (" +
             pass_and_counter(result_.parameters, index) + ")");
}

bool RunChecker::check_pass(uint32_t index) {
  const int16_t counter = counter_of(result_.parameters, index);
  pass_had_found_ = false;
  read_groups();
  const std::optional<ClockSample> clock = vote_clock();
  if (clock) format_counter_log(counter, *clock, log_text_);
  if (cut_ && !within_cut()) {
    cut_read_groups_ = true;
    return false;
  }
  if (!clock) {
    check_unknown_pass(index);
    return true;
  }
  const RebuiltPass pass = draw_pass(result_.screen, result_.parameters, counter, *clock);
  if (!result_.first_time) result_.first_time = *clock;
  result_.last_time = *clock;
  result_.drawn_passes = index + 1;
  if (clocks_ != nullptr) clocks_->clock(*clock);
  for (const PassWrite write : pass_writes) check_writes(write, index, pass);
  return true;
}

// Whether the pass whose groups were just read is whole as a resume tells it: all four
// bytes in the clock file ("tdatheap.da0" is all a resume's rebuild reads), and its log
// block, in log_text_, within the progress log.
bool RunChecker::within_cut() {
  return groups_[clock_file].got == 4 &&
         expected_lengths_[counter_log_file] + log_text_.view().size() <=
             text(counter_log_file).reader->size();
}

// What the pass wrote of one kind, against the rebuilt pass.
void RunChecker::check_writes(PassWrite write, uint32_t index, const RebuiltPass& pass) {
  const int16_t counter = pass.counter;
  switch (write) {
    case PassWrite::records:
      for (std::size_t m = 0; m < pass.mark_count; ++m) {
        const RebuiltMark& mark = pass.marks[m];
        ++result_.marks[static_cast<std::size_t>(mark.event_class)];
        format_event_record(event_record_values(pass.clock, counter, mark.after.x, mark.after.y),
                            expected_);
        const std::size_t list = event_class_info(mark.event_class).list_file;
        expected_lengths_[list] += expected_.view().size();
        check_block(list, index, expected_.view(), "the record");
      }
      return;
    case PassWrite::bytes: check_pass_bytes(index, pass.clock); return;
    case PassWrite::log_block:
      expected_lengths_[counter_log_file] += log_text_.view().size();
      check_block(counter_log_file, index, log_text_.view(), "the log block");
      return;
  }
}

// No byte file holds this pass's clock: it is past the run's end, or the run failed
// before its clock was written. Its records and log block are recognised by their
// counter and checked against what the counter and the hundredths of the records fix
// (record_fields.h). The constant file is checked as usual.
void RunChecker::check_unknown_pass(uint32_t index) {
  std::optional<uint16_t> pass_hundredths;  // the records', which the log block must share
  for (const PassWrite write : pass_writes) {
    switch (write) {
      case PassWrite::records: pass_hundredths = check_unknown_records(index); break;
      case PassWrite::bytes: check_unknown_bytes(index); break;
      case PassWrite::log_block: check_unknown_log(index, pass_hundredths); break;
    }
  }
}

// Whether the next block of `t` is one of pass `index`'s.
bool RunChecker::is_own_block(TextFile& t, uint32_t index) {
  return t.peek_block() &&
         block_counter(*t.shape, t.block.lines[0].text) == counter_of(result_.parameters, index);
}

// The pass's records in every list file; the hundredths they share, if any was read.
std::optional<uint16_t> RunChecker::check_unknown_records(uint32_t index) {
  std::optional<uint16_t> pass_hundredths;  // the first record's, which all must share
  for (std::size_t f = first_list_file; f < counter_log_file; ++f) {
    TextFile& t = text(f);
    for (std::size_t nth = 0; is_own_block(t, index); ++nth) {
      found(f);
      t.has_block = false;
      ++result_.records;
      if (!ended_[f]) check_unclocked_record(f, index, nth, pass_hundredths);
    }
  }
  return pass_hundredths;
}

// Bytes of a pass without a clock cannot be checked; only their absence is as expected.
void RunChecker::check_unknown_bytes(uint32_t index) {
  for (std::size_t f = 0; f < data_file_count; ++f) {
    if (f == constant_file) {
      check_bytes(f, index, ClockSample{});
      continue;
    }
    const bool grouped = is_clock_file(f);
    const uint64_t offset = grouped ? groups_[f].offset : bytes_[f]->offset();
    const bool any = grouped ? groups_[f].got > 0 : !bytes_[f]->at_end();
    if (!any) {
      missing(f, byte_place(offset), "the bytes of " + pass_name(index), index);
      continue;
    }
    found(f);
    if (ended_[f]) continue;
    ended_[f] = true;
    report(f, byte_place(offset),
           "found bytes of " + pass_name(index) +
               " that cannot be checked: no byte file holds the pass's clock");
  }
}

// The pass's one log block, judged by what its counter and the records' hundredths fix.
void RunChecker::check_unknown_log(uint32_t index, std::optional<uint16_t> pass_hundredths) {
  TextFile& log = text(counter_log_file);
  bool log_found = false;
  for (; is_own_block(log, index); log_found = true) {
    found(counter_log_file);
    log.has_block = false;
    if (ended_[counter_log_file]) continue;
    if (log_found) {
      report(counter_log_file, std::to_string(log.block.lines[0].number),
             "found a second log block of " + pass_name(index));
      continue;
    }
    const std::optional<UnfitLine> unfit =
        first_unfit_log_line(std::span(log.block.lines.data(), log.block.count),
                             counter_of(result_.parameters, index), pass_hundredths);
    if (unfit) report_unfit_line(counter_log_file, log.block, *unfit);
  }
  if (log_found) return;
  if (log.at_end()) {
    missing(counter_log_file, std::to_string(log.reader->line_number()),
            "the log block of " + pass_name(index), index);
    return;
  }
  found(counter_log_file);
  if (ended_[counter_log_file]) return;
  ended_[counter_log_file] = true;
  report(counter_log_file, std::to_string(log.block.lines[0].number),
         "expected the log block of " + pass_name(index) + ", found " +
             quoted_line(log.block.lines[0]));
}

// Record `nth` of the pass in `file` (the block just taken), whose clock is unknown.
void RunChecker::check_unclocked_record(std::size_t file, uint32_t index, std::size_t nth,
                                        std::optional<uint16_t>& pass_hundredths) {
  const TextBlock& block = text(file).block;
  const std::string place = std::to_string(block.lines[0].number);
  const std::string record = "a record of " + pass_name(index);
  const std::optional<int32_t> read = record_hundredths(block.lines[0].text);
  if (!read || *read < 0 || *read > 99) {
    report(
        file, place,
        "expected " + record + " with its hundredths (0-99), found " + quoted_line(block.lines[0]));
    return;
  }
  const auto hundredths = static_cast<uint16_t>(*read);
  const std::string with = " with hundredths " + std::to_string(hundredths);
  if (pass_hundredths && *pass_hundredths != hundredths) {
    report(file, place,
           "found " + record + with + ", after one with hundredths " +
               std::to_string(*pass_hundredths) + ": a pass reads the clock once");
    return;
  }
  pass_hundredths = hundredths;
  std::size_t own = 0;
  std::size_t chosen = file;
  for (const ClassTest& test : class_tests) {
    if (!class_test_holds(test, hundredths)) continue;
    const std::size_t list = event_class_info(test.event_class).list_file;
    if (list == file) ++own;
    if (own == 0) chosen = list;
  }
  if (own == 0) {
    report(file, place,
           "found " + record + with + ", which belongs in " + std::string(output_files[chosen]));
    return;
  }
  if (nth >= own) {
    report(file, place,
           "found record " + std::to_string(nth + 1) + " of " + pass_name(index) + with +
               ", which makes " + count_text(own, "record", "records") + " here");
    return;
  }
  const std::optional<UnfitLine> unfit =
      first_unfit_line(std::span(block.lines.data(), block.count),
                       counter_of(result_.parameters, index), hundredths);
  if (unfit) report_unfit_line(file, block, *unfit);
}

void RunChecker::report_unfit_line(std::size_t file, const TextBlock& block,
                                   const UnfitLine& unfit) {
  const std::string expected = "expected \"" + unfit.expected + "\", found ";
  if (unfit.index < block.count) {
    const Line& line = block.lines[unfit.index];
    report(file, std::to_string(line.number), expected + quoted_line(line));
    return;
  }
  const Line& last = block.lines[block.count - 1];
  const bool file_ends = last.end == LineEnd::EndOfFile || !text(file).peek_line();
  report(file, std::to_string(last.number + 1),
         expected + (file_ends ? "the end of the file" : "the next block: this one is cut short"));
}

// A logged number in a form the dialogue never writes: its value is used, as the
// dialogue would have stored it, and the line is a difference.
void RunChecker::check_input_log() {
  const RunLog& log = run_.log();
  for (std::size_t field = 0; field < log.odd_form.size(); ++field) {
    if (!log.odd_form[field]) continue;
    const RunParameters& p = log.parameters;
    const int32_t values[] = {p.first_drawing, p.last_drawing, p.left_shift, p.right_shift};
    const std::string expected = std::string(input_log_captions[field]) + std::to_string(values[field]);
    report(Difference{std::string(input_log_file), std::to_string(field + 1),
                      "expected \"" + expected + "\", found \"" +
                          printable_text(log.odd_text[field]) + "\""},
           0);
  }
}

void RunChecker::check_trailing() {
  for (std::size_t f = 0; f < data_file_count; ++f) {
    if (ended_[f] || bytes_[f]->at_end()) continue;
    report(f, byte_place(bytes_[f]->offset()),
           "expected the end of the file, found " +
               count_text(bytes_[f]->remaining(), "byte", "bytes") + " after the last pass");
  }
  for (std::size_t f = first_list_file; f < file_count; ++f) {
    TextFile& t = text(f);
    if (ended_[f] || !t.peek_block()) continue;
    report(f, std::to_string(t.block.lines[0].number),
           "expected the end of the file, found " + quoted_line(t.block.lines[0]) +
               " after the run's last pass");
  }
}

void RunChecker::finish() {
  if (cut_) {
    result_.complete_passes = result_.drawn_passes;
    return;
  }
  if (live_passes_ && (!run_.log().complete() || *live_passes_ < result_.planned)) {
    result_.end = RunEnd::InProgress;
    result_.complete_passes =
        pending_.empty() ? std::min(*live_passes_, result_.planned) : pending_.front().pass;
    return;
  }
  if (!run_.log().complete()) {
    result_.end = RunEnd::DialogueFailed;
    return;
  }
  if (pending_.empty()) {
    result_.complete_passes = result_.planned;
    return;
  }
  const Absence& cut = pending_.front();
  result_.complete_passes = cut.pass;
  result_.end = cut.pass_had_found ? RunEnd::InsidePass : RunEnd::BeforePass;
  result_.stopped_in = output_files[cut.file];
}

CheckResult RunChecker::run() {
  result_.clean_passes = UINT32_MAX;
  check_input_log();
  if (run_.log().complete()) draw_exploration_line(result_.screen);
  const uint32_t passes = std::min(result_.planned, live_passes_.value_or(result_.planned));
  for (uint32_t index = 0; index < passes; ++index) {
    if (!pending_.empty() && all_at_end()) break;
    checking_ = index;
    if (!check_pass(index)) break;
  }
  checking_ = passes;
  past_passes_ = true;
  if (passes == result_.planned && trailing_) check_trailing();
  finish();
  result_.clean_passes = std::min(result_.clean_passes, result_.drawn_passes);
  return std::move(result_);
}

// The folder seen only up to the lengths would show this check every byte it compared,
// and end where each file's reading ended, if nothing differed, nothing was missing and
// no file was read a line beyond what it took. The clock files' groups of the pass after
// the cut were read, but lie beyond it.
std::optional<std::array<uint64_t, file_count>> RunChecker::cut_lengths() {
  if (result_.differences > 0 || !pending_.empty()) return std::nullopt;
  for (std::size_t f = 0; f < data_file_count; ++f) {
    const uint64_t taken =
        cut_read_groups_ && is_clock_file(f) ? groups_[f].offset : bytes_[f]->offset();
    if (taken != expected_lengths_[f]) return std::nullopt;
  }
  for (std::size_t f = first_list_file; f < file_count; ++f) {
    const TextFile& t = text(f);
    if (t.has_next || t.has_block || t.reader->offset() != expected_lengths_[f])
      return std::nullopt;
  }
  return expected_lengths_;
}

}  // namespace

int16_t counter_of(const RunParameters& p, uint32_t index) {
  return static_cast<int16_t>(p.first_drawing + static_cast<int32_t>(index));
}

std::string pass_and_counter(const RunParameters& p, uint32_t index) {
  return "pass " + std::to_string(index + 1) + ", counter " + std::to_string(counter_of(p, index));
}

std::string pass_label(const RunParameters& p, uint32_t index) {
  return "pass " + std::to_string(index + 1) + " (counter " + std::to_string(counter_of(p, index)) +
         ")";
}

CheckResult check_run(const RunDirectory& run, DifferenceSink* sink, PassClockSink* clocks) {
  RunChecker checker(run, sink);
  checker.tell_clocks(clocks);
  return checker.run();
}

std::optional<CutRun> check_cut_run(const RunDirectory& run) {
  if (!run.log().complete()) return std::nullopt;
  RunChecker checker(run, nullptr);
  checker.cut_at_log_end();
  CheckResult result = checker.run();
  const std::optional<std::array<uint64_t, file_count>> lengths = checker.cut_lengths();
  if (!lengths) return std::nullopt;
  return CutRun{result.complete_passes, *lengths, result.screen};
}

CheckResult check_live_run(const RunDirectory& run, DifferenceSink* sink, uint32_t passes) {
  RunChecker checker(run, sink);
  checker.limit_to(passes);
  return checker.run();
}

CheckResult salvage_run(const RunDirectory& run, const CheckResult& damaged) {
  RunChecker checker(run, nullptr);
  checker.limit_to(damaged.clean_passes);
  checker.skip_trailing();
  const CheckResult clean = checker.run();
  CheckResult shown = damaged;
  shown.salvaged = true;
  shown.drawn_passes = clean.drawn_passes;
  shown.screen = clean.screen;
  shown.marks = clean.marks;
  shown.records = clean.records;
  shown.first_time = clean.first_time;
  shown.last_time = clean.last_time;
  return shown;
}
