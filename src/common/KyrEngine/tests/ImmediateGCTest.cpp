// The immediate-mode context: collecting, clipping and batching primitives
// into Z3DG packets, the matrix modes, text placement and the formatting
// helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/tests/ImmediateTestKit.h"

using namespace KyrEngine;
using namespace ImmTest;
using KyrMath::Matrix44;
using KyrMath::Vector2;
using KyrMath::Vector3;

namespace {

const Vector3 kIn[5] = {{0.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.0f}, {-0.5f, 0.25f, 0.5f}, {0.25f, -0.75f, 0.0f},
                        {0.9f, 0.9f, -0.9f}};
const Vector3 kOut(2.0f, 0.0f, 0.0f);

// The camera of these tests: the clip volume is the cube from -1 to 1 (w 1)
// and the screen matrix maps x, y to 2048 + 100 x, 2048 + 100 y.
Matrix44 Screen() {
  Matrix44 m;
  m.m[0][0] = m.m[1][1] = 100.0f;
  m.m[3][0] = m.m[3][1] = 2048.0f;
  return m;
}

class ImmediateGCTest : public Booted {
 protected:
  void SetUp() override {
    Booted::SetUp();
    gc = Make<ZGC>(rc, nullptr);
  }
  void Frame() { gc->SetupForFrame(Screen(), Matrix44(), data); }
  struct Batch {
    uint32_t prim, aa1, abe;
    std::vector<Vector3> v;
    std::vector<RGBA8> c;
  };
  std::vector<Batch> Batches() const {
    std::vector<Batch> out;
    for (const Entry& e : Added(cOpZ3DG)) {
      auto* z = reinterpret_cast<Z3DG*>(e.packet);
      Batch b{uint32_t(z->gifTag.PRIM), uint32_t(z->gifTag.AA1), uint32_t(z->gifTag.ABE), {}, {}};
      EXPECT_EQ(e.qwc, z->QuadSize());
      for (unsigned i = 0; i < z->N(); ++i) {
        b.v.push_back(z->V()[i]);
        b.c.push_back(z->C()[i]);
      }
      out.push_back(b);
    }
    return out;
  }
  ZGC* gc = nullptr;
};

// ---------------------------------------------------------------------------
// Collecting and clipping.

struct Collect {
  const char* name;
  ImmediateGC::PrimMode mode;
  std::vector<Vector3> verts;
  std::vector<unsigned> batches;  // vertices per packet
};

std::vector<Vector3> Ins(int n) {
  std::vector<Vector3> v;
  for (int i = 0; i < n; ++i) v.push_back(kIn[i % 5]);
  return v;
}

TEST_F(ImmediateGCTest, PrimitivesAreCollectedClippedWholeAndBatched) {
  const Collect cases[] = {
      {"three line vertices draw one line", ImmediateGC::cLINES, {kIn[0], kIn[1], kIn[2]}, {2}},
      {"a line with its second vertex outside leaves nothing", ImmediateGC::cLINES, {kIn[0], kOut}, {}},
      {"a line left open after a rejected vertex keeps the line before it", ImmediateGC::cLINES,
       {kIn[0], kIn[1], kOut}, {2}},
      {"a rejected line between two drawn ones", ImmediateGC::cLINES,
       {kIn[0], kIn[1], kOut, kIn[2], kIn[3], kIn[4]}, {4}},
      {"61 lines in two packets", ImmediateGC::cLINES, Ins(122), {120, 2}},
      {"a triangle with a vertex outside is dropped whole", ImmediateGC::cTRIANGLES,
       {kIn[0], kIn[1], kIn[2], kIn[3], kOut, kIn[4]}, {3}},
      {"an incomplete triangle is dropped", ImmediateGC::cTRIANGLES, Ins(5), {3}},
      {"41 triangles in two packets", ImmediateGC::cTRIANGLES, Ins(123), {120, 3}},
      {"a strip is broken round an outside vertex", ImmediateGC::cLINE_STRIP,
       {kIn[0], kIn[1], kOut, kIn[2], kIn[3]}, {2, 2}},
      {"a strip ending outside", ImmediateGC::cLINE_STRIP, {kIn[0], kIn[1], kIn[2], kOut}, {3}},
      {"121 strip vertices draw 120 segments in two packets", ImmediateGC::cLINE_STRIP, Ins(121), {120, 2}},
      {"points take no vertices", ImmediateGC::cPOINTS, Ins(4), {}},
      {"triangle strips take no vertices", ImmediateGC::cTRIANGLE_STRIP, Ins(4), {}},
  };
  for (const Collect& c : cases) {
    SCOPED_TRACE(c.name);
    Frame();
    Mark();
    gc->Begin(c.mode);
    for (const Vector3& v : c.verts) gc->Vertex(v);
    gc->End();
    std::vector<unsigned> got;
    for (const Batch& b : Batches()) got.push_back(static_cast<unsigned>(b.v.size()));
    EXPECT_EQ(got, c.batches);
  }
}

TEST_F(ImmediateGCTest, BatchesCarryTheirVerticesPrimitiveAndLineStyle) {
  Frame();
  gc->SetColor(RGBA8{10, 20, 30, 255});
  gc->Begin(ImmediateGC::cLINE_STRIP);
  for (const Vector3& v : {kIn[0], kIn[1], kOut, kIn[2], kIn[3]}) gc->Vertex(v);
  gc->End();
  gc->SetColor(RGBA8{200, 100, 50, 100});
  gc->Begin(ImmediateGC::cTRIANGLES);
  for (int i = 0; i < 3; ++i) gc->Vertex(kIn[i]);
  gc->End();
  gc->Begin(ImmediateGC::cLINES);
  gc->Vertex(kIn[3]);
  gc->Vertex(kIn[4]);
  gc->End();
  const std::vector<Batch> b = Batches();
  ASSERT_EQ(b.size(), 4u);
  // The strip's two parts: segments 1-2 and 4-5.
  EXPECT_EQ(b[0].v, (std::vector<Vector3>{kIn[0], kIn[1]}));
  EXPECT_EQ(b[1].v, (std::vector<Vector3>{kIn[2], kIn[3]}));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(b[i].prim, uint32_t(cPrimLineStrip));
    EXPECT_EQ(b[i].aa1, 1u);
    EXPECT_EQ(b[i].abe, 0u);
    EXPECT_EQ(b[i].c[0].r, 10);
    EXPECT_EQ(b[i].c[0].a, 128);  // alpha halved as (a + 1) / 2
  }
  EXPECT_EQ(b[2].prim, uint32_t(cPrimTriangle));
  EXPECT_EQ(b[2].aa1, 0u);
  EXPECT_EQ(b[2].abe, 1u);  // the template's blending stays
  EXPECT_EQ(b[2].c[2].g, 100);
  EXPECT_EQ(b[2].c[2].a, 50);
  EXPECT_EQ(b[3].prim, uint32_t(cPrimLine));
  EXPECT_EQ(b[3].v, (std::vector<Vector3>{kIn[3], kIn[4]}));
}

