#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/png/Png.h"
#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace {

// The whole script headless: the rider's state changes in the log, and the
// pictures of the run, each checked by eye once and kept as golden frames:
// riding away from the camera, leaning into the turn, the trick in the air,
// thrown off beside the coasting craft, back on and riding. Rounding may
// move a few edge pixels, nothing more; a rider missing or out of place
// moves thousands.
TEST(RiderDemo, RidesTricksFallsAndClimbsBackOnAsTheGoldenFrames) {
  const TestPaths::DemoRun run =
      TestPaths::RunDemo("riderdemo", "--log --screenshot 100,200,430,510,700", "riderdemo-script");
  ASSERT_EQ(run.status, 0) << run.err;

  // The state changes in order: a trick on the chord, the fall when the
  // craft lands inside it, the climb back, and riding to the end.
  const std::vector<std::string> expected = {
      "rider cRidingState -> cTransitionRidingToTrick", "-> cTrickState",         "-> cTransitionTrickToFalling",
      "-> cFallingState",                               "cTransitionFallingToRiding -> cRidingState"};
  size_t at = 0;
  for (const std::string& e : expected) {
    at = run.out.find(e, at);
    ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << e << "\n" << run.out;
  }
  EXPECT_EQ(run.out.find("-> cTransitionRidingToFalling"), std::string::npos) << "thrown off while riding";
  EXPECT_NE(run.out.find("placement crc32"), std::string::npos);

  for (int frame : {100, 200, 430, 510, 700}) {
    SCOPED_TRACE(frame);
    std::vector<uint8_t> px, gold;
    int w = 0, h = 0, gw = 0, gh = 0;
    ASSERT_TRUE(run.Frame(frame, &px, &w, &h));
    const std::string golden = "demos/riderdemo/tests/data/riderdemo-frame" + std::to_string(frame) + ".png";
    ASSERT_TRUE(Host::Png::Read((TestPaths::SourceDir() / golden).string(), &gold, &gw, &gh, nullptr)) << golden;
    ASSERT_EQ(w, gw);
    ASSERT_EQ(h, gh);
    size_t off = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
      int worst = 0;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(px[i + c]) - int(gold[i + c])));
      if (worst > 24) ++off;
    }
    EXPECT_LT(off, px.size() / 4 / 200) << "pixels far from " << golden;
  }
}

// The same input gives the same frames and the same placements.
TEST(RiderDemo, TwoRunsGiveTheSameChecksums) {
  const TestPaths::DemoRun a = TestPaths::RunDemo("riderdemo", "--frames 240", "riderdemo-a");
  const TestPaths::DemoRun b = TestPaths::RunDemo("riderdemo", "--frames 240", "riderdemo-b");
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_NE(a.out.find("placement crc32"), std::string::npos);
  EXPECT_EQ(a.out, b.out);
}

}  // namespace
