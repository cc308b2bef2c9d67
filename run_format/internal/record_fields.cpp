// The record's lines are learnt as pieces (a caption, or the number of one field) by
// formatting one record whose fields all differ, so each number names its field. A line
// is then matched piece by piece; since some numbers follow each other with no caption
// between them (the time of day is written as one run of digits), a field that may take
// a range of values is tried at every length that reads as such a value.
#include "run_format/internal/record_fields.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <vector>

#include "console/base/int_token.h"
#include "run_format/model/counter_log_text.h"
#include "run_format/model/event_record.h"
#include "run_format/model/text_sink.h"
#include "run_format/run_texts.h"

namespace {

// Upper bound on how many template lines first_unfit_line compares; a shorter template lowers it.
constexpr std::size_t record_lines = 13;

struct Piece {
  std::string text;  // a caption, when `field` is empty
  std::optional<RecordField> field;
};
using LineTemplate = std::vector<Piece>;

// Both ends are inclusive: a Column of 80 fits and 81 does not.
struct Range {
  RecordField field;
  int32_t low;
  int32_t high;
};

// The fields that neither the counter nor the hundredths fix.
constexpr std::array<Range, 5> ranged_fields = {{
    {RecordField::Column, 1, 80},
    {RecordField::Row, 1, 25},
    {RecordField::Hour, 0, 23},
    {RecordField::Minute, 0, 59},
    {RecordField::Second, 0, 59},
}};

// Null means that the field takes one exact value, which the caller then looks up in its fixed
// values.
const Range* range_of(RecordField field) {
  for (const Range& r : ranged_fields)
    if (r.field == field) return &r;
  return nullptr;
}

// The digits are formatted in a local buffer, so they are copied into a string before that buffer
// goes away.
std::string number_text(int32_t value) {
  char digits[int32_text_max];
  return std::string(int32_text(value, digits));
}

// Turns the formatter's calls into pieces instead of text. The probe is held by reference and must
// outlive the sink. The list starts with one empty line, so lines.back() is valid from the first
// call.
class TemplateSink final : public TextSink {
 public:
  explicit TemplateSink(const EventRecordValues& probe) : probe_(probe) { lines.emplace_back(); }
  void text(std::string_view piece) override {
    LineTemplate& line = lines.back();
    // Captions written in several calls are joined into one piece; a new piece starts only at the
    // beginning of a line or after a number.
    if (line.empty() || line.back().field) line.push_back({});
    line.back().text.append(piece);
  }
  void number(int32_t value) override {
    // The value found in the probe gives the index, and the index is taken as the RecordField, so
    // the enum must follow the order of `values`. The search has no bound of its own: each number
    // the formatter writes must be one of the probe's values.
    std::size_t field = 0;
    while (probe_.values[field] != value) ++field;
    lines.back().push_back({{}, static_cast<RecordField>(field)});
  }
  void line_end() override { lines.emplace_back(); }
  std::vector<LineTemplate> lines;

 private:
  const EventRecordValues& probe_;
};

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid.
const std::vector<LineTemplate>& record_template() {
  static const std::vector<LineTemplate> lines = [] {
    // Every field of this probe differs from every other.
    const EventRecordValues probe = event_record_values(ClockSample{1, 2, 3, 7}, 12345, 41, 17);
    TemplateSink sink(probe);
    format_event_record(probe, sink);
    sink.lines.pop_back();  // nothing follows the last line end
    return sink.lines;
  }();
  return lines;
}

struct Matcher {
  const EventRecordValues& fixed;

  bool match(const LineTemplate& line, std::size_t piece, std::string_view text) const {
    // Running out of pieces is a match only if the text has run out too, so trailing characters
    // make a line unfit.
    if (piece == line.size()) return text.empty();
    const Piece& p = line[piece];
    if (!p.field) {
      // The comparison has to come first: substr(0, n) copes with a text shorter than the caption,
      // while substr(n) on such a text would throw.
      return text.substr(0, p.text.size()) == p.text &&
             match(line, piece + 1, text.substr(p.text.size()));
    }
    const Range* range = range_of(*p.field);
    if (range == nullptr) {
      const std::string want = number_text(fixed[*p.field]);
      return text.substr(0, want.size()) == want &&
             match(line, piece + 1, text.substr(want.size()));
    }
    // Shorter readings are tried first, and a later failure comes back here for a longer one. If
    // an hour ran straight into a minute at the end of a line, "1234" would fail with hour 1,
    // since no minute uses up "234", and then fit as hour 12, minute 34.
    for (std::size_t length = 1; length <= std::min(text.size(), int32_text_max); ++length) {
      int32_t value = 0;
      const std::string_view digits = text.substr(0, length);
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + length, value);
      // The number must use up the whole slice; one that overflows or stops at a non-digit is
      // skipped.
      if (error != std::errc() || end != digits.data() + length) continue;
      // Comparing with number_text accepts only the spelling the formatter itself gives the value.
      if (value < range->low || value > range->high || number_text(value) != digits) continue;
      if (match(line, piece + 1, text.substr(length))) return true;
    }
    return false;
  }

  // Builds the expected line for a report: captions and fixed numbers as written, ranged fields as
  // their limits, such as <0-23> for the hour.
  std::string describe(const LineTemplate& line) const {
    std::string text;
    for (const Piece& p : line) {
      if (!p.field) {
        text += p.text;
      } else if (const Range* range = range_of(*p.field)) {
        text += '<';
        text += std::to_string(range->low);
        text += '-';
        text += std::to_string(range->high);
        text += '>';
      } else {
        text += number_text(fixed[*p.field]);
      }
    }
    return text;
  }
};

}  // namespace

