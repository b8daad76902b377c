#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace {

// The primitive demo draws quads, triangles, lines and sprites through the
// primitive packets and the main VU1 program; its headless picture shows
// them where the demo put them.
TEST(PrimDemo, HeadlessPictureShowsThePrimitives) {
  const TestPaths::DemoRun run = TestPaths::RunDemo("primdemo", "--frames 8 --screenshot 7");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(run.Frame(7, &px, &w, &h));
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 448);
  const std::vector<TestPaths::PixelProbe> probes = {
      {"background", 5, 5, 24, 28, 44},
      {"flat quad", 85, 70, 230, 40, 40},
      {"Gouraud quad, red corner", 172, 22, 245, 2, 6},
      {"Gouraud quad, white corner", 297, 117, 241, 248, 248},
      {"textured quad, yellow cell", 336, 32, 240, 224, 32},
      {"textured quad, blue cell", 369, 32, 32, 64, 192},
      {"flat triangle", 85, 210, 40, 200, 60},
      {"textured triangle, blue cell", 372, 205, 32, 64, 192},
      {"shaded textured quad, dark side", 474, 82, 49, 46, 6},
      {"line fan, near its white end", 481, 236, 255, 250, 245},
      {"first sprite, yellow cell", 22, 264, 240, 224, 32},
      {"second sprite chunk, tinted", 23, 309, 240, 112, 16},
      {"last sprite, tinted", 603, 419, 120, 112, 32},
      {"between sprites", 38, 270, 24, 28, 44},
  };
  TestPaths::ExpectPixels(px, w, probes);
  EXPECT_EQ(run.err, "");
}

}  // namespace