TEST_F(ImmediateGCTest, NothingIsDrawnBeforeTheFirstFrameSetUp) {
  gc->Begin(ImmediateGC::cLINES);
  gc->Vertex(kIn[0]);
  gc->Vertex(kIn[1]);
  gc->End();
  gc->Printf(10.0f, 10.0f, "text");
  gc->DrawSymbol(ImmediateGC::cBox, kIn[0]);
  EXPECT_TRUE(Added().empty());
}

TEST_F(ImmediateGCTest, MatricesAreSentOnlyWhenTheKindOfDrawingChanges) {
  Frame();
  gc->Begin(ImmediateGC::cLINES);
  gc->End();
  gc->Begin(ImmediateGC::cLINE_STRIP);
  gc->End();
  gc->Printf(10.0f, 20.0f, "a");
  gc->Printf(30.0f, 20.0f, "b");
  gc->Printf(Vector3(0.0f, 0.0f, 0.0f), "c");
  gc->Begin(ImmediateGC::cLINES);
  std::vector<uint32_t> kinds;
  for (const Entry& e : Added()) kinds.push_back(e.type);
  EXPECT_EQ(kinds, (std::vector<uint32_t>{cOpScreenAndClipMatrix, cOpDrawMatrix, cOpDrawMatrix,
                                          cOpScreenAndClipMatrix}));
  const std::vector<Entry> screen = Added(cOpScreenAndClipMatrix);
  auto* u = reinterpret_cast<ScreenAndClipMatrixUpload*>(screen[0].packet);
  EXPECT_EQ(u->screenMTX[0], 100.0f);
  EXPECT_EQ(u->screenMTX[12], 2048.0f);
  EXPECT_EQ(u->doFog, 0u);
  // The text matrices are the context's own packets, referenced in place.
  const std::vector<Entry> draw = Added(cOpDrawMatrix);
  EXPECT_EQ(draw[0].packet, reinterpret_cast<uint8_t*>(&gc->imm2dMatrix));
  EXPECT_EQ(draw[1].packet, reinterpret_cast<uint8_t*>(&gc->imm3dMatrix));
  EXPECT_EQ(draw[0].qwc, 6u);
  // A new frame sends the matrix again.
  Frame();
  Mark();
  gc->Begin(ImmediateGC::cLINES);
  EXPECT_EQ(Added(cOpScreenAndClipMatrix).size(), 1u);
}

