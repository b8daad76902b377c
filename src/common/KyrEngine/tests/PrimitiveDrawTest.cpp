// Packets made by the builders go through DMA, VIF1 and the engine's VU1
// programs to a recording GS: what the routines draw from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "common/KyrEngine/BonePackets.h"
#include "common/KyrEngine/Microcode/tests/Vu1TestKit.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/PrimitivePackets.h"
#include "common/KyrEngine/SpritePackets.h"
#include "platform/vif/Vif.h"

using namespace KyrEngine;
using namespace Vu1Test;
using KyrMath::Matrix44;
using KyrMath::SVector2;
using KyrMath::SVector3;
using KyrMath::Vector2;
using KyrMath::Vector3;
using KyrMath::Vector4;

namespace {

using Reg = std::pair<uint32_t, uint64_t>;

uint32_t Ftoi4(float f) { return uint32_t(int32_t(f * 16.0f)); }
uint64_t Rgba(RGBA8 c) { return c.r | c.g << 8 | c.b << 16 | uint64_t(c.a) << 24; }
template <class R>
uint64_t Bits(const R& r) {
  uint64_t v;
  std::memcpy(&v, &r, 8);
  return v;
}
Matrix44 Rows(std::initializer_list<float> f) {
  Matrix44 m;
  std::copy(f.begin(), f.end(), &m.m[0][0]);
  return m;
}

class PrimitiveDraw : public Vu1Fixture {
 protected:
  void SetUp() override {
    Vu1Fixture::SetUp();
    InitializeTemplatePackets();
    ImprintStaticReferences();
    Load(GetKyrVu1MicroCode());
    gs.events.clear();
    Begin();
  }
  // A new list with the double-buffered input area set up.
  void Begin() {
    data.SetDMA(arena.Alloc(0x10000), 0x10000);
    list.SetDMA(arena.Alloc(0x2000), 0x2000);
    list.AddDoubleBufferedVIFSetup(28);
  }
  void Send() {
    list.AddDmaEND();
    SendVif1(list.dmaBase);
  }
  // The 2-D draw matrix of a 640 x 448 canvas: (x, y) -> (1728 + x, 1824 + y).
  void DrawMatrix() {
    DrawMatrixUpload* m = Packets::AddDrawMatrixUpload(&data, &list);
    m->SetMtx(Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1728, 1824, 0, 1}));
  }
  // The draw context of a camera: X = 2048 + 100 x / z, Y = 2048 + 100 y / z,
  // Z = 1000 / z, w = z; the clip volume |x|, |y| <= z, z >= 1; the model
  // matrix `model`; positions scaled by 1 and not offset; the model word.
  void Camera(uint32_t mode, float fogZ = 0, float fogW = 0, const Matrix44& model = Matrix44()) {
    Packets::AddDrawContextUpload(&data, &list, cVu1ScreenMatrix,
                                  Rows({100, 0, 0, 0, 0, 100, 0, 0, 2048, 2048, 0, 1, 0, 0, 1000, 0}));
    const Matrix44 clip = Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0});
    Packets::AddDrawContextUpload(&data, &list, cVu1ClipMatrix, clip);
    Packets::AddDrawContextUpload(&data, &list, cVu1InverseClipScreenMatrix,
                                  Rows({100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 1000, 0, 2048, 2048, 0, 1}));
    Packets::AddDrawContextUpload(&data, &list, cVu1ModelMatrix, model);
    Packets::AddDrawContextScaleOffsetUpload(&list, Vector4(1, 1, 1, 0), Vector4(0, 0, 0, 1));
    Packets::AddDrawContextUpload(&data, &list, cVu1ViewportClipMatrix, clip);
    uint32_t word[4] = {mode, 0, 0, 0};
    std::memcpy(&word[2], &fogZ, 4);
    std::memcpy(&word[3], &fogW, 4);
    Packets::AddDrawContextUpload(&data, &list, cVu1ModelWord, word, 1);
  }
  std::vector<Reg> Xyz() const { return Only({XYZF2, XYZF3}); }

  VifDmaConstructor data, list;
};

// ---------------------------------------------------------------------------
// 2-D kinds: every register the GS receives, in order. XYZF is compared by
// X and Y, RGBAQ by its colour.

struct V2 {
  float x, y;
  RGBA8 c;
  int16_t u, v;
};

