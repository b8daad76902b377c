#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/host/png/Png.h"
#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace {

// The animation demo: the skinned figure walking its circle with the wave
// blended in, and the fountain spraying. Frame 120, checked by eye once, is
// the golden picture; rounding may move a few edge pixels, nothing more.
TEST(AnimDemo, HeadlessPictureMatchesTheGoldenFrame) {
  const TestPaths::DemoRun run = TestPaths::RunDemo("animdemo", "--frames 121 --screenshot 120");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<uint8_t> px, gold;
  int w = 0, h = 0, gw = 0, gh = 0;
  ASSERT_TRUE(run.Frame(120, &px, &w, &h));
  ASSERT_TRUE(Host::Png::Read(
      (TestPaths::SourceDir() / "demos/animdemo/tests/data/animdemo-frame120.png").string(), &gold, &gw, &gh,
      nullptr));
  ASSERT_EQ(w, gw);
  ASSERT_EQ(h, gh);
  ASSERT_EQ(px.size(), gold.size());
  size_t off = 0, figure = 0, spray = 0;
  for (size_t i = 0; i < px.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(px[i + c]) - int(gold[i + c])));
    if (worst > 24) ++off;
    const size_t x = (i / 4) % size_t(w);
    // The figure's reddish shirt and skin on the left (the ground is green,
    // the sky blue); pale droplets, brighter in red than the sky, on the right.
    if (x < 320 && px[i] > px[i + 1] + 15 && px[i] > px[i + 2] + 15) ++figure;
    if (x > 320 && px[i] > 130) ++spray;
  }
  EXPECT_LT(off, px.size() / 4 / 200) << "pixels far from the golden frame";
  EXPECT_GT(figure, 500u);
  EXPECT_GT(spray, 100u);
  EXPECT_EQ(run.err, "");
}

}  // namespace