TEST_F(ImmediateGCTest, ProjectionAndClipTests) {
  Frame();
  EXPECT_FALSE(gc->ClipTest(Vector3(1.0f, -1.0f, 1.0f)));
  EXPECT_TRUE(gc->ClipTest(Vector3(0.0f, 0.0f, -1.01f)));
  Vector2 canvas;
  ASSERT_TRUE(gc->ClipAndProject(Vector3(0.5f, -0.25f, 0.0f), canvas));
  EXPECT_NEAR(canvas.x, 2098.0f - 1728.0f, 1e-3);
  EXPECT_NEAR(canvas.y, 2023.0f - 1824.0f, 1e-3);
  EXPECT_FALSE(gc->ClipAndProject(kOut, canvas));
  // Inside the clip volume but projected outside the GS window.
  Matrix44 wide = Screen();
  wide.m[0][0] = 1000.0f;
  gc->SetupForFrame(wide, Matrix44(), data);
  EXPECT_FALSE(gc->ClipAndProject(Vector3(0.9f, 0.0f, 0.0f), canvas));
}

// ---------------------------------------------------------------------------
// Symbols.

TEST_F(ImmediateGCTest, SymbolMeshesHaveTheirCountsAndExtents) {
  const int triangles[6] = {8, 80, 12, 8, 60, 22};
  for (int s = 0; s < 6; ++s) {
    SCOPED_TRACE(s);
    const SymbolMesh& m = GetSymbolMesh(s);
    EXPECT_EQ(m.nTriangles, triangles[s]);
    float lo[3] = {9, 9, 9}, hi[3] = {-9, -9, -9};
    for (int v = 0; v < 3 * m.nTriangles; ++v) {
      const float* f = m.triangles + 6 * v;
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], f[k]);
        hi[k] = std::max(hi[k], f[k]);
      }
      EXPECT_NEAR(f[3] * f[3] + f[4] * f[4] + f[5] * f[5], 1.0f, 1e-5);
    }
    const float ext = s == ImmediateGC::cArrow ? 0.5f : 1.0f;
    EXPECT_NEAR(lo[0], -ext, 1e-6);
    EXPECT_NEAR(hi[0], ext, 1e-6);
  }
}

TEST_F(ImmediateGCTest, SymbolsAreLitInTheirOwnSpaceAndRefusedWhenNegative) {
  Frame();
  gc->SetColor(RGBA8{255, 255, 255, 200});
  gc->SetSymbolScale(0.0f);
  const Vector3 p(0.25f, 0.5f, 0.0f);
  gc->DrawSymbol(ImmediateGC::cBox, p);
  std::vector<Batch> b = Batches();
  ASSERT_EQ(b.size(), 1u);
  ASSERT_EQ(b[0].v.size(), 36u);  // twelve degenerate triangles at p
  int lit = 0, dark = 0;
  for (size_t i = 0; i < 36; ++i) {
    EXPECT_EQ(b[0].v[i], p);
    EXPECT_EQ(b[0].c[i].a, 100);
    if (b[0].c[i].r == 255 && b[0].c[i].g == 255) ++lit;
    if (b[0].c[i].r == 32 && b[0].c[i].b == 32) ++dark;
  }
  EXPECT_EQ(lit, 6);   // the face along the light
  EXPECT_EQ(dark, 30);  // the others, turned away or edge-on, at the floor
  EXPECT_EQ(gc->GetColor().g, 255);

  // Turned a quarter about y, the face turned toward the light is lit.
  Mark();
  gc->SetSymbolScale(0.5f);
  gc->SetSymbolRotation(KyrMath::Quaternion(Vector3(0.0f, 1.0f, 0.0f), 1.5707964f));
  gc->DrawSymbol(ImmediateGC::cBox + 6, p);  // the symbol is taken modulo 6
  b = Batches();
  ASSERT_EQ(b.size(), 1u);
  int facing = 0;
  for (size_t i = 0; i < b[0].v.size(); ++i)
    if (b[0].c[i].r >= 250) {
      ++facing;
      EXPECT_NEAR(b[0].v[i].z, 0.5f, 1e-5);
    }
  EXPECT_EQ(facing, 6);

  Mark();
  gc->DrawSymbol(-1, p);
  EXPECT_TRUE(Added().empty());
}

// ---------------------------------------------------------------------------
// Text.

