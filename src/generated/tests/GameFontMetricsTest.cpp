#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generated/FontMetrics_HYARL.h"
#include "generated/FontMetrics_HYARLB.h"
#include "generated/FontMetrics_HYARLBNO.h"
#include "generated/FontMetrics_HYCOMS.h"
#include "common/KyrEngine/FontMetrics_font.h"
#include "platform/host/png/Png.h"
#include "platform/gs/GsRaster.h"
#include "platform/gs/tests/GsTestUtil.h"
#include "support/TestPaths.h"

namespace {

using KyrEngine::FontMetricsRect;
using KyrEngine::ZFontMetrics;

struct GameFont {
  const char* name;
  const ZFontMetrics* metrics;
  const FontMetricsRect* table;
  unsigned cellHeight, numChars, last;
};

const KyrEngine::FontMetrics_HYARL kHYARL;
const KyrEngine::FontMetrics_HYARLBNO kHYARLBNO;
const KyrEngine::FontMetrics_HYARLB kHYARLB;
const KyrEngine::FontMetrics_HYCOMS kHYCOMS;

const GameFont kFonts[] = {
    {"HYARL", &kHYARL, KyrEngine::HYARLMetrics, 20, 95, 127},
    {"HYARLBNO", &kHYARLBNO, KyrEngine::HYARLBNOMetrics, 20, 95, 127},
    {"HYARLB", &kHYARLB, KyrEngine::HYARLBMetrics, 20, 95, 127},
    {"HYCOMS", &kHYCOMS, KyrEngine::HYCOMSMetrics, 23, 94, 126},
};

TEST(GameFontMetrics, ConstantsNameTheFontAndItsTexture) {
  for (const GameFont& f : kFonts) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.metrics->CellHeight(), f.cellHeight);
    EXPECT_EQ(f.metrics->NumChars(), f.numChars);
    EXPECT_EQ(f.metrics->FirstChar(), 33u);
    EXPECT_EQ(f.metrics->SpaceWidth(), 5u);
    EXPECT_EQ(f.metrics->Descent(), 5u);
    EXPECT_EQ(std::string(f.metrics->TextureName()), f.name);
    EXPECT_EQ(std::string(f.metrics->KtiFileName()), std::string(f.name) + ".kti");
  }
}

TEST(GameFontMetrics, EveryCodeOutsideTheTableAnswersAsItsLastCharacter) {
  for (const GameFont& f : kFonts) {
    SCOPED_TRACE(f.name);
    const FontMetricsRect* last = &f.table[f.last - 33];
    for (unsigned c : {0u, 1u, 32u, f.last + 1, 128u, 200u, 255u, 256u, 0xFFFFFFFFu})
      EXPECT_EQ(f.metrics->GetMetrics(c), last) << c;
    for (unsigned c = 33; c <= f.last; ++c) ASSERT_EQ(f.metrics->GetMetrics(c), &f.table[c - 33]) << c;
  }
  // 127 is a character of its own in HYARL, and the "~" in HYCOMS.
  EXPECT_EQ(kHYARL.GetMetrics(127), &KyrEngine::HYARLMetrics[127 - 33]);
  EXPECT_NE(kHYARL.GetMetrics(127), kHYARL.GetMetrics('~'));
  EXPECT_EQ(kHYCOMS.GetMetrics(127), kHYCOMS.GetMetrics('~'));
}

// Every atlas made by fontgen: the four game fonts and the debug font.
struct Atlas {
  const char* png;
  const FontMetricsRect* table;
  unsigned numChars, cellHeight;
};
const Atlas kAtlases[] = {
    {"HYARL", KyrEngine::HYARLMetrics, 95, 20},       {"HYARLBNO", KyrEngine::HYARLBNOMetrics, 95, 20},
    {"HYARLB", KyrEngine::HYARLBMetrics, 95, 20},     {"HYCOMS", KyrEngine::HYCOMSMetrics, 94, 23},
    {"debugfont", KyrEngine::fontMetrics, 109, 20},
};

