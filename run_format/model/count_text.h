#pragma once
// A count with its noun, for every message of timeprobe and timeprobe-view that gives
// one: "1 pass", "2 passes", "0 passes". English has no rule that makes the plural
// from the singular ("pass", "passes"; "entry", "entries"), so the caller names both.
#include <cstdint>
#include <string>
#include <string_view>

std::string count_text(uint64_t count, std::string_view one, std::string_view many);
