#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/DemoRun.h"

namespace {

// The demo's screen: a panel, a hull turning in a model view in front of
// it, and a disabled buoy view that stands still.
TEST(ModelViewDemo, HeadlessPicturesShowATurningModel) {
  const TestPaths::DemoRun run = TestPaths::RunDemo("modelviewdemo", "--frames 31 --screenshot 20,30");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<uint8_t> px[2];
  for (int k = 0; k < 2; ++k) {
    int w = 0, h = 0;
    ASSERT_TRUE(run.Frame(k ? 30 : 20, &px[k], &w, &h));
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 448);
  }
  auto at = [&](int k, int x, int y) { return &px[k][(static_cast<size_t>(y) * 640 + x) * 4]; };
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(at(k, 5, 5)[0], 40, 6) << "background";
    EXPECT_NEAR(at(k, 145, 75)[2], 110, 6) << "panel corner";
    EXPECT_NEAR(at(k, 145, 75)[0], 30, 6) << "panel corner";
    // The hull covers the middle of its view: yellow, not the panel's blue.
    const uint8_t* c = at(k, 320, 250);
    EXPECT_GT(c[0], c[2] + 20) << "hull, frame " << k;
    // The buoy: red.
    const uint8_t* b = at(k, 560, 350);
    EXPECT_GT(b[0], 2 * b[1]) << "buoy, frame " << k;
  }
  // The hull turned between the two frames; the disabled buoy did not.
  size_t hullDiff = 0, buoyDiff = 0;
  for (int y = 90; y < 350; ++y)
    for (int x = 160; x < 480; ++x) hullDiff += at(0, x, y)[0] != at(1, x, y)[0];
  for (int y = 290; y < 410; ++y)
    for (int x = 510; x < 610; ++x) buoyDiff += at(0, x, y)[0] != at(1, x, y)[0];
  EXPECT_GT(hullDiff, 2000u);
  EXPECT_EQ(buoyDiff, 0u);
  EXPECT_EQ(run.err, "");
}

// In frames 20 and 30 the hull's deck (pale grey, turned from the light: dark
// grey here) faces away and lies behind the sides. It must not show through
// along the silhouette (it did, as a row of saw teeth, while the model's depth
// was resolved ten times more coarsely than its picture).
TEST(ModelViewDemo, TheHiddenDeckDoesNotShowThroughTheSilhouette) {
  const TestPaths::DemoRun run = TestPaths::RunDemo("modelviewdemo", "--frames 31 --screenshot 20,30");
  ASSERT_EQ(run.status, 0) << run.err;
  for (int frame : {20, 30}) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(run.Frame(frame, &px, &w, &h));
    ASSERT_EQ(w, 640);
    int deck = 0;
    for (int y = 90; y < 330; ++y)
      for (int x = 160; x < 480; ++x) {
        const uint8_t* c = &px[(static_cast<size_t>(y) * 640 + x) * 4];
        if (c[0] >= 25 && c[0] <= 50 && std::abs(c[0] - c[1]) <= 3 && std::abs(c[1] - c[2]) <= 4) ++deck;
      }
    EXPECT_LT(deck, 40) << "deck pixels in frame " << frame;  // a few where the faces meet
  }
}

}  // namespace
