#pragma once
// Reading terminal bytes for colour: the SGR sequences (CSI ... m) that set a colour, as
// a terminal would take their parameters.
#include <string>
#include <string_view>
#include <vector>

// The parameters of an SGR sequence, split at ';' and ':' (an empty one counts as 0).
inline std::vector<int> sgr_parameters(std::string_view parameters) {
  std::vector<int> numbers{0};
  for (char c : parameters) {
    if (c == ';' || c == ':')
      numbers.push_back(0);
    else if (c >= '0' && c <= '9')
      numbers.back() = numbers.back() * 10 + (c - '0');
  }
  return numbers;
}

// Whether an SGR parameter sets a colour: the 8 normal and 8 bright foregrounds and
// backgrounds, and the indexed or direct colours that 38 and 48 start.
inline bool sets_colour(int parameter) {
  return (parameter >= 30 && parameter <= 38) || (parameter >= 40 && parameter <= 48) ||
         (parameter >= 90 && parameter <= 97) || (parameter >= 100 && parameter <= 107);
}

// Every SGR sequence in `bytes`, as its parameter text.
inline std::vector<std::string> sgr_sequences(std::string_view bytes) {
  std::vector<std::string> found;
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && bytes[end] >= 0x30 && bytes[end] <= 0x3F) ++end;
    if (end < bytes.size() && bytes[end] == 'm')
      found.emplace_back(bytes.substr(at + 2, end - at - 2));
  }
  return found;
}

// The first SGR sequence in `bytes` that sets a colour, as its parameter text; empty
// when there is none.
inline std::string first_colour_sgr(std::string_view bytes) {
  for (const std::string& parameters : sgr_sequences(bytes)) {
    for (int p : sgr_parameters(parameters))
      if (sets_colour(p)) return "ESC[" + parameters + "m";
  }
  return {};
}

// Whether an SGR sequence in `bytes` turns blink on.
inline bool turns_blink_on(std::string_view bytes) {
  for (const std::string& parameters : sgr_sequences(bytes)) {
    for (int p : sgr_parameters(parameters))
      if (p == 5) return true;
  }
  return false;
}