// Reads the number that directly follows the record's constant start. Whatever comes after the
// digits is ignored, and the value is not checked against 0-99, so that is left to the caller.
std::optional<int32_t> record_hundredths(std::string_view first_line) {
  const std::string& start = record_shape().start;
  if (first_line.substr(0, start.size()) != start) return std::nullopt;
  const std::string_view rest = first_line.substr(start.size());
  int32_t value = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc() || end == rest.data()) return std::nullopt;
  return value;
}

std::optional<UnfitLine> first_unfit_line(std::span<const Line> lines, int16_t counter,
                                          uint16_t hundredths) {
  const std::vector<LineTemplate>& shape = record_template();
  // The zeros only fill the places of the ranged fields, which the matcher checks against their
  // limits and never looks up here.
  const EventRecordValues fixed =
      event_record_values(ClockSample{0, 0, 0, hundredths}, counter, 0, 0);
  const Matcher matcher{fixed};
  for (std::size_t i = 0; i < std::min(shape.size(), record_lines); ++i) {
    // When the lines run out early, the index reported is one past the last line given. Lines
    // beyond the template are not looked at.
    if (i >= lines.size()) return UnfitLine{lines.size(), matcher.describe(shape[i])};
    const Line& line = lines[i];
    // The right text is not enough: a line that ended in a bare LF, at the end of the file or by
    // being too long is unfit as well.
    if (line.end != LineEnd::CrLf || !matcher.match(shape[i], 0, line.text))
      return UnfitLine{i, matcher.describe(shape[i])};
  }
  return std::nullopt;
}

namespace {

constexpr std::size_t log_lines = 4;
// Zero-based, so this is the block's third line and the next constant its fourth.
constexpr std::size_t second_line = 2;
constexpr std::size_t hundredths_line = 3;

// The block's lines for this counter and clock, without their line ends.
std::array<std::string, log_lines> log_block_lines(int16_t counter, const ClockSample& clock) {
  StringSink sink;
  format_counter_log(counter, clock, sink);
  std::array<std::string, log_lines> lines;
  std::string_view text = sink.view();
  for (std::string& line : lines) {
    const std::size_t end = text.find("\r\n");
    line = text.substr(0, end);
    text.remove_prefix(std::min(text.size(), end + 2));
  }
  return lines;
}

// Every text the second's line and the hundredths' line can take, made once.
struct LogLineChoices {
  // Whole line texts, indexed by the value they show. They are made with counter 0 and the other
  // clock fields 0, which relies on these two lines depending on nothing but their own field.
  std::array<std::string, 60> seconds;
  std::array<std::string, 100> hundredths;
  std::string any_second;
  std::string any_hundredths;
};

// The line's text up to the "..." that comes before its field, then the field's range.
std::string line_with_range(const std::string& first, const std::string& last) {
  // The position found in `first` is used for `last` too, so both must share the text before the
  // field. Texts ending in "...0" and "...59" give "...<0-59>".
  const std::size_t at = first.rfind("...") + 3;
  return first.substr(0, at) + "<" + first.substr(at) + "-" + last.substr(at) + ">";
}

const LogLineChoices& log_line_choices() {
  static const LogLineChoices choices = [] {
    LogLineChoices c;
    for (std::size_t s = 0; s < c.seconds.size(); ++s)
      c.seconds[s] =
          log_block_lines(0, ClockSample{0, 0, static_cast<uint16_t>(s), 0})[second_line];
    for (std::size_t h = 0; h < c.hundredths.size(); ++h)
      c.hundredths[h] =
          log_block_lines(0, ClockSample{0, 0, 0, static_cast<uint16_t>(h)})[hundredths_line];
    c.any_second = line_with_range(c.seconds.front(), c.seconds.back());
    c.any_hundredths = line_with_range(c.hundredths.front(), c.hundredths.back());
    return c;
  }();
  return choices;
}

template <std::size_t N>
bool one_of(const std::array<std::string, N>& choices, const std::string& text) {
  return std::find(choices.begin(), choices.end(), text) != choices.end();
}

}  // namespace

// Without `hundredths` the last line may show any value from 0 to 99; with it, that line must
// match exactly. The second is open in both cases.
std::optional<UnfitLine> first_unfit_log_line(std::span<const Line> lines, int16_t counter,
                                              std::optional<uint16_t> hundredths) {
  const LogLineChoices& choices = log_line_choices();
  // When no hundredths are given, the 0 put in here affects only a line that is then checked
  // against the choices instead.
  const std::array<std::string, log_lines> fixed =
      log_block_lines(counter, ClockSample{0, 0, 0, hundredths.value_or(0)});
  for (std::size_t i = 0; i < log_lines; ++i) {
    const bool ranged = i == second_line || (i == hundredths_line && !hundredths);
    // This text is both what a report shows and, for a line that is not ranged, what the line must
    // equal.
    const std::string& expected = !ranged            ? fixed[i]
                                  : i == second_line ? choices.any_second
                                                     : choices.any_hundredths;
    if (i >= lines.size()) return UnfitLine{lines.size(), expected};
    const Line& line = lines[i];
    bool fits = line.end == LineEnd::CrLf;
    if (fits && !ranged) fits = line.text == fixed[i];
    if (fits && i == second_line) fits = one_of(choices.seconds, line.text);
    if (fits && ranged && i == hundredths_line) fits = one_of(choices.hundredths, line.text);
    if (!fits) return UnfitLine{i, expected};
  }
  return std::nullopt;
}
