#pragma once
// A record or log block checked field by field when its pass's clock is not on disk (the
// pass failed before its byte files). The counter and the hundredths of the record's
// first line then fix every field but the cursor and the hour, minute and second, and
// those must lie in their ranges: columns 1-80, rows 1-25, a time of day; a log block's
// second must be one of a minute, and its hundredths those of the pass's records (any
// of 0-99 when it has none). Every number must be in the one form timeprobe writes (no
// plus sign, no leading zero, no "-0"). The layouts come from the model's own
// formatters, so no caption is spelled here.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "run_format/file_reader.h"

// The hundredths the first line of a record names, read as digits, whatever their form
// (the form is judged with the rest of the line).
std::optional<int32_t> record_hundredths(std::string_view first_line);

struct UnfitLine {
  std::size_t index;     // into the record's lines
  std::string expected;  // the line as it must read; a field in a range shows as <1-80>
};

// The first of `lines` (a record of 13 lines at most, fewer when it is cut short) that
// no record of `counter` with hundredths `hundredths` can hold; none when all fit.
// A missing line is reported at the index one past the last line.
std::optional<UnfitLine> first_unfit_line(std::span<const Line> lines, int16_t counter,
                                          uint16_t hundredths);

// The same for a log block of four lines, with the hundredths of the pass's records if
// it left any.
std::optional<UnfitLine> first_unfit_log_line(std::span<const Line> lines, int16_t counter,
                                              std::optional<uint16_t> hundredths);
