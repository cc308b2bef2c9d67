#pragma once
// What the streams of one console share: the error latch, the chain of open file streams
// and the two console streams. Each console owns one; a stream bound in it keeps a
// pointer to it, so the stream calls need nothing else, and two sets never see each
// other's latch or files.
#include <cstdint>

#include "console/streams/io_error.h"
#include "console/streams/text_stream.h"

struct StreamSet {
  StreamSet() = default;
  StreamSet(const StreamSet&) = delete;
  StreamSet& operator=(const StreamSet&) = delete;
  // Every stream bound in the set is left without one, so that nothing latches into a
  // set that is gone; a file still open stays open, for its own close or destructor.
  ~StreamSet();

  // The latched code; 0 while nothing failed.
  uint16_t io_error() const { return latch.code; }

  IoErrorLatch latch;
  TextStream* open_streams = nullptr;   // file streams, linked by next_open
  TextStream* bound_streams = nullptr;  // file streams bound in it, linked by next_bound
  TextStream standard_input;
  TextStream standard_output;
};
