#pragma once
// What the console streams run on. The streams know nothing of the console itself: the
// console hands them this interface when it starts, and standard_output and
// standard_input go through it and nothing else.
#include <cstddef>
#include <span>
#include <string_view>

class ConsoleDevice {
 public:
  // Draws bytes at once into the console's screen model, its frame buffer; nothing
  // reaches the terminal before show().
  virtual void draw(std::string_view bytes) = 0;
  // What end_write asks for: everything drawn becomes visible. A pending break is carried
  // out here, which ends the program.
  virtual void show() = 0;
  // One edited line plus CR LF at the start of `out`; returns its length, 0 only at the
  // end of input. A break may end the program inside.
  virtual std::size_t read_line(std::span<char> out) = 0;

 protected:
  ~ConsoleDevice() = default;
};
