// The shapes are found by formatting one record and one log block with a counter no
// other field can take (12345) and noting the text the formatter emitted before the
// first number and right before the counter.
#include "run_format/run_texts.h"

#include <charconv>

#include "console/base/int_token.h"
#include "run_format/model/counter_log_text.h"

namespace {

constexpr int16_t probe_counter = 12345;

// Notes the text before the first number and the text between the previous number and
// the probe counter, and counts the lines.
class ShapeSink final : public TextSink {
 public:
  void text(std::string_view piece) override { since_number_.append(piece); }
  void number(int32_t value) override {
    if (numbers_++ == 0) shape.start = since_number_;
    if (value == probe_counter && shape.before_counter.empty())
      shape.before_counter = since_number_;
    since_number_.clear();
  }
  void line_end() override {
    ++shape.lines;
    since_number_.clear();
  }
  BlockShape shape;

 private:
  std::string since_number_;
  int numbers_ = 0;
};

}  // namespace

void StringSink::number(int32_t value) {
  char digits[int32_text_max];
  text_.append(int32_text(value, digits));
}

const BlockShape& record_shape() {
  static const BlockShape shape = [] {
    ShapeSink sink;
    format_event_record(event_record_values(ClockSample{1, 2, 3, 7}, probe_counter, 1, 1), sink);
    return sink.shape;
  }();
  return shape;
}

const BlockShape& counter_log_shape() {
  static const BlockShape shape = [] {
    ShapeSink sink;
    format_counter_log(probe_counter, ClockSample{1, 2, 3, 7}, sink);
    return sink.shape;
  }();
  return shape;
}

std::optional<int32_t> block_counter(const BlockShape& shape, std::string_view line) {
  if (line.substr(0, shape.start.size()) != shape.start) return std::nullopt;
  const std::size_t at = line.find(shape.before_counter);
  if (at == std::string_view::npos) return std::nullopt;
  const char* first = line.data() + at + shape.before_counter.size();
  int32_t value = 0;
  const auto result = std::from_chars(first, line.data() + line.size(), value);
  if (result.ec != std::errc() || result.ptr == first) return std::nullopt;
  return value;
}
