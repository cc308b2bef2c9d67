// The viewer fuzz target's seeds are small real runs: each is made here again by the
// real timeprobe in-process and must be, byte for byte, the seed in the tree, and the
// check must find it consistent and ended as the case says. After a change to what
// timeprobe writes, VIEWER_FUZZ_SEEDS_WRITE=1 writes the seeds anew instead.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "console/terminal/break_request.h"
#include "tests/support/run_folder_codec.h"
#include "tests/viewer/viewer_fixture.h"

namespace {

enum class Cut : uint8_t { None, BreakKey, ClockFileRemoved };

struct SeedCase {
  const char* name;
  int first;
  int last;
  Cut cut;
  std::size_t in_pause;  // where the run is cut
  RunEnd end;
  friend void PrintTo(const SeedCase& c, std::ostream* os) { *os << c.name; }
};

class FuzzSeedTest : public ViewerRunTest, public ::testing::WithParamInterface<SeedCase> {};

TEST_P(FuzzSeedTest, SeedIsTheRunTimeprobeMakes) {
  const SeedCase& c = GetParam();
  std::string clock_file;
  make_run(c.first, c.last, [&](std::size_t index) {
    if (index != c.in_pause) return;
    if (c.cut == Cut::BreakKey) request_break();
    if (c.cut != Cut::ClockFileRemoved) return;
    clock_file = file("tdatheap.da0");
    std::filesystem::remove("tdatheap.da0");
  });
  if (c.cut == Cut::ClockFileRemoved) write_file("tdatheap.da0", clock_file);
  const CheckResult r = check();
  EXPECT_TRUE(r.consistent()) << r.first_difference->text;
  EXPECT_EQ(r.end, c.end);
  const std::string seed = encode_run_folder(".");
  const std::filesystem::path path = std::filesystem::path(VIEWER_FUZZ_CORPUS) / c.name;
  if (std::getenv("VIEWER_FUZZ_SEEDS_WRITE") != nullptr) {
    std::ofstream(path, std::ios::binary) << seed;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, seed) << path << " is not the run timeprobe makes";
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, FuzzSeedTest,
    ::testing::Values(SeedCase{"complete_three_passes", -1, 1, Cut::None, 0, RunEnd::Complete},
                      SeedCase{"hundredths_one", -3, 0, Cut::None, 0, RunEnd::Complete},
                      SeedCase{"break_after_one", -1, 2, Cut::BreakKey, 1, RunEnd::BeforePass},
                      SeedCase{"clock_file_failed", -1, 2, Cut::ClockFileRemoved, 1,
                               RunEnd::InsidePass}),
    [](const auto& seed) { return std::string(seed.param.name); });

}  // namespace
