#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gs/PngIo.h"
#include "support/TestPaths.h"

namespace {

// The demo boots the render context and runs the frame cycle through the
// host DMA, VIF1, VU1 program, GIF and GS; its headless picture is the
// cleared frame buffer in the draw environment's colour.
TEST(RcDemo, HeadlessPictureIsTheClearedBufferInTheClearColour) {
  const auto tool = TestPaths::BinaryDir() / "tools/rcdemo/rcdemo";
  ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
  const auto dir = TestPaths::ScratchDir("rcdemo");
  const std::string cmd = tool.string() + " --headless --frames 12 --screenshot 11 --screenshot-dir " + dir.string() +
                          " > " + (dir / "out.txt").string() + " 2> " + (dir / "err.txt").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(Host::Png::Read((dir / "frame-000011.png").string(), &px, &w, &h, nullptr));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 448);
  for (auto [x, y] : {std::pair{320, 224}, std::pair{10, 10}, std::pair{600, 400}}) {
    const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    EXPECT_EQ(p[0], 16) << x << "," << y;
    EXPECT_EQ(p[1] + p[2], 256) << x << "," << y;
  }
  // Nothing went wrong on the way (no device diagnostics).
  std::ifstream err(dir / "err.txt");
  std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "");
}

}  // namespace
