// The water demo run headless: the same input gives the same frames and the
// same water, the wake's foam shows in the picture, and the two-player pools
// give a water of their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace {

TestPaths::DemoRun RunWaterDemo(const std::string& args, const std::string& scratch) {
  return TestPaths::RunProgram(TestPaths::BinaryDir() / "tools/waterdemo/waterdemo", "--headless " + args, scratch);
}

// The last line: "water crc32 XXXXXXXX after N frames".
std::string WaterLine(const std::string& out) {
  const size_t at = out.rfind("water crc32 ");
  return at == std::string::npos ? std::string() : out.substr(at);
}

TEST(WaterDemo, TwoRunsPrintTheSameFramesAndWater) {
  const auto a = RunWaterDemo("--frames 41 --screenshot 40", "waterdemo-a");
  const auto b = RunWaterDemo("--frames 41", "waterdemo-b");
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(a.out.find("frame 40 crc32 "), std::string::npos);
  EXPECT_EQ(WaterLine(a.out).rfind("water crc32 ", 0), 0u) << a.out;
  EXPECT_EQ(a.err, "");
  // Foam whitens the water behind the point: near-white pixels low in the
  // picture, where the trail runs towards the camera.
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(a.Frame(40, &px, &w, &h));
  int white = 0;
  for (int y = h / 2; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &px[(size_t(y) * w + x) * 4];
      if (p[0] > 170 && p[1] > 180 && p[2] > 190) ++white;
    }
  EXPECT_GT(white, 500);
}

TEST(WaterDemo, TheTwoPlayerPoolsMakeAWaterOfTheirOwn) {
  const auto normal = RunWaterDemo("--frames 21", "waterdemo-normal");
  const auto low = RunWaterDemo("--frames 21 --low-res", "waterdemo-low");
  ASSERT_EQ(low.status, 0) << low.err;
  EXPECT_FALSE(WaterLine(low.out).empty());
  EXPECT_NE(WaterLine(low.out), WaterLine(normal.out));
}

}  // namespace
