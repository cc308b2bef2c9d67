#pragma once
// The captions of the input log "Inputval.lst", one line per entered number in the order
// the dialogue asks for them, each followed by the number as stored (first and last
// counter value signed 16-bit, the shift factors 0-255) and CR LF. The dialogue writes
// the log with them and the viewer reads a run's parameters back by them.
#include <array>
#include <string_view>

inline constexpr std::array<std::string_view, 4> input_log_captions = {
    "Current Drawings From (0) ?: ",
    "Current Drawings To (65535) ?: ",
    "Current Left Shift Factor Number (127) [-] ?: ",
    "Current Right Shift Factor Number (127) [+] ?: ",
};