std::vector<Reg> Normalised(const std::vector<Reg>& regs) {
  std::vector<Reg> r;
  for (auto [reg, v] : regs) {
    if (reg == XYZF2 || reg == XYZF3 || reg == RGBAQ) v &= 0xFFFFFFFFu;
    r.emplace_back(reg, v);
  }
  return r;
}

struct Case2D {
  const char* name;
  std::function<void(VifDmaConstructor*, VifDmaConstructor*, const std::vector<V2>&)> build;
  std::vector<V2> verts;
  std::vector<Reg> context;  // A+D writes ahead of the primitive
  uint32_t prim;             // the PRIM register (0xFFFFFFFF: nothing drawn)
  bool uv, color;
  uint32_t quadCorners;  // 4: the first two corners of each quad carry ADC
};

std::vector<Reg> Expected(const Case2D& c) {
  std::vector<Reg> r = c.context;
  if (c.prim == 0xFFFFFFFFu) return r;
  r.emplace_back(PRIM, c.prim);
  for (size_t k = 0; k < c.verts.size(); ++k) {
    const V2& v = c.verts[k];
    if (c.uv) r.emplace_back(UV, uint64_t(v.u & 0x3FFF) | uint64_t(v.v & 0x3FFF) << 16);
    if (c.color) r.emplace_back(RGBAQ, Rgba(v.c));
    const bool adc = c.quadCorners && k % c.quadCorners < 2;
    r.emplace_back(adc ? XYZF3 : XYZF2, Ftoi4(v.x + 1728.0f) | uint64_t(Ftoi4(v.y + 1824.0f)) << 16);
  }
  return r;
}

template <class K>
void Fill(K* p, const std::vector<V2>& vs, bool uv, bool color) {
  for (size_t k = 0; k < vs.size(); ++k) {
    p->V()[k] = Vector2(vs[k].x, vs[k].y);
    if constexpr (requires { p->UV(); })
      if (uv) p->UV()[k] = SVector2(vs[k].u, vs[k].v);
    if constexpr (requires { p->C(); })
      if (color) p->C()[k] = vs[k].c;
  }
}

std::vector<V2> Verts(int n, float x0, float y0) {
  std::vector<V2> v;
  for (int k = 0; k < n; ++k)
    v.push_back({x0 + 10.0f * k + 0.5f, y0 + 3.0f * (k % 5) + 0.25f,
                 {uint8_t(k), uint8_t(255 - k), uint8_t(3 * k), 128}, int16_t(16 * k), int16_t(8 * k + 4)});
  return v;
}

constexpr uint32_t kIIP = 8, kTME = 16, kABE = 64, kAA1 = 128, kFST = 256;

