// Bitmap fonts: measuring, fitting, chunking into font sprite packets,
// loading the texture, and the built-in debug font against its atlas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/tests/ImmediateTestKit.h"
#include "ktiwriter/KtiWriter.h"
#include "platform/host/png/Png.h"
#include "platform/kernel/FileIo.h"
#include "support/TestPaths.h"

using namespace KyrEngine;
using namespace ImmTest;
using KyrMath::SVector2;
using KyrMath::Vector2;

namespace {

TEST(ZFontMeasure, WidthsHeightsAndFitting) {
  TestMetrics m;
  ZFont font(&m);
  struct Case {
    const char* text;
    int length;
    float scale, gap;
    Vector2 size;
  } cases[] = {
      {"ab", -1, 1.0f, 1.0f, {19.0f, 20.0f}},
      {"a b", -1, 1.0f, 1.0f, {24.0f, 20.0f}},
      {"a\tb\n", -1, 1.0f, 1.0f, {29.0f, 20.0f}},  // every blank advances as a space
      {"ab", 1, 1.0f, 1.0f, {9.0f, 20.0f}},
      {"", -1, 1.0f, 1.0f, {0.0f, 20.0f}},
      {"ab", -1, 2.0f, 0.0f, {34.0f, 40.0f}},
      {"a b", -1, 0.5f, 2.0f, {2.5f + 4.0f + 2.0f + 4.5f + 2.0f, 10.0f}},
  };
  for (const Case& c : cases) {
    font.SetFontScale(c.scale);
    font.SetIntercharacterSpacing(c.gap);
    EXPECT_EQ(font.MeasureString(c.text, c.length), c.size) << c.text << " " << c.length;
  }

  font.SetFontScale(1.0f);
  font.SetIntercharacterSpacing(1.0f);
  struct Limit {
    const char* text;
    int length;
    float max;
    int taken;
    float width;
  } limits[] = {
      {"ab", -1, 0.0f, 0, 0.0f},   {"ab", -1, 9.0f, 1, 9.0f},  {"ab", -1, 18.9f, 1, 9.0f},
      {"ab", -1, 19.0f, 2, 19.0f}, {"ab", 1, 100.0f, 1, 9.0f}, {" a", -1, 5.0f, 1, 5.0f},
  };
  for (const Limit& l : limits) {
    int n = l.length;
    const Vector2 size = font.LimitString(l.text, &n, l.max);
    EXPECT_EQ(n, l.taken) << l.text << " " << l.max;
    EXPECT_EQ(size, Vector2(l.width, 20.0f)) << l.text << " " << l.max;
  }
  EXPECT_EQ(ZFont::CountNonBlank("a b\tc ", 6), 3);
  EXPECT_EQ(ZFont::CountNonBlank("a b\tc ", 2), 1);
}

class ZFontDraw : public Booted {
 protected:
  void SetUp() override {
    Booted::SetUp();
    heap.SetHeap(objects + 0x10000, 0x40000);
    objects += 0x60000;
    txMan = Make<TextureManager>(4, 0x300, &alloc, 0);
    font = Make<ZFont>(&metrics);
  }
  std::vector<unsigned> Packets() const {
    std::vector<unsigned> n;
    for (const Entry& e : Added(cOpZFTS)) n.push_back(reinterpret_cast<ZFTS*>(e.packet)->N());
    return n;
  }
  TestMetrics metrics;
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc{&heap};
  TextureManager* txMan = nullptr;
  ZFont* font = nullptr;
};

TEST_F(ZFontDraw, TextIsCutIntoChunksOfAtMost60SpritesAndBytes) {
  font->txMan = txMan;
  ASSERT_EQ(ZFTS::maxSprites, 60u);
  struct Case {
    const char* name;
    std::string text;
    std::vector<unsigned> packets;
    float advance;
  } cases[] = {
      {"61 visible", std::string(61, 'c'), {60, 1}, 61 * 11.0f},
      {"130 bytes, every other blank", [] {
         std::string s;
         for (int i = 0; i < 65; ++i) s += "c ";
         return s;
       }(), {30, 30, 5}, 65 * 16.0f},
      {"blanks only", "     ", {}, 25.0f},
      {"a blank chunk between two", std::string(60, 'c') + std::string(60, ' ') + "c", {60, 1}, 61 * 11.0f + 300.0f},
      {"empty", "", {}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mark();
    const Vector2 pen = font->AddString(Vector2(10.0f, 50.0f), RGBA8{1, 2, 3, 4}, c.text.c_str(), -1, rc, data);
    EXPECT_EQ(Packets(), c.packets);
    EXPECT_EQ(pen, Vector2(10.0f + c.advance, 50.0f));
  }
}

TEST_F(ZFontDraw, APacketHoldsTheGlyphRectanglesFromTheBaseline) {
  font->txMan = txMan;
  ZFTS* p = rc->AddZFTS(data, 2);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(font->WriteStringToPacket(Vector2(100.0f, 50.0f), RGBA8{9, 8, 7, 6}, "a b", 0, p), Vector2(100.0f, 50.0f));
  const Vector2 pen = font->WriteStringToPacket(Vector2(100.0f, 50.0f), RGBA8{9, 8, 7, 6}, "a b", 3, p);
  EXPECT_EQ(pen, Vector2(100.0f + 9.0f + 5.0f + 10.0f, 50.0f));
  EXPECT_EQ(p->V()[0], Vector2(100.0f, 34.0f));
  EXPECT_EQ(p->V()[1], Vector2(108.0f, 54.0f));
  EXPECT_EQ(p->V()[2], Vector2(114.0f, 34.0f));
  EXPECT_EQ(p->V()[3], Vector2(123.0f, 54.0f));
  EXPECT_EQ(p->UV()[0], SVector2(8, 8));
  EXPECT_EQ(p->UV()[3], SVector2(312, 344));
  EXPECT_EQ(p->color.R, 9u);
  EXPECT_EQ(p->color.A, 6u);
}

TEST_F(ZFontDraw, AMissingOrWrongTextureFileLeavesTheFontUnloadedAndSilent) {
  const auto dir = TestPaths::ScratchDir("zfont-load");
  Host::FileIo::SetDataRoot(dir.string());
  KtiTool::Image image;
  image.width = image.height = 16;
  image.texels.assign(256, KtiTool::Rgba{255, 255, 255, 255});
  for (const char* name : {"other", "test"}) {
    KtiTool::KtiWriter w;
    ASSERT_TRUE(w.AddTexture(name, cTexPSMCT32, image, {}, nullptr));
    ASSERT_TRUE(w.Write((dir / (std::string(name) + ".kti")).string(), nullptr, 0x00300000));
  }
  font->SetFontDir("host:missing/");
  EXPECT_FALSE(font->LoadTexture(txMan, &alloc));
  font->SetFontDir("host:");
  // A font whose file holds no texture of its name.
  struct OtherFile : TestMetrics {
    const char* KtiFileName() const override { return "other.kti"; }
  } other;
  ZFont* wrong = Make<ZFont>(&other);
  wrong->SetFontDir("host:");
  EXPECT_FALSE(wrong->LoadTexture(txMan, &alloc));
  EXPECT_FALSE(wrong->Loaded());
  EXPECT_EQ(wrong->txIndex, -1);
  const Vector2 pen = wrong->AddString(Vector2(0.0f, 20.0f), RGBA8{}, "ab", -1, rc, data);
  EXPECT_EQ(pen, Vector2(19.0f, 20.0f));
  EXPECT_TRUE(Added().empty());

  ASSERT_TRUE(font->LoadTexture(txMan, &alloc));
  EXPECT_TRUE(font->Loaded());
  EXPECT_EQ(font->txIndex, txMan->LookupTextureByName("test", nullptr));
  EXPECT_EQ(font->TW, 4u);
  EXPECT_EQ(font->TH, 4u);
  font->AddString(Vector2(0.0f, 20.0f), RGBA8{}, "ab", -1, rc, data);
  const std::vector<Entry> e = Added(cOpZFTS);
  ASSERT_EQ(e.size(), 1u);
  KyrGsTex0 expected;
  KyrGsTex1 tex1;
  txMan->WriteSimpleTextureContext(&expected, &tex1, font->txIndex);
  EXPECT_EQ(reinterpret_cast<ZFTS*>(e[0].packet)->tex01.TBP0, expected.TBP0);
}

// The debug font's table against its rules and against the atlas the disc's
// texture is made from.
TEST(DebugFont, MetricsMatchTheirRulesAndTheAtlas) {
  KyrCore::StackHeap heap;
  heap.SetHeap(Host::Mem::MainMemory() + 0x3000000, 0x1000);
  KyrCore::ZStackAllocator alloc(&heap);
  ZFontMetrics* m = NewDebugFontMetrics(&alloc);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->CellHeight(), 20u);
  EXPECT_EQ(m->NumChars(), 109u);
  EXPECT_EQ(m->FirstChar(), 33u);
  EXPECT_EQ(m->SpaceWidth(), 5u);
  EXPECT_EQ(m->Descent(), 4u);
  EXPECT_STREQ(m->TextureName(), "font");
  EXPECT_STREQ(m->KtiFileName(), "font.kti");
  EXPECT_EQ(m->GetMetrics(32), m->GetMetrics(141));
  EXPECT_EQ(m->GetMetrics(200), m->GetMetrics(141));
  EXPECT_EQ(m->GetMetrics(0), m->GetMetrics(141));
  EXPECT_NE(m->GetMetrics(140), m->GetMetrics(141));

  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(Host::Png::Read((TestPaths::SourceDir() / "assets/fonts/debugfont.png").string(), &rgba, &w, &h,
                              nullptr));
  for (unsigned c = 33; c <= 141; ++c) {
    SCOPED_TRACE(c);
    const FontMetricsRect* r = m->GetMetrics(c);
    EXPECT_GE(r->width, 1.0f);
    EXPECT_EQ(r->uv_bry - r->uv_tly, 336);
    EXPECT_EQ(r->uv_brx - r->uv_tlx, (static_cast<int>(r->width) + 1) * 16);
    EXPECT_EQ(r->uv_tlx % 16, 8);
    ASSERT_LE((r->uv_brx - 8) / 16, w);
    ASSERT_LE((r->uv_bry - 8) / 16, h);
    // Something of the glyph is drawn inside its cell.
    int covered = 0;
    for (int y = r->uv_tly / 16; y < (r->uv_bry - 8) / 16; ++y)
      for (int x = r->uv_tlx / 16; x < (r->uv_brx - 8) / 16; ++x) covered += rgba[(size_t(y) * w + x) * 4 + 3] > 0;
    EXPECT_GT(covered, 0);
  }
}

}  // namespace
