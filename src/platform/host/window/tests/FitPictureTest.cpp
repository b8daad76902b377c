// Where the window puts the picture: the display's aspect, letter- or
// pillar-boxed, and integer scaling of the picture's 448 lines.
#include <gtest/gtest.h>

#include "platform/host/window/Window.h"

using namespace Host;

namespace {

TEST(FitPicture, AspectAndScaling) {
  using Video::Rect;
  struct Case {
    int w, h;
    bool wide, integer;
    Rect want;
  } cases[] = {
      {640, 480, false, false, {0, 0, 640, 480}},
      {854, 480, false, false, {107, 0, 640, 480}},     // pillar-boxed
      {800, 800, false, false, {0, 100, 800, 600}},     // letter-boxed
      {1920, 1080, true, false, {0, 0, 1920, 1080}},
      {1280, 960, false, true, {42, 32, 1195, 896}},    // two times 448 lines
      {1920, 1080, true, true, {163, 92, 1593, 896}},
      {597, 448, false, true, {0, 0, 597, 448}},        // --scale 1
      {500, 400, false, true, {0, 12, 500, 375}},       // too small: fitted
  };
  for (const Case& c : cases) {
    Rect r = Video::FitPicture(c.w, c.h, c.wide, c.integer);
    EXPECT_EQ(r, c.want) << c.w << "x" << c.h << " -> " << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

}  // namespace
