// Fuzz target: the integer token rules and read_int32_or_refuse, against a reference written here
// from the rules alone, by another method than the parser's (leading zeros stripped,
// then the digit count and a text comparison bound the range, so nothing is ever
// capped). Two checks per input:
// - the whole input, taken as one token of any length, parses as the reference says;
// - read as console input (handed out line by line, as the line editor would), every
//   read gives the reference's value for the next token (the whole run of bytes above
//   20h; more than 32 of them are no number), 0 at the end of the data; a bad token is
//   refused, consumed whole, and latches nothing.
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/base/int_token.h"
#include "console/streams/console_device.h"
#include "console/streams/io_error.h"
#include "console/streams/stream_set.h"
#include "console/streams/text_stream.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::size_t token_max = 32;

bool is_decimal(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_decimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string_view without_leading_zeros(std::string_view digits) {
  while (!digits.empty() && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

template <typename Accept>
bool every(std::string_view text, Accept accept) {
  for (const char c : text)
    if (!accept(c)) return false;
  return true;
}

// Decimal: within -2147483648..2147483647, told by length and then by comparing the
// digits as text with the bound.
std::optional<int32_t> reference_decimal(std::string_view digits, bool negative) {
  if (digits.empty() || !every(digits, is_decimal)) return std::nullopt;
  const std::string_view significant = without_leading_zeros(digits);
  const std::string_view bound = negative ? "2147483648" : "2147483647";
  if (significant.size() > bound.size()) return std::nullopt;
  if (significant.size() == bound.size() && significant > bound) return std::nullopt;
  int64_t value = 0;
  for (const char c : significant) value = value * 10 + (c - '0');
  return static_cast<int32_t>(negative ? -value : value);
}

// '$' hexadecimal: at most eight significant digits, a 32-bit pattern; '-' negates it
// as two's complement.
std::optional<int32_t> reference_hex(std::string_view digits, bool negative) {
  if (digits.empty() || !every(digits, is_hex)) return std::nullopt;
  const std::string_view significant = without_leading_zeros(digits);
  if (significant.size() > 8) return std::nullopt;
  uint32_t bits = 0;
  for (const char c : significant) {
    const char lower = static_cast<char>(c | 0x20);
    bits = bits * 16 + static_cast<uint32_t>(is_decimal(c) ? c - '0' : lower - 'a' + 10);
  }
  if (negative) bits = ~bits + 1;
  return static_cast<int32_t>(bits);
}

std::optional<int32_t> reference_token(std::string_view token) {
  if (token.size() > token_max) return std::nullopt;
  bool negative = false;
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  if (!token.empty() && token.front() == '$') return reference_hex(token.substr(1), negative);
  return reference_decimal(token, negative);
}

// Console input from the fuzz data: one line per read, up to and including the next
// LF (or as much as the stream has room for), never an empty one before the end.
class DataConsole final : public ConsoleDevice {
 public:
  explicit DataConsole(std::string_view data) : data_(data) {}
  void draw(std::string_view) override {}
  void show() override {}
  std::size_t read_line(std::span<char> out) override {
    std::size_t length = data_.find('\n', at_);
    length = length == std::string_view::npos ? data_.size() - at_ : length + 1 - at_;
    if (length > out.size()) length = out.size();
    std::memcpy(out.data(), data_.data() + at_, length);
    at_ += length;
    return length;
  }

 private:
  std::string_view data_;
  std::size_t at_ = 0;
};

void check_reads(StreamSet& streams, std::string_view data) {
  DataConsole console(data);
  bind_console_streams(streams, console);
  std::size_t at = 0;
  for (;;) {
    while (at < data.size() && static_cast<uint8_t>(data[at]) <= 0x20) ++at;
    std::size_t end = at;
    while (end < data.size() && static_cast<uint8_t>(data[end]) > 0x20) ++end;
    const std::optional<int32_t> got = read_int32_or_refuse(streams.standard_input);
    FUZZ_CHECK(streams.io_error() == 0);
    if (at == data.size()) {
      FUZZ_CHECK(got == 0);
      return;
    }
    FUZZ_CHECK(got == reference_token(data.substr(at, end - at)));
    at = end;
  }
}

// Each input on a latch and console streams of its own.
void check_stream_reads(std::string_view data) {
  StreamSet streams;
  check_reads(streams, data);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(parse_int32_token(text) == reference_token(text));
  check_stream_reads(text);
  return 0;
}
