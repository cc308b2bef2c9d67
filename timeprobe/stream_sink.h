#pragma once
// The run's texts written into a text stream. The stream buffers them, so a file still
// gets a whole record or log block in one write when it is closed.
#include "console/streams/text_stream.h"
#include "run_format/model/text_sink.h"

class StreamSink final : public TextSink {
 public:
  explicit StreamSink(TextStream& stream) : stream_(stream) {}
  void text(std::string_view piece) override { write_string(stream_, piece); }
  void number(int32_t value) override { write_int32(stream_, value); }
  void line_end() override { end_line(stream_); }

 private:
  TextStream& stream_;
};
