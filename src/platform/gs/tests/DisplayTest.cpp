#include <gtest/gtest.h>

#include "GsTestUtil.h"

using namespace GsTest;

namespace {

uint64_t DispFb(uint32_t fbp, uint32_t fbw, uint32_t psm, uint32_t dbx = 0, uint32_t dby = 0) {
  return fbp | (fbw << 9) | (psm << 15) | (uint64_t{dbx} << 32) | (uint64_t{dby} << 43);
}
uint64_t Display(uint32_t dx, uint32_t dy, uint32_t magh, uint32_t magv, uint32_t dw, uint32_t dh) {
  return dx | (dy << 12) | (magh << 23) | (magv << 27) | (uint64_t{dw} << 32) | (uint64_t{dh} << 44);
}
const uint8_t* At(const std::vector<uint8_t>& pic, int x, int y) { return &pic[(y * 640 + x) * 4]; }

// Frame buffer at page p, 640 wide, PSMCT32, pixel (x, y) = (x, y, p, a).
void Pattern(Gs& gs, uint32_t page, uint32_t psm = PSMCT32) {
  for (uint32_t y = 0; y < 448; ++y)
    for (uint32_t x = 0; x < 640; ++x)
      gs.Memory().WritePixel(psm, page * 32, 10, x, y, (x & 0xFF) | ((y & 0xFF) << 8) | (page << 16) | 0x80000000u);
}

TEST(GsDisplay, OneCircuitShowsTheBufferOneToOne) {
  Gs gs;
  Pattern(gs, 0);
  gs.WritePriv(R::PMODE, 1 | (1 << 2) | (1 << 5) | (0xFF << 8));
  gs.WritePriv(R::SMODE2, 1);
  gs.WritePriv(R::DISPFB1, DispFb(0, 10, PSMCT32));
  gs.WritePriv(R::DISPLAY1, Display(636, 50, 3, 0, 2559, 447));
  gs.WritePriv(R::BGCOLOR, 0x0000FF);
  const auto pic = gs.Picture();
  for (int y : {0, 1, 200, 447})
    for (int x : {0, 3, 300, 639}) {
      EXPECT_EQ(At(pic, x, y)[0], x & 0xFF);
      EXPECT_EQ(At(pic, x, y)[1], y & 0xFF);
      EXPECT_EQ(At(pic, x, y)[3], 255);
    }
}

TEST(GsDisplay, TwoCircuitsMergeHalfAndHalfOverTheBackground) {
  Gs gs;
  Pattern(gs, 0, PSMCT24);
  // The engine's set-up: circuit 2 one line lower and one pixel right.
  gs.WritePriv(R::PMODE, 3 | (1 << 2) | (1 << 5) | (1 << 6) | (0x80 << 8));
  gs.WritePriv(R::SMODE2, 1);
  gs.WritePriv(R::DISPFB2, DispFb(0, 10, PSMCT24, 0, 1));
  gs.WritePriv(R::DISPLAY2, Display(640, 50, 3, 0, 2559, 446));
  gs.WritePriv(R::DISPFB1, DispFb(0, 10, PSMCT24));
  gs.WritePriv(R::DISPLAY1, Display(636, 50, 3, 0, 2559, 447));
  gs.WritePriv(R::BGCOLOR, 0);
  const auto pic = gs.Picture();
  // Picture (x, y) mixes buffer (x, y) with buffer (x - 1, y + 1).
  EXPECT_NEAR(At(pic, 10, 20)[0], (10 + 9) / 2.0, 1);
  EXPECT_NEAR(At(pic, 10, 20)[1], (20 + 21) / 2.0, 1);
  // Column 0 and the last line have only circuit 1, mixed with black.
  EXPECT_NEAR(At(pic, 0, 20)[1], 20 / 2.0, 1);
  EXPECT_NEAR(At(pic, 10, 447)[0], 10 / 2.0, 1);
}

TEST(GsDisplay, MagnificationLineDoublingAndOffMeansBackground) {
  Gs gs;
  Pattern(gs, 0);
  gs.WritePriv(R::PMODE, 1 | (1 << 5) | (0xFF << 8));
  gs.WritePriv(R::SMODE2, 0);  // non-interlaced: 224 lines shown twice
  gs.WritePriv(R::DISPFB1, DispFb(0, 10, PSMCT32, 4, 0));
  gs.WritePriv(R::DISPLAY1, Display(636, 25, 7, 0, 2559, 223));  // 8 VCK a pixel: 320 wide
  const auto pic = gs.Picture();
  EXPECT_EQ(At(pic, 0, 0)[0], 4);
  EXPECT_EQ(At(pic, 1, 0)[0], 4);
  EXPECT_EQ(At(pic, 2, 0)[0], 5);
  EXPECT_EQ(At(pic, 2, 7)[1], 3);
  EXPECT_EQ(At(pic, 2, 6)[1], 3);
  gs.WritePriv(R::PMODE, 0);
  gs.WritePriv(R::BGCOLOR, 0x203040);
  const auto off = gs.Picture();
  EXPECT_EQ(At(off, 100, 100)[0], 0x40);
  EXPECT_EQ(At(off, 100, 100)[2], 0x20);
}

}  // namespace
