#pragma once
// What the streams of one console run share: the error latch, the chain of open file
// streams and the two console streams. Each console run owns one and hands it to the
// stream calls for its lifetime, so every run starts with its own latch and streams and
// none is assignable from outside.
#include <cstddef>
#include <cstdint>

#include "console/streams/text_stream.h"

// Longest operation name plus brackets, with room for the longest file name.
inline constexpr std::size_t io_error_location_max = 24 + stream_name_max;
// The system's reason for the failure as its report's line shows it, "NAME: TEXT" CR LF;
// the C library's longest text is 49 characters, and a longer one is cut.
inline constexpr std::size_t io_error_reason_max = stream_name_max + 2 + 64 + 2;

struct IoErrorLatch {
  uint16_t code = 0;
  bool cut_back = false;
  std::size_t location_length = 0;
  char location[io_error_location_max + 1] = {};
  std::size_t reason_length = 0;  // 0: the failure has no system reason
  char reason[io_error_reason_max] = {};
};

struct StreamSet {
  IoErrorLatch latch;
  TextStream* open_streams = nullptr;  // file streams, linked by next_open
  TextStream standard_input;
  TextStream standard_output;
};

// The set the stream calls act on from now on (null: none, while no console run lives);
// returns the one it replaces.
StreamSet* use_stream_set(StreamSet* set);
// The set in use; null while none is.
StreamSet* current_stream_set();