std::vector<uint8_t> ReadAtlas(const Atlas& a, int* w, int* h) {
  std::vector<uint8_t> rgba;
  std::string why;
  EXPECT_TRUE(Host::Png::Read((TestPaths::SourceDir() / "assets/fonts" / (std::string(a.png) + ".png")).string(), &rgba,
                              w, h, &why))
      << why;
  return rgba;
}

// A glyph's rectangle runs from the centre of its cell's first texel to the
// centre of the texel after the cell; that texel, to the right and below, is
// an empty gutter before the next cell.
TEST(GameFontMetrics, GlyphCellsSitInRowsWithAnEmptyGutter) {
  for (const Atlas& f : kAtlases) {
    SCOPED_TRACE(f.png);
    int w = 0, h = 0;
    const std::vector<uint8_t> rgba = ReadAtlas(f, &w, &h);
    ASSERT_FALSE(rgba.empty());
    auto alpha = [&](int x, int y) { return rgba[(static_cast<size_t>(y) * w + x) * 4 + 3]; };
    const FontMetricsRect* prev = nullptr;
    for (unsigned i = 0; i < f.numChars; ++i) {
      const FontMetricsRect& r = f.table[i];
      EXPECT_EQ(r.uv_brx - r.uv_tlx, static_cast<int>(r.width + 1) * 16) << i;
      EXPECT_EQ(r.uv_bry - r.uv_tly, static_cast<int>(f.cellHeight + 1) * 16) << i;
      EXPECT_GE(r.width, 3.0f) << i;
      EXPECT_LE(r.width, 24.0f) << i;
      ASSERT_LE(r.uv_brx, w * 16 - 8) << i;  // the gutter lies inside the atlas
      ASSERT_LE(r.uv_bry, h * 16 - 8) << i;
      if (!prev) {
        EXPECT_EQ(r.uv_tlx, 8);
        EXPECT_EQ(r.uv_tly, 8);
      } else if (r.uv_tly == prev->uv_tly) {
        EXPECT_EQ(r.uv_tlx, prev->uv_brx + 16) << i;  // next in the row, after the gutter
      } else {
        EXPECT_EQ(r.uv_tlx, 8) << i;  // first of the next row, below the gutter
        EXPECT_EQ(r.uv_tly, prev->uv_bry + 16) << i;
      }
      const int gx = r.uv_brx / 16, gy = r.uv_bry / 16;
      for (int y = r.uv_tly / 16; y <= gy; ++y) EXPECT_EQ(alpha(gx, y), 0) << i << " right gutter at " << y;
      for (int x = r.uv_tlx / 16; x <= gx; ++x) EXPECT_EQ(alpha(x, gy), 0) << i << " bottom gutter at " << x;
      prev = &r;
    }
  }
}