class ImmediateTextTest : public ImmediateGCTest {
 protected:
  void SetUp() override {
    Booted::SetUp();
    heap.SetHeap(objects + 0x10000, 0x10000);
    txMan = Make<TextureManager>(4, 0x300, &alloc, 0);
    font = Make<ZFont>(&metrics);
    font->txMan = txMan;  // a loaded font without a texture file
    gc = Make<ZGC>(rc, font);
    gc->TextHeight(10.0f);  // scale 1
  }
  struct Sprite {
    Vector2 tl, br;
  };
  std::vector<Sprite> Sprites(RGBA8* colour = nullptr) const {
    std::vector<Sprite> out;
    for (const Entry& e : Added(cOpZFTS)) {
      auto* f = reinterpret_cast<ZFTS*>(e.packet);
      if (colour) *colour = RGBA8{uint8_t(f->color.R), uint8_t(f->color.G), uint8_t(f->color.B), uint8_t(f->color.A)};
      for (unsigned k = 0; k < f->N(); ++k) out.push_back({f->V()[2 * k], f->V()[2 * k + 1]});
    }
    return out;
  }
  TestMetrics metrics;
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc{&heap};
  TextureManager* txMan = nullptr;
  ZFont* font = nullptr;
};

TEST_F(ImmediateTextTest, TextIsPlacedAlignedAndColouredOnTheGsScale) {
  EXPECT_FLOAT_EQ(font->fontScaleX, 1.0f);
  Frame();
  gc->Color(255, 101, 0, 255);
  gc->TextAlignment(Vector2(1.0f, 0.5f));
  gc->Printf(300.0f, 200.0f, "ab");
  RGBA8 c{};
  const std::vector<Sprite> s = Sprites(&c);
  ASSERT_EQ(s.size(), 2u);
  // "ab" is 19 wide (8 + 1 + 9 + 1) and 20 high; the baseline is 4 above
  // the cell's foot.
  EXPECT_FLOAT_EQ(s[0].tl.x, 300.0f - 19.0f);
  EXPECT_FLOAT_EQ(s[0].br.y, 200.0f - 10.0f + 4.0f);
  EXPECT_FLOAT_EQ(s[1].tl.x, 300.0f - 19.0f + 9.0f);
  EXPECT_EQ(c.r, 128);
  EXPECT_EQ(c.g, 51);
  EXPECT_EQ(c.b, 0);
  EXPECT_EQ(c.a, 128);
  EXPECT_EQ(gc->GetTextDim("ab"), Vector2(19.0f, 20.0f));
}

TEST_F(ImmediateTextTest, TextAtAPointIsDrawnOnlyWhereThePointIsSeen) {
  Frame();
  gc->Printf(kOut, "hidden");
  EXPECT_TRUE(Added().empty());
  gc->Printf(Vector3(0.5f, -0.25f, 0.0f), "c");
  const std::vector<Sprite> s = Sprites();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_FLOAT_EQ(s[0].tl.x, 2098.0f);  // in GS window units, under the identity matrix
  EXPECT_FLOAT_EQ(s[0].br.y, 2023.0f + 4.0f);
}

TEST_F(ImmediateTextTest, FormattedTextIsCutTo127Characters) {
  Frame();
  const std::string longText(300, 'c');
  gc->Printf(10.0f, 40.0f, "%s", longText.c_str());
  gc->Printf(Vector3(0.0f, 0.0f, 0.0f), "%s!", longText.c_str());
  EXPECT_EQ(Sprites().size(), 2u * 127u);
}

TEST_F(ImmediateTextTest, AFontThatDidNotLoadDrawsNothing) {
  font->txMan = nullptr;
  Frame();
  gc->Printf(10.0f, 40.0f, "text");
  EXPECT_TRUE(Added(cOpZFTS).empty());
  ZGC* bare = Make<ZGC>(rc, nullptr);  // no font at all
  bare->SetupForFrame(Screen(), Matrix44(), data);
  bare->TextHeight(12.0f);
  bare->Printf(10.0f, 40.0f, "text");
  EXPECT_TRUE(Added(cOpZFTS).empty());
  EXPECT_EQ(bare->GetTextDim("text"), Vector2(0.0f, 0.0f));
}

// ---------------------------------------------------------------------------
// Formatting.

TEST_F(ImmediateGCTest, NumbersAndTimesFormat) {
  gc->SetUnitScale(2.0f);
  EXPECT_STREQ(gc->Format(1.5f).c_str(), " 3.00");
  EXPECT_STREQ(gc->Format(Vector3(1.0f, -0.25f, 100.0f)).c_str(), " 2.00, -0.50, 200.00");
  struct Case {
    int fps, frames;
    const char* text;
  } cases[] = {
      {25, 125, "05:00"},     {25, 3725, "02:29:00"}, {25, 90000, "01:00:00"},
      {30, 29, "00:29"},      {30, 111757, "01:02:05:07"}, {25, 0, "00:00"},
  };
  for (const Case& c : cases) {
    gc->SetFPS(c.fps);
    EXPECT_STREQ(gc->FormatSMPTE(c.frames).c_str(), c.text) << c.fps << " " << c.frames;
  }
  gc->SetFPS(0);  // no rate: refused rather than divided by
  EXPECT_STREQ(gc->FormatSMPTE(100).c_str(), "");
}

}  // namespace