TEST_F(PrimitiveDraw, TwoDimensionalKindsDrawTheirVertices) {
  KyrGsTex0 tex0;
  tex0.TBP0 = 0x1C0;
  tex0.TBW = 1;
  tex0.TW = 5;
  tex0.TH = 5;
  tex0.TCC = 1;
  const std::vector<Reg> textureContext = {{0x14, 0x121}, {0x06, Bits(tex0)}, {0x08, 0x5}};
  std::vector<Reg> fontContext = textureContext;
  fontContext.emplace_back(RGBAQ, 0x80402010u);
  const std::vector<Case2D> cases = {
      {"ZG2", [](auto* d, auto* l, auto& v) { Fill(Packets::AddZG2(d, l, 4), v, false, true); }, Verts(4, 0, 0), {},
       1 | kIIP | kABE | kFST, false, true, 0},
      {"ZG3", [](auto* d, auto* l, auto& v) { Fill(Packets::AddZG3(d, l, 6), v, false, true); }, Verts(6, 5, 7), {},
       3 | kIIP | kABE | kFST, false, true, 0},
      {"ZG4", [](auto* d, auto* l, auto& v) { Fill(Packets::AddZG4(d, l, 3), v, false, true); }, Verts(12, 1, 2),
       {}, 4 | kIIP | kABE | kFST, false, true, 4},
      {"ZGT3",
       [&](auto* d, auto* l, auto& v) {
         ZGT3* p = Packets::AddZGT3(d, l, 3);
         p->tex01 = tex0;
         Fill(p, v, true, true);
       },
       Verts(3, 100, 50), textureContext, 3 | kIIP | kTME | kABE | kFST, true, true, 0},
      {"ZGT4",
       [&](auto* d, auto* l, auto& v) {
         ZGT4* p = Packets::AddZGT4(d, l, 2);
         p->tex01 = tex0;
         Fill(p, v, true, true);
       },
       Verts(8, 200, 60), textureContext, 4 | kIIP | kTME | kABE | kFST, true, true, 4},
      // The largest chunk of font sprites: 60, whose output is larger than
      // the space behind the input.
      {"ZFTS",
       [&](auto* d, auto* l, auto& v) {
         ZFTS* p = Packets::AddZFTS(d, l, ZFTS::maxSprites);
         p->tex01 = tex0;
         p->SetColor({0x10, 0x20, 0x40, 0x80});
         Fill(p, v, true, false);
       },
       Verts(120, 0, 300), fontContext, 6 | kTME | kABE | kFST, true, false, 0},
      // The builder's own limit for font sprites (the input fills the buffer).
      {"ZFTS 62",
       [&](auto* d, auto* l, auto& v) {
         ZFTS* p = Packets::AddZFTS(d, l, ZFTS::MaxN());
         p->tex01 = tex0;
         p->SetColor({0x10, 0x20, 0x40, 0x80});
         Fill(p, v, true, false);
       },
       Verts(2 * 62, 0, 300), fontContext, 6 | kTME | kABE | kFST, true, false, 0},
      // The sprite kinds and the preamble reach entries that draw nothing.
      {"ZSprites1Color1Size", [](auto* d, auto* l, auto&) { Packets::AddZSprites1Color1Size(d, l, 5); }, {}, {},
       0xFFFFFFFFu, false, false, 0},
      {"ZSprites1Tex1Color1Size", [](auto* d, auto* l, auto&) { Packets::AddZSprites1Tex1Color1Size(d, l, 3); }, {},
       {}, 0xFFFFFFFFu, false, false, 0},
      {"ZColorSprites", [](auto* d, auto* l, auto&) { Packets::AddZColorSprites(d, l, 7); }, {}, {}, 0xFFFFFFFFu,
       false, false, 0},
      {"ZTextureSprites", [](auto* d, auto* l, auto&) { Packets::AddZTextureSprites(d, l, 9); }, {}, {},
       0xFFFFFFFFu, false, false, 0},
      {"Preamble", [](auto* d, auto* l, auto&) { Packets::AddUpload_Preamble_XYZ_RGBA_UV_NOCULL_ENVMAP(d, l); }, {},
       {}, 0xFFFFFFFFu, false, false, 0},
  };
  // After each packet a line, which shows that VIF1 read the packet to its end.
  const Case2D after = {"after", [](auto* d, auto* l, auto& v) { Fill(Packets::AddZG2(d, l, 2), v, false, true); },
                        Verts(2, 600, 400), {}, 1 | kIIP | kABE | kFST, false, true, 0};
  for (const Case2D& c : cases) {
    SCOPED_TRACE(c.name);
    gs.events.clear();
    Begin();
    DrawMatrix();
    c.build(&data, &list, c.verts);
    after.build(&data, &list, after.verts);
    Send();
    EXPECT_EQ(Host::Diag::Count(), 0u) << Host::Diag::Last();
    std::vector<Reg> expected = Expected(c);
    for (const Reg& r : Expected(after)) expected.push_back(r);
    const std::vector<Reg> got = Normalised(gs.Regs());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], expected[k]) << k;
  }
}

// Z3DG points through the screen matrix, divided by w.
TEST_F(PrimitiveDraw, PointsInThreeDimensionsAreDividedByW) {
  ScreenAndClipMatrixUpload* m = Packets::AddScreenAndClipMatrixUpload(&data, &list);
  m->SetScreenMTX(Rows({100, 0, 0, 0, 0, 100, 0, 0, 2048, 2048, 0, 1, 0, 0, 1000, 0}));
  Z3DG* p = Packets::AddZ3DG(&data, &list, 3);
  const Vector3 pts[3] = {{0, 0, 10}, {5, -2, 10}, {1, 1, 20}};
  for (int k = 0; k < 3; ++k) {
    p->V()[k] = pts[k];
    p->C()[k] = RGBA8{uint8_t(10 * k), 20, 30, 128};
  }
  p->gifTag.PRIM = 1;  // lines
  Send();
  EXPECT_EQ(Host::Diag::Count(), 0u) << Host::Diag::Last();
  auto xyz = Xyz();
  auto col = Only({RGBAQ});
  ASSERT_EQ(xyz.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const float q = 1.0f / pts[k].z;
    EXPECT_EQ(X(xyz[k].second), Ftoi4((2048.0f * pts[k].z + 100.0f * pts[k].x) * q)) << k;
    EXPECT_EQ(Y(xyz[k].second), Ftoi4((2048.0f * pts[k].z + 100.0f * pts[k].y) * q)) << k;
    EXPECT_EQ(col[k].second & 0xFFFFFFFF, Rgba(RGBA8{uint8_t(10 * k), 20, 30, 128}));
  }
  EXPECT_EQ(Only({PRIM})[0].second, 1u | kIIP | kABE | kFST);
}

