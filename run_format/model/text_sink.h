#pragma once
// Where the run's record and log texts go. The texts are built by one piece of code for
// both programs: timeprobe writes them into a file stream, the viewer into memory to
// compare. Neither needs a size bound: the sink takes the pieces as they come.
#include <cstdint>
#include <string_view>

class TextSink {
 public:
  virtual void text(std::string_view piece) = 0;
  virtual void number(int32_t value) = 0;  // decimal, "-" before negatives
  virtual void line_end() = 0;             // CR LF

 protected:
  ~TextSink() = default;
};
