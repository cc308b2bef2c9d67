/*
 * Joins a number to its noun; only exactly 1 takes the singular.
 */
#include "run_format/model/count_text.h"

std::string count_text(uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}