// ---------------------------------------------------------------------------
// 3-D textured kinds.

struct V3 {
  int16_t x, y, z;
  RGBA8 c;
  int16_t u, v;  // 1/4096 (16-bit kinds)
  uint8_t flag;
};

const std::vector<V3> kTriangle = {
    {0, 0, 10, {255, 0, 0, 128}, 0, 0, 0}, {5, 0, 10, {0, 255, 0, 128}, 4096, 0, 0},
    {0, 5, 20, {0, 0, 255, 128}, 0, 4096, 0}};

template <class K>
void Fill3(K* p, const std::vector<V3>& vs) {
  for (size_t k = 0; k < vs.size(); ++k) {
    const V3& v = vs[k];
    if constexpr (std::is_same_v<decltype(p->V()), SVector3*>)
      p->V()[k] = SVector3(v.x, v.y, v.z);
    else
      p->V()[k] = Vector3(v.x, v.y, v.z);
    p->C()[k] = v.c;
    if constexpr (std::is_same_v<decltype(p->UV()), SVector2*>)
      p->UV()[k] = SVector2(v.u, v.v);
    else
      p->UV()[k] = Vector2(v.u / 4096.0f, v.v / 4096.0f);
    if constexpr (requires { p->VBit(); }) p->VBit()[k] = v.flag;
    if constexpr (requires { p->S8(); }) p->S8()[k] = static_cast<int8_t>(v.flag);
  }
}

// Positions, colours, texture coordinates and Q of every textured 3-D kind
// with a visible triangle; the flag bytes of the strip kinds set ADC.
TEST_F(PrimitiveDraw, TexturedKindsInThreeDimensions) {
  std::vector<V3> strip = kTriangle;
  strip[0].flag = strip[1].flag = 0x80;
  struct C {
    const char* name;
    std::function<void()> build;
    const std::vector<V3>* verts;
    bool flags;
    uint32_t prim;
  } cases[] = {
      {"Z3DGT", [&] { Fill3(Packets::AddZ3DGT(&data, &list, 3), kTriangle); }, &kTriangle, false, 3},
      {"Z3DGTV", [&] { Fill3(Packets::AddZ3DGTV(&data, &list, 3), strip); }, &strip, true, 4},
      {"ZNC3DGT", [&] { Fill3(Packets::AddZNC3DGT(&data, &list, 3), kTriangle); }, &kTriangle, false, 3},
      {"ZS3DGT", [&] { Fill3(Packets::AddZS3DGT(&data, &list, 3), strip); }, &strip, true, 4},
  };
  for (const C& c : cases) {
    SCOPED_TRACE(c.name);
    gs.events.clear();
    Begin();
    Camera(1);
    c.build();
    Send();
    EXPECT_EQ(Host::Diag::Count(), 0u) << Host::Diag::Last();
    auto xyz = Xyz();
    auto st = Only({ST});
    auto col = Only({RGBAQ});
    ASSERT_EQ(xyz.size(), 3u);
    ASSERT_EQ(st.size(), 3u);
    EXPECT_EQ(Only({PRIM})[0].second, c.prim | kIIP | kTME | kABE);
    for (size_t k = 0; k < 3; ++k) {
      const V3& v = (*c.verts)[k];
      const float q = 1.0f / v.z;
      EXPECT_EQ(xyz[k].first, c.flags && v.flag ? uint32_t(XYZF3) : uint32_t(XYZF2)) << k;
      EXPECT_EQ(X(xyz[k].second), Ftoi4((2048.0f * v.z + 100.0f * v.x) * q)) << k;
      EXPECT_EQ(Y(xyz[k].second), Ftoi4((2048.0f * v.z + 100.0f * v.y) * q)) << k;
      EXPECT_EQ(Z(xyz[k].second), Ftoi4(1000.0f * q) >> 4) << k;
      EXPECT_FLOAT_EQ(Lo(st[k].second), v.u / 4096.0f * q) << k;
      EXPECT_FLOAT_EQ(Hi(st[k].second), v.v / 4096.0f * q) << k;
      EXPECT_EQ(col[k].second & 0xFFFFFFFF, Rgba(v.c)) << k;
      EXPECT_FLOAT_EQ(Hi(col[k].second), q) << k;
    }
  }
}

