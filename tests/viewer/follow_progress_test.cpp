// The follower's progress line against timeprobe's: timeprobe in-process on an 80x26
// memory terminal, its clock a real one's readings (the time of day and the seconds of
// one moment per pass), and after every pass the line the follower makes from the files
// a few seconds later, across midnight too, or with a clock a second behind, is the one
// timeprobe shows on row 26.
#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/support/utc_time_zone.h"
#include "tests/support/vterm_screen.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/run_follower.h"

namespace {

// One moment per pass, every reading of the pass taken from it.
class MomentTimeOfDay : public TimeOfDaySource {
 public:
  std::time_t moment = 0;
  ClockSample read() override {
    std::tm local{};
    localtime_r(&moment, &local);
    return {static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
            static_cast<uint16_t>(local.tm_sec), 37};
  }
  std::time_t seconds() override { return moment; }
};

class FollowProgressTest : public ViewerRunTest {
 protected:
  void SetUp() override {
    ViewerRunTest::SetUp();
    tested_run.time_of_day = &moments;
  }

  UtcTimeZone utc_;
  MomentTimeOfDay moments;
};

TEST_F(FollowProgressTest, TheFollowersLineIsTimeprobesForEveryPass) {
  constexpr std::time_t first_pass = 1'798'156'760;  // 2026-12-24 23:59:20 UTC
  constexpr std::time_t pass_gap = 18;
  // The follower reads the files after the pass, or at once with a clock that trails
  // timeprobe's and names the second before the reading.
  constexpr std::time_t looks[] = {5, -1};
  moments.moment = first_pass;
  terminal.resize({80, 26});
  RunFollower follower(".");
  ScreenModel screen;
  std::vector<std::string> shown;
  clock.on_pause = [&](std::size_t index) {
    if (index == 0) return;  // the exploration line's pause: no pass yet
    VtermScreen tall(26, 80);
    tall.feed(terminal.output());
    std::optional<ClockSample> last;
    follower.look();
    follower.draw(screen, [&](uint32_t, const RebuiltPass& pass) { last = pass.clock; });
    ASSERT_TRUE(last.has_value()) << "pass " << index;
    EXPECT_EQ(follower.drawn(), index);
    for (const std::time_t look : looks) {
      const std::string line(
          progress_after(follower.drawn(), follower.result().planned, *last, moments.moment + look)
              .view());
      EXPECT_EQ(line, tall.row_text(26)) << "pass " << index << ", looked at " << look;
    }
    shown.push_back(tall.row_text(26));
    moments.moment += pass_gap;
  };
  ASSERT_EQ(run(dialogue_keys(1, 4, 0, 0)).status, 0);
  // The third pass is read before midnight and looked at after it.
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "pass 1 of 4  next pass 23:59:38  end 2026-12-25 00:00:33",
                       "pass 2 of 4  next pass 23:59:56  end 2026-12-25 00:00:33",
                       "pass 3 of 4  next pass 00:00:14  end 2026-12-25 00:00:32",
                       "pass 4 of 4  all passes done  end 2026-12-25 00:00:32",
                   }));
}

}  // namespace
