#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generated/FontMetrics_HYARL.h"
#include "generated/FontMetrics_HYARLB.h"
#include "generated/FontMetrics_HYARLBNO.h"
#include "generated/FontMetrics_HYCOMS.h"
#include "platform/host/png/Png.h"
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

TEST(GameFontMetrics, GlyphCellsAbutInRowsInsideTheirAtlas) {
  for (const GameFont& f : kFonts) {
    SCOPED_TRACE(f.name);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    std::string why;
    ASSERT_TRUE(Host::Png::Read((TestPaths::SourceDir() / "assets/fonts" / (std::string(f.name) + ".png")).string(),
                                &rgba, &w, &h, &why))
        << why;
    const FontMetricsRect* prev = nullptr;
    for (unsigned i = 0; i < f.numChars; ++i) {
      const FontMetricsRect& r = f.table[i];
      EXPECT_EQ(r.uv_brx - r.uv_tlx, static_cast<int>(r.width + 1) * 16) << i;
      EXPECT_EQ(r.uv_bry - r.uv_tly, static_cast<int>(f.cellHeight + 1) * 16) << i;
      EXPECT_GE(r.width, 3.0f) << i;
      EXPECT_LE(r.width, 24.0f) << i;
      EXPECT_LE(r.uv_brx, w * 16 + 8) << i;
      EXPECT_LE(r.uv_bry, h * 16 + 8) << i;
      if (!prev) {
        EXPECT_EQ(r.uv_tlx, 8);
        EXPECT_EQ(r.uv_tly, 8);
      } else if (r.uv_tly == prev->uv_tly) {
        EXPECT_EQ(r.uv_tlx, prev->uv_brx) << i;  // next in the row
      } else {
        EXPECT_EQ(r.uv_tlx, 8) << i;  // first of the next row
        EXPECT_EQ(r.uv_tly, prev->uv_bry) << i;
      }
      prev = &r;
    }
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
