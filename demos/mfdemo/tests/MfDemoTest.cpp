#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/DemoRun.h"

namespace {

// The metafile demo's screen, written in the UI source format: a metafile
// stretched to a larger view (gradient, line, fixed triangle, a texture named
// by a view parameter, a square anchored to the bottom-right corner), a
// colour-cycling quad, and a selected-state square at about half alpha.
TEST(MetafileDemo, HeadlessPictureShowsTheMetafiles) {
  const TestPaths::DemoRun run = TestPaths::RunDemo("mfdemo", "--frames 30 --screenshot 29");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(run.Frame(29, &px, &w, &h));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 448);
  auto at = [&](int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 4]; };
  const std::vector<TestPaths::PixelProbe> probes = {
      {"background", 5, 5, 40, 40, 48},
      {"a view partly above the screen draws its visible part", 90, 10, 255, 128, 0},
      {"gradient, red top-left", 42, 42, 250, 3, 1},
      {"gradient stretched: green bottom-left", 42, 277, 3, 251, 1},
      {"gradient stretched: blue bottom-right", 437, 270, 10, 12, 251},
      {"fixed triangle", 100, 210, 0, 254, 253},
      {"texture by parameter, yellow cell", 165, 105, 240, 224, 32},
      {"texture by parameter, blue cell", 190, 105, 32, 64, 192},
      {"square anchored bottom-right", 410, 250, 253, 253, 1},
      {"gradient texture, first corner's alpha at the far corner", 314, 144, 240, 224, 32},
      {"gradient texture, blue cell", 288, 102, 32, 64, 192},
      {"selected-state square at alpha 70 of 128", 540, 320, 157, 18, 161},
      {"the deselected record is not drawn in the selected view", 540, 250, 40, 40, 48},
  };
  TestPaths::ExpectPixels(px, w, probes);
  EXPECT_GT(at(240, 50)[1], at(240, 46)[1] + 40) << "the line along y 50";
  EXPECT_GT(at(482, 42)[0], 60) << "the cycling quad's red corner has risen from black";
  EXPECT_EQ(run.err, "");
}

}  // namespace
