#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace {

// The UI demo's test screen, instantiated from a view-definition table into a
// pool, drawn through the graphics port once its views have slid in: flat,
// gradient, textured and translucent boxes and a line where the table put
// them.
TEST(UiDemo, HeadlessPictureShowsTheViews) {
  const TestPaths::DemoRun run = TestPaths::RunDemo("uidemo", "--frames 30 --screenshot 29");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(run.Frame(29, &px, &w, &h));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 448);
  const std::vector<TestPaths::PixelProbe> probes = {
      {"background", 5, 5, 40, 40, 48},
      {"flat view", 140, 100, 230, 40, 40},
      {"gradient view arrived, red corner", 302, 42, 246, 2, 5},
      {"gradient view, green corner", 497, 42, 0, 248, 5},
      {"gradient view, white corner", 497, 157, 242, 248, 247},
      {"nothing left where the gradient slid from", 560, 100, 40, 40, 48},
      {"texture view, yellow cell", 45, 225, 240, 224, 32},
      {"texture view, blue cell", 100, 225, 32, 64, 192},
      {"flat view at half alpha after the translucency command", 400, 300, 40, 120, 54},
  };
  TestPaths::ExpectPixels(px, w, probes);
  // The line: lit along y 400, dark just above it.
  EXPECT_GT(px[(400 * static_cast<size_t>(w) + 300) * 4], 100);
  EXPECT_NEAR(px[(396 * static_cast<size_t>(w) + 300) * 4], 40, 6);
  EXPECT_EQ(run.err, "");
}

}  // namespace
