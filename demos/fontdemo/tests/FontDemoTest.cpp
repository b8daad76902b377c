/*
 * Runs fontdemo headless on the sample disc and judges its last frame by colour alone: the
 * brightest pixel in each font's band must have that font's colour, so a band left as bare
 * background fails.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/DemoRun.h"

namespace {

// The font demo's picture: a line in every game font entry at its scale.
TEST(FontDemo, HeadlessPictureShowsTextInEveryGameFont) {
  const TestPaths::DemoRun run =
      TestPaths::RunDemo("fontdemo", std::string("--frames 10 --screenshot 9 --disc ") + KYR_SAMPLE_DISC);
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(run.Frame(9, &px, &w, &h));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 448);
  // The brightest pixel of each font's band, and the background between bands.
  auto brightest = [&](int y0, int y1) {
    int best = 0;
    const uint8_t* bestPx = nullptr;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* c = &px[(static_cast<size_t>(y) * w + x) * 4];
        // The strict comparison keeps the first of equally bright pixels, and a wholly black band
        // leaves the pointer null.
        if (c[0] + c[1] + c[2] > best) best = c[0] + c[1] + c[2], bestPx = c;
      }
    return bestPx;
  };
  const struct {
    const char* what;
    int y0, y1;
    // Full intensity is 128 in the demo's text colours, so they come out about doubled here:
    // HYARLBNO is drawn with (128, 110, 20) and expected as (255, 220, 40).
    int r, g, b;
  } bands[] = {{"HYARL, white", 40, 130, 255, 255, 255},
               {"HYARLBNO, yellow", 135, 225, 255, 220, 40},
               {"HYARLB, cyan", 230, 320, 60, 220, 240},
               {"HYCOMS, orange", 325, 430, 255, 140, 30}};
  for (const auto& b : bands) {
    const uint8_t* c = brightest(b.y0, b.y1);
    ASSERT_NE(c, nullptr) << b.what;
    EXPECT_NEAR(c[0], b.r, 12) << b.what;
    EXPECT_NEAR(c[1], b.g, 12) << b.what;
    EXPECT_NEAR(c[2], b.b, 12) << b.what;
  }
  const uint8_t* bg = &px[(static_cast<size_t>(440) * w + 630) * 4];
  EXPECT_NEAR(bg[0], 16, 4);
  EXPECT_NEAR(bg[2], 64, 4);
  EXPECT_EQ(run.err, "");
}

}  // namespace
