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

// The scene demo draws its harbour (water, buoys, ramps, crates on a jetty,
// boats, a depth-sorted translucent panel) through the cull tree, the order
// table and the main VU1 program while its camera circles. Frame 300, checked
// by eye once, is kept as the golden picture; rounding may move a few edge
// pixels, nothing more.
TEST(SceneDemo, HeadlessPictureMatchesTheGoldenFrame) {
  const TestPaths::DemoRun run = TestPaths::RunDemo("scenedemo", "--frames 301 --screenshot 300");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<uint8_t> px, gold;
  int w = 0, h = 0, gw = 0, gh = 0;
  ASSERT_TRUE(run.Frame(300, &px, &w, &h));
  ASSERT_TRUE(Host::Png::Read(
      (TestPaths::SourceDir() / "demos/scenedemo/tests/data/scenedemo-frame300.png").string(), &gold, &gw, &gh,
      nullptr));
  ASSERT_EQ(w, gw);
  ASSERT_EQ(h, gh);
  ASSERT_EQ(px.size(), gold.size());
  size_t off = 0;
  double sum = 0;
  for (size_t i = 0; i < px.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(int(px[i + c]) - int(gold[i + c]));
      sum += d;
      worst = std::max(worst, d);
    }
    if (worst > 24) ++off;
  }
  const size_t pixels = px.size() / 4;
  EXPECT_LT(off, pixels / 200) << "pixels far from the golden frame";
  EXPECT_LT(sum / double(pixels * 3), 1.0) << "mean difference";
  EXPECT_EQ(run.err, "");
}

// --export writes the scene image and its textures.
TEST(SceneDemo, ExportWritesTheSceneAndItsTextures) {
  const auto tool = TestPaths::BinaryDir() / "demos/scenedemo/scenedemo";
  const auto dir = TestPaths::ScratchDir("scenedemo-export");
  ASSERT_EQ(std::system((tool.string() + " --export " + dir.string()).c_str()), 0);
  for (const char* f : {"scene.ksi", "water.kti", "crate.kti", "paint.kti", "ramp.kti"})
    EXPECT_GT(std::filesystem::file_size(dir / f), 0u) << f;
}

}  // namespace