// Culling by ADC: a triangle with a vertex outside the clip volume is not
// drawn, by the 16-bit kind in clip mode 0 and by the float kinds always.
TEST_F(PrimitiveDraw, TrianglesWithAVertexOutsideAreCulled) {
  std::vector<V3> outside = kTriangle;
  outside[2].x = 50;  // x > z
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    gs.events.clear();
    Begin();
    Camera(0);
    if (kind == 0) Fill3(Packets::AddZ3DGT(&data, &list, 3), outside);
    if (kind == 1) Fill3(Packets::AddZNC3DGT(&data, &list, 3), outside);
    if (kind == 2) Fill3(Packets::AddZS3DGT(&data, &list, 3), outside);
    Fill3(Packets::AddZNC3DGT(&data, &list, 3), kTriangle);  // the next one is drawn
    Send();
    auto xyz = Xyz();
    ASSERT_EQ(xyz.size(), 6u);
    EXPECT_EQ(xyz[2].first, uint32_t(XYZF3));
    EXPECT_EQ(xyz[5].first, uint32_t(XYZF2));
  }
}

// The float kinds take the model matrix alone: a translation moves them.
TEST_F(PrimitiveDraw, FloatKindsUseTheModelMatrix) {
  Camera(0, 0, 0, Rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 10, 1}));
  Fill3(Packets::AddZNC3DGT(&data, &list, 3), kTriangle);
  Send();
  auto xyz = Xyz();
  ASSERT_EQ(xyz.size(), 3u);
  EXPECT_EQ(X(xyz[0].second), Ftoi4(2048.0f + 100.0f * 2.0f / 20.0f));
  EXPECT_EQ(X(xyz[1].second), Ftoi4((2048.0f * 20.0f + 100.0f * 7.0f) / 20.0f));
}

// In scissor mode a triangle crossing the right edge (x = z) is clipped
// there, and the fog of the model word applies.
TEST_F(PrimitiveDraw, ScissorModeClipsATriangleCrossingTheScreenEdge) {
  const std::vector<V3> crossing = {{0, 0, 10, {255, 0, 0, 128}, 0, 0, 0},
                                    {5, 0, 10, {0, 255, 0, 128}, 4096, 0, 0},
                                    {15, 6, 10, {0, 0, 255, 128}, 0, 4096, 0}};
  Camera(2, 0, 100.5f);
  Fill3(Packets::AddZ3DGT(&data, &list, 3), crossing);
  Send();
  EXPECT_EQ(Host::Diag::Count(), 0u) << Host::Diag::Last();
  // The polygon: the two vertices inside and the two crossings on x = 10
  // (X = 2148), drawn as a strip of its own.
  std::vector<uint64_t> drawn;
  for (auto& r : Xyz())
    if (r.first == XYZF2) drawn.push_back(r.second);
  ASSERT_EQ(drawn.size(), 2u);  // a strip of four: two start it, two draw
  int onEdge = 0, total = 0;
  for (auto& r : Xyz()) {
    EXPECT_LE(X(r.second), 2148u * 16u);
    EXPECT_EQ(Fog(r.second), 100u);
    if (X(r.second) == 2148u * 16u) ++onEdge;
    ++total;
  }
  EXPECT_EQ(onEdge, 2);
  EXPECT_GE(Only({PRIM}).size(), 2u);
  // Mode 0 drops it whole.
  gs.events.clear();
  Begin();
  Camera(0);
  Fill3(Packets::AddZ3DGT(&data, &list, 3), crossing);
  Send();
  auto culled = Xyz();
  ASSERT_EQ(culled.size(), 3u);
  EXPECT_EQ(culled[2].first, uint32_t(XYZF3));  // the vertex that completes it does not draw
  EXPECT_EQ(Only({PRIM}).size(), 1u);
}

