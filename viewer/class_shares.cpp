/*
 * Walks the hundredths values once, adding each value's passes and even share to its class, then
 * turns the pass totals into percentages.
 */
#include "viewer/class_shares.h"

#include "viewer/report_charts.h"

namespace {

double percent(uint64_t part, uint64_t whole) {
  // A run without passes gives 0 instead of dividing by zero.
  return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0;
}

}  // namespace

std::array<ClassShare, class_count> class_shares(const PassTiming& timing) {
  std::array<ClassShare, class_count> shares{};
  for (int v = 0; v < hundredths_values; ++v) {
    ClassShare& share = shares[static_cast<std::size_t>(class_of_hundredths(v))];
    share.passes += timing.hundredths()[static_cast<std::size_t>(v)];
    // Each value adds 1, so twenty values make 20 percent.
    share.even_percent += percent(1, hundredths_values);
  }
  for (ClassShare& share : shares) share.percent = percent(share.passes, timing.passes());
  return shares;
}