// Drawn with bilinear filtering as the fonts are (a sprite over the glyph's
// rectangle), at the UI's scales and off the pixel grid, each glyph looks
// exactly as it does from an atlas that holds nothing but its cell: nothing
// of a neighbouring glyph shows beside it.
TEST(GameFontMetrics, AGlyphDrawnFromItsAtlasShowsNothingOutsideItsCell) {
  using namespace GsTest;
  constexpr uint32_t kFull = 2048, kAlone = 6144;  // texture blocks of the two atlases
  for (const Atlas& f : kAtlases) {
    SCOPED_TRACE(f.png);
    int w = 0, h = 0;
    const std::vector<uint8_t> rgba = ReadAtlas(f, &w, &h);
    ASSERT_FALSE(rgba.empty());
    int tw = 0, th = 0;
    while ((1 << tw) < w) ++tw;
    while ((1 << th) < h) ++th;
    const uint32_t tbw = static_cast<uint32_t>(w) / 64;
    Gs gs;
    SetupGs(gs, PSMCT32, 2);  // 128 wide: the glyph from the full atlas on the left, alone on the right
    gs.WriteRegister(R::SCISSOR_1, 0 | (uint64_t{127} << 16) | (uint64_t{0} << 32) | (uint64_t{63} << 48));
    Upload(gs, kFull, tbw, PSMCT32, 0, 0, w, h, rgba.data(), rgba.size());
    // Empty texels as fontgen leaves them: white, alpha 0.
    std::vector<uint8_t> empty(rgba.size());
    for (size_t k = 0; k < empty.size(); k += 4) empty[k] = empty[k + 1] = empty[k + 2] = 255, empty[k + 3] = 0;
    Upload(gs, kAlone, tbw, PSMCT32, 0, 0, w, h, empty.data(), empty.size());
    gs.WriteRegister(R::TEX1_1, (1u << 5) | (1u << 6));  // bilinear both ways
    int differing = 0;
    for (unsigned i = 0; i < f.numChars; ++i) {
      const FontMetricsRect& r = f.table[i];
      // The cell: width + 1 texels by cell height + 1.
      const int cx = r.uv_tlx / 16, cy = r.uv_tly / 16, cw = static_cast<int>(r.width) + 1,
                ch = static_cast<int>(f.cellHeight) + 1;
      std::vector<uint8_t> cell;
      for (int y = cy; y < cy + ch; ++y)
        cell.insert(cell.end(), &rgba[(static_cast<size_t>(y) * w + cx) * 4], &rgba[(static_cast<size_t>(y) * w + cx + cw) * 4]);
      Upload(gs, kAlone, tbw, PSMCT32, cx, cy, cw, ch, cell.data(), cell.size());
      for (double scale : {1.0, 0.7, 2.0}) {
        gs.WriteRegister(R::PRIM, PrimV(kSprite));
        gs.WriteRegister(R::RGBAQ, RgbaV(0, 0, 0, 0));
        Sprite(gs, 0, 0, 128, 64);
        const double x0 = 2.25, y0 = 1.5, x1 = x0 + r.width * scale, y1 = y0 + f.cellHeight * scale;
        gs.WriteRegister(R::PRIM, PrimV(kSprite, false, true, false, false, true));
        for (int side = 0; side < 2; ++side) {
          gs.WriteRegister(R::TEX0_1, Tex0V(side ? kAlone : kFull, tbw, PSMCT32, tw, th, true, 1));
          gs.WriteRegister(R::UV, static_cast<uint32_t>(r.uv_tlx) | (uint64_t{static_cast<uint32_t>(r.uv_tly)} << 16));
          gs.WriteRegister(R::XYZ2, XyzV(x0 + 64 * side, y0));
          gs.WriteRegister(R::UV, static_cast<uint32_t>(r.uv_brx) | (uint64_t{static_cast<uint32_t>(r.uv_bry)} << 16));
          gs.WriteRegister(R::XYZ2, XyzV(x1 + 64 * side, y1));
        }
        int off = 0;
        for (int y = 0; y < 64; ++y)
          for (int x = 0; x < 64; ++x) off += Px(gs, x, y, PSMCT32, 2) != Px(gs, x + 64, y, PSMCT32, 2);
        if (off && differing++ < 5) ADD_FAILURE() << "code " << 33 + i << " at scale " << scale << ": " << off << " pixels";
      }
      Upload(gs, kAlone, tbw, PSMCT32, cx, cy, cw, ch, empty.data(), cell.size());
    }
    EXPECT_EQ(differing, 0);
  }
}

TEST(GameFontMetrics, FactoriesMakeAMetricsObjectOrNullWithoutRoom) {
  struct Heap : KyrCore::ZAllocator {
    alignas(16) unsigned char block[64];
    bool room = true;
    void* zmalloc(unsigned int size) override { return zmallocAligned(size, 4); }
    void* zmallocAligned(unsigned int size, unsigned int) override { return room && size <= sizeof block ? block : nullptr; }
    void zfree(void*) override {}
    void* zrealloc(void*, unsigned int) override { return nullptr; }
  } heap;
  KyrEngine::ZFontMetrics* (*const factories[])(KyrCore::ZAllocator*) = {
      KyrEngine::GetMetrics_HYARL, KyrEngine::GetMetrics_HYARLBNO, KyrEngine::GetMetrics_HYARLB,
      KyrEngine::GetMetrics_HYCOMS};
  for (size_t i = 0; i < 4; ++i) {
    heap.room = true;
    ZFontMetrics* m = factories[i](&heap);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::string(m->TextureName()), kFonts[i].name);
    heap.room = false;
    EXPECT_EQ(factories[i](&heap), nullptr);
  }
}

}  // namespace
