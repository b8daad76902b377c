#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace {

// The demo boots the render context and runs the frame cycle through the
// host DMA, VIF1, VU1 program, GIF and GS; its headless picture is the
// cleared frame buffer in the draw environment's colour.
TEST(RcDemo, HeadlessPictureIsTheClearedBufferInTheClearColour) {
  const TestPaths::DemoRun run = TestPaths::RunDemo("rcdemo", "--frames 12 --screenshot 11");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(run.Frame(11, &px, &w, &h));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 448);
  for (auto [x, y] : {std::pair{320, 224}, std::pair{10, 10}, std::pair{600, 400}}) {
    const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    EXPECT_EQ(p[0], 16) << x << "," << y;
    EXPECT_EQ(p[1] + p[2], 256) << x << "," << y;
  }
  // Nothing went wrong on the way (no device diagnostics).
  EXPECT_EQ(run.err, "");
}

}  // namespace