// Z3DQuad: four shared UVs, one colour a quad, a quad with a corner outside
// not drawn.
TEST_F(PrimitiveDraw, QuadsShareTheirUVsAndDropAQuadWithACornerOutside) {
  Camera(0);
  Z3DQuad* p = Packets::AddZ3DQuad(&data, &list, 2);
  const int16_t corners[2][4][3] = {{{0, 0, 10}, {1, 0, 10}, {0, 1, 10}, {1, 1, 10}},
                                    {{2, 0, 10}, {3, 0, 10}, {2, 1, 10}, {30, 1, 10}}};
  const SVector2 uvs[4] = {{0, 0}, {4096, 0}, {0, 4096}, {4096, 4096}};
  for (int c = 0; c < 4; ++c) p->UV()[c] = uvs[c];
  for (int q = 0; q < 2; ++q) {
    for (int c = 0; c < 4; ++c) p->V()[4 * q + c] = SVector3(corners[q][c][0], corners[q][c][1], corners[q][c][2]);
    p->C()[q] = RGBA8{uint8_t(q + 1), 2, 3, 128};
  }
  Send();
  EXPECT_EQ(Host::Diag::Count(), 0u) << Host::Diag::Last();
  auto xyz = Xyz();
  ASSERT_EQ(xyz.size(), 8u);
  const bool adc[8] = {true, true, false, false, true, true, true, true};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(xyz[k].first == XYZF3, adc[k]) << k;
  EXPECT_EQ(X(xyz[3].second), Ftoi4(2048.0f + 10.0f));
  auto st = Only({ST});
  ASSERT_EQ(st.size(), 8u);
  EXPECT_FLOAT_EQ(Lo(st[1].second), 1.0f);  // affine
  EXPECT_FLOAT_EQ(Hi(st[7].second), 1.0f);
  auto col = Only({RGBAQ});
  ASSERT_EQ(col.size(), 2u);
  EXPECT_EQ(col[1].second & 0xFFFFFFFF, Rgba(RGBA8{2, 2, 3, 128}));
}

// ---------------------------------------------------------------------------
// Bone matrices into the skinned-model program.

TEST_F(PrimitiveDraw, BoneUploadsLoadTheProgramsMatrices) {
  Load(GetKyrVu1MicroCodeSkin());
  UploadBoneMatrixABC* p = Packets::AddUploadBoneMatrixABC(&data, &list);
  for (int k = 0; k < 16; ++k) {
    p->boneA[k] = float(k);
    p->boneB[k] = float(100 + k);
    p->boneC[k] = float(200 + k);
  }
  Send();
  EXPECT_EQ(Host::Diag::Count(), 0u) << Host::Diag::Last();
  const Host::Vu::Unit& vu = Host::Vu::Vu1();
  for (int r = 0; r < 12; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(vu.vf[1 + r].f[k], float(100 * (r / 4) + 4 * (r % 4) + k)) << r;

  gs.events.clear();
  Begin();
  UploadBoneMatrixA* a = Packets::AddUploadBoneMatrixA(&data, &list);
  a->boneA[15] = 7.0f;
  UploadBoneMatrixDiffuse* d = Packets::AddUploadBoneMatrixDiffuse(&data, &list);
  d->boneA[12] = 3.0f;
  Send();
  EXPECT_EQ(vu.vf[4].f[3], 7.0f);
  EXPECT_EQ(Mem(cVu1ModelMatrix + 3).f[0], 3.0f);
  EXPECT_EQ(Mem(cVu1ModelMatrix).f[0], 1.0f);
}

// 64 bones: two groups, at qwords 28 and 280, each rewritten by entry 2 with
// the position scale and offset; the input buffers lie above them.
TEST_F(PrimitiveDraw, AllBonesInTwoGroupsAreDecompressedInPlace) {
  Load(GetKyrVu1MicroCodeSkin());
  Packets::AddDrawContextScaleOffsetUpload(&list, Vector4(2, 2, 2, 0), Vector4(1, 0, 0, 1));
  const unsigned n = 64;
  UploadBoneMatrixAll* p = Packets::AddUploadBoneMatrixAll(&data, &list, n);
  ASSERT_NE(p, nullptr);
  for (unsigned b = 0; b < n; ++b) p->Bone(n, b)[12] = float(b);  // translation x
  Send();
  EXPECT_EQ(Host::Diag::Count(), 0u) << Host::Diag::Last();
  for (unsigned b : {0u, 62u, 63u}) {
    const uint32_t q = 28 + 4 * b;
    EXPECT_EQ(Mem(q).f[0], 2.0f) << b;          // row 0 scaled
    EXPECT_EQ(Mem(q + 3).f[0], 1.0f + b) << b;  // offset (1, 0, 0, 1) times the matrix
  }
  EXPECT_EQ(Host::Vif::Vif1().Read(Host::Vif::kBase), 28u + 4 * n);
  EXPECT_EQ(Host::Vif::Vif1().Read(Host::Vif::kOfst), (1024u - 28 - 4 * n) / 2);
}

}  // namespace
