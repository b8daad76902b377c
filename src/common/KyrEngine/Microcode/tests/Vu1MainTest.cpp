// The main VU1 program through the real VIF1/VU1/GIF path.
#include <cmath>

#include "common/KyrEngine/Microcode/tests/Vu1TestKit.h"

using namespace Vu1Test;
using namespace KyrEngine;

namespace {

class MainProgram : public Vu1Fixture {
 protected:
  void SetUp() override {
    Vu1Fixture::SetUp();
    Load(GetKyrVu1MicroCode());
  }
};

TEST_F(MainProgram, ImagesHaveTheirSizesAndNameTheirPrograms) {
  struct Img {
    const void* chain;
    uint32_t qwc;
  } imgs[] = {{GetKyrVu1MicroCode(), 907}, {GetKyrVu1MicroCodeSkin(), 543}, {GetKyrVu1MicroCodeParticles(), 162}};
  for (const Img& im : imgs) {
    uint64_t tag;
    uint32_t vif[2];
    std::memcpy(&tag, im.chain, 8);
    std::memcpy(vif, static_cast<const uint8_t*>(im.chain) + 8, 8);
    EXPECT_EQ(tag & 0xFFFF, im.qwc);
    EXPECT_EQ((tag >> 28) & 7, uint64_t(kCnt));
    EXPECT_EQ(vif[0], 0u);
    EXPECT_EQ(vif[1] >> 24, uint32_t(kMpg));
  }
  // Entry 40 exists in the main program only.
  Load(GetKyrVu1MicroCodeParticles());
  Stream s(arena);
  s.Mscal(cMpgPipeG4);
  sceDmaChan* ch = sceDmaGetChan(1);
  EXPECT_NE(sceDmaSend(ch, s.Finish()), 0);  // VIF1 stops at the call
  EXPECT_TRUE(gs.Regs().empty());
}

TEST_F(MainProgram, ContextPacketReachesTheGsAsWritten) {
  Stream s(arena);
  s.DoubleBuffer(28, 498).Code(kStcycl, 0, 0x0404).Unpack(V4_32, 3, 0, true);
  s.Tag(MakeGifTag(2, true, 0, {0xE}));
  s.W(0x00070001).W(0x1).W(0x47).W(0);      // TEST_1
  s.W(0x606060).W(0).W(0x3D).W(0);          // FOGCOL
  s.Mscal(cMpgMaterialUpload);
  SendVif1(s.Finish());
  auto regs = gs.Regs();
  ASSERT_EQ(regs.size(), 2u);
  EXPECT_EQ(regs[0], std::make_pair(0x47u, uint64_t(0x100070001ull)));
  EXPECT_EQ(regs[1], std::make_pair(0x3Du, uint64_t(0x606060)));
  EXPECT_EQ(Mem(28 + 256 + 1).u[2], 0x47u);  // the copy at TOPS + 256
  EXPECT_EQ(Host::Diag::Count(), 0u);
}

// ZG4: the quads' layout, two quads.
TEST_F(MainProgram, G4QuadsStartEveryQuadWithTwoAdcVertices) {
  Stream s(arena);
  s.DoubleBuffer(28, 498);
  AddDrawMatrix(s, 1, 1, 1728, 1824);
  const uint32_t n = 2;
  s.Code(kStcycl, 0, 0x0404).Unpack(V4_32, 1, 0, true);
  s.Tag(MakeGifTag(n, true, 0, {1, 4, 1, 4, 1, 4, 1, 4}, true, 4 | 8 | 0x40 | 0x100));
  s.Strow(0.0f, 0.0f, 0.0f, 1.0f).Stmask(kMaskXYDataZWRow);
  s.Unpack(V2_32, 4 * n, 1, true, false, true);
  for (uint32_t k = 0; k < 4 * n; ++k) s.F(float(10 * k)).F(float(k) + 0.5f);
  s.Unpack(V4_8, 4 * n, 1 + 4 * n, true, true);
  for (uint32_t k = 0; k < 4 * n; ++k) s.B(uint8_t(k)).B(128).B(0).B(128);
  s.Mscal(cMpgPipeG4).Pad(16);
  SendVif1(s.Finish());
  auto xyz = Only({XYZF2, XYZF3});
  auto col = Only({RGBAQ});
  ASSERT_EQ(xyz.size(), 8u);
  ASSERT_EQ(col.size(), 8u);
  for (uint32_t k = 0; k < 8; ++k) {
    const bool adc = k % 4 < 2;
    EXPECT_EQ(xyz[k].first, adc ? uint32_t(XYZF3) : uint32_t(XYZF2)) << k;
    EXPECT_EQ(X(xyz[k].second), (1728 + 10 * k) * 16) << k;
    EXPECT_EQ(Y(xyz[k].second), uint32_t((1824 + k + 0.5f) * 16)) << k;
    EXPECT_EQ(col[k].second & 0xFFFFFFFF, 0x80008000u | k);
  }
  EXPECT_EQ(Only({PRIM}).size(), 1u);
  EXPECT_EQ(Host::Diag::Count(), 0u);
}

// ZFTS with the most glyphs a packet takes (60): 246 qwords of output where
// 242 fit behind the input. The output stays inside its own buffer.
TEST_F(MainProgram, LargestSpriteChunkStaysInItsBuffer) {
  const uint32_t n = 60;
  Stream s(arena, 128 * 1024);
  s.DoubleBuffer(28, 498);
  AddDrawMatrix(s, 1, 1, 1728, 1824);  // runs in buffer A; the next packet goes to B (526)
  // Sentinels in the draw context and buffer A.
  std::vector<uint32_t> sentinel(4 * 250, 0xDEADBEEFu);
  s.QwordsI(0, std::vector<uint32_t>(4 * 28, 0xDEADBEEFu));
  s.QwordsI(28, sentinel).QwordsI(278, std::vector<uint32_t>(4 * 248, 0xDEADBEEFu));
  s.Code(kStcycl, 0, 0x0404).Unpack(V4_32, 6, 0, true);
  s.Tag(MakeGifTag(4, false, 0, {0xE}));
  s.W(0x200).W(0).W(0x14).W(0);             // TEX1_1
  s.W(0x1000).W(0x4).W(0x06).W(0);          // TEX0_1
  s.W(0x5).W(0).W(0x08).W(0);               // CLAMP_1
  s.W(0x80404040).W(kFloat1).W(0x01).W(0);  // RGBAQ
  s.Tag(MakeGifTag(n, true, 0, {3, 4, 3, 4}, true, 6 | 0x10 | 0x40 | 0x100));
  s.Strow(0.0f, 0.0f, 0.0f, 1.0f).Stmask(kMaskXYDataZWRow).W(0).W(0).W(0);
  s.Unpack(V2_32, 2 * n, 6, true, false, true);
  for (uint32_t k = 0; k < 2 * n; ++k) s.F(float(k)).F(float(2 * k));
  s.Unpack(V2_16, 2 * n, 6 + 2 * n, true);
  for (uint32_t k = 0; k < 2 * n; ++k) s.H(uint16_t(16 * k)).H(uint16_t(8 * k));
  s.Mscal(cMpgPipeFTS).Pad(16);
  SendVif1(s.Finish());
  EXPECT_EQ(Host::Diag::Count(), 0u) << Host::Diag::Last();
  auto xyz = Only({XYZF2, XYZF3});
  auto uv = Only({UV});
  ASSERT_EQ(xyz.size(), 2 * n);
  ASSERT_EQ(uv.size(), 2 * n);
  for (uint32_t k = 0; k < 2 * n; ++k) {
    EXPECT_EQ(X(xyz[k].second), (1728 + k) * 16) << k;
    EXPECT_EQ(Y(xyz[k].second), (1824 + 2 * k) * 16) << k;
    EXPECT_EQ(uv[k].second, uint64_t(16 * k) | uint64_t(8 * k) << 16) << k;
  }
  EXPECT_EQ(Only({PRIM}).size(), 1u);  // one primitive, whatever the number of kicks
  auto regs = gs.Regs();
  EXPECT_EQ(regs[0].first, 0x14u);  // the texture context first
  for (uint32_t q = 0; q < 526; ++q)
    for (int k = 0; k < 4; ++k) ASSERT_EQ(Mem(q).u[k], 0xDEADBEEFu) << "qword " << q;
}

// ---- model strips ----

// Draw context: a perspective screen matrix (X = 2048 + 100 x / z,
// Y = 2048 + 100 y / z, Z = 1000 / z, w = z), the clip volume |x|, |y| <= z
// with z >= 1, and the matching inverse clip-and-screen matrix.
void AddCamera(Stream& s, uint32_t modelWord, float fogZ = 0, float fogW = 0) {
  s.Qwords(0, {100, 0, 0, 0, 0, 100, 0, 0, 2048, 2048, 0, 1, 0, 0, 1000, 0});
  s.Qwords(4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0});
  s.Qwords(8, {100, 0, 0, 0, 0, 100, 0, 0, 0, 0, 1000, 0, 2048, 2048, 0, 1});
  s.Qwords(12, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  s.Qwords(16, {1, 1, 1, 0, 0, 0, 0, 1});
  s.Qwords(23, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0});
  s.Code(kStcycl, 0, 0x0404).Unpack(V4_32, 1, 27, false).W(modelWord).W(0).F(fogZ).F(fogW);
}

struct SoupVert {
  int16_t x, y, z;
  uint8_t r, g, b, a;
  int16_t u, v;   // 1/4096 units
  uint8_t flag;  // strip control byte (0x80: ADC)
};

// A strip packet in the Z3DGTV layout: positions (SVector3), colours, flag
// bytes, then UVs whose w keeps the flag.
void AddSoup(Stream& s, uint32_t entry, const std::vector<SoupVert>& vs, uint32_t prim = 4 | 8 | 0x10) {
  const uint32_t n = uint32_t(vs.size());
  s.Code(kStcycl, 0, 0x0404).Unpack(V4_32, 1, 0, true);
  s.Tag(MakeGifTag(n, true, 0, {2, 1, 4}, true, prim));
  s.Strow(0u, 0u, 0u, kFloat1).Stmask(kMaskXYZDataWRow);
  s.Unpack(V3_16, n, 1, true, false, true);
  for (const auto& v : vs) s.H(uint16_t(v.x)).H(uint16_t(v.y)).H(uint16_t(v.z));
  s.Pad(4);
  s.Unpack(V4_8, n, 1 + n, true, true);
  for (const auto& v : vs) s.B(v.r).B(v.g).B(v.b).B(v.a);
  s.Unpack(S8, n, 1 + 2 * n, true);
  for (const auto& v : vs) s.B(v.flag);
  s.Pad(4);
  s.Strow(0u, 0u, kFloat1, 0u).Stmask(kMaskXYDataZRowWProtect);
  s.Unpack(V2_16, n, 1 + 2 * n, true, false, true);
  for (const auto& v : vs) s.H(uint16_t(v.u)).H(uint16_t(v.v));
  s.Mscal(entry);
}

const std::vector<SoupVert> kStrip = {
    {0, 0, 10, 255, 0, 0, 128, 0, 0, 0x80},       {5, 0, 10, 0, 255, 0, 128, 4096, 0, 0x80},
    {0, 5, 20, 0, 0, 255, 128, 0, 4096, 0},       {5, 5, 20, 10, 20, 30, 64, 4096, 4096, 0},
};

TEST_F(MainProgram, ModelStripPositionsTextureAndColours) {
  Stream s(arena);
  s.DoubleBuffer(28, 498);
  AddCamera(s, 1);
  AddSoup(s, cMpgPipe_1_XYZ_RGBA_UV_NOCULL, kStrip);
  SendVif1(s.Finish());
  auto xyz = Only({XYZF2, XYZF3});
  auto st = Only({ST});
  auto col = Only({RGBAQ});
  ASSERT_EQ(xyz.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    const SoupVert& v = kStrip[k];
    const float q = 1.0f / v.z;
    EXPECT_EQ(xyz[k].first, v.flag ? uint32_t(XYZF3) : uint32_t(XYZF2));
    EXPECT_EQ(X(xyz[k].second), uint32_t(int32_t((2048.0f * v.z + 100.0f * v.x) * q * 16.0f))) << k;
    EXPECT_EQ(Y(xyz[k].second), uint32_t(int32_t((2048.0f * v.z + 100.0f * v.y) * q * 16.0f))) << k;
    EXPECT_EQ(Z(xyz[k].second), uint32_t(1000.0f * q * 16.0f) >> 4) << k;
    EXPECT_FLOAT_EQ(Lo(st[k].second), v.u / 4096.0f * q);
    EXPECT_FLOAT_EQ(Hi(st[k].second), v.v / 4096.0f * q);
    EXPECT_EQ(col[k].second & 0xFFFFFFFF, uint64_t(v.r | v.g << 8 | v.b << 16 | uint32_t(v.a) << 24));
    EXPECT_FLOAT_EQ(Hi(col[k].second), q);  // Q
  }
  // Mode 1 makes the culling entry draw exactly what the non-culling one drew.
  auto first = gs.Regs();
  gs.events.clear();
  Stream t(arena);
  AddCamera(t, 1);
  AddSoup(t, cMpgPipe_1_XYZ_RGBA_UV_CULL, kStrip);
  SendVif1(t.Finish());
  EXPECT_EQ(gs.Regs(), first);
  EXPECT_EQ(Host::Diag::Count(), 0u);
}

TEST_F(MainProgram, CullingMarksTrianglesWithAVertexOutside) {
  std::vector<SoupVert> vs = kStrip;
  vs.push_back({50, 0, 10, 1, 1, 1, 128, 0, 0, 0});  // x > z: outside
  vs.push_back({0, 1, 10, 1, 1, 1, 128, 0, 0, 0});
  vs.push_back({1, 1, 10, 1, 1, 1, 128, 0, 0, 0});
  vs.push_back({2, 1, 10, 1, 1, 1, 128, 0, 0, 0});
  Stream s(arena);
  s.DoubleBuffer(28, 498);
  AddCamera(s, 0);
  AddSoup(s, cMpgPipe_1_XYZ_RGBA_UV_CULL, vs);
  SendVif1(s.Finish());
  auto xyz = Only({XYZF2, XYZF3});
  ASSERT_EQ(xyz.size(), 8u);
  const bool adc[8] = {true, true, false, false, true, true, true, false};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(xyz[k].first == XYZF3, adc[k]) << k;
}

TEST_F(MainProgram, FogFromTheModelWord) {
  struct Case {
    float z, w;
    uint32_t f;
  } cases[] = {{0, 300, 255}, {0, -5, 0}, {0, 100.5f, 100}, {-1000, 300, 200}};
  for (const Case& c : cases) {
    gs.events.clear();
    Stream s(arena);
    s.DoubleBuffer(28, 498);
    AddCamera(s, 0, c.z, c.w);
    AddSoup(s, cMpgPipe_1_XYZ_RGBA_UV_NOCULL_FOG, kStrip);
    SendVif1(s.Finish());
    auto xyz = Only({XYZF2, XYZF3});
    ASSERT_EQ(xyz.size(), 4u);
    // Vertices 0 and 1 are at z = 10 (q 0.1), the ADC of their strip control stays.
    EXPECT_EQ(Fog(xyz[0].second), c.f) << c.z << " " << c.w;
    EXPECT_EQ(xyz[0].first, uint32_t(XYZF3));
    EXPECT_EQ(xyz[2].first, uint32_t(XYZF2));
  }
}

// A triangle of a strip crossing the right edge (x = z) of the clip volume.
const std::vector<SoupVert> kCrossing = {
    {0, 0, 10, 255, 0, 0, 128, 0, 0, 0x80},
    {5, 0, 10, 0, 255, 0, 128, 4096, 0, 0x80},
    {15, 6, 10, 0, 0, 255, 128, 0, 4096, 0},
};

TEST_F(MainProgram, ScissorModeClipsATriangleAtTheScreenEdge) {
  Stream s(arena);
  s.DoubleBuffer(28, 498);
  AddCamera(s, 2);
  AddSoup(s, cMpgPipe_1_XYZ_RGBA_UV_CULL, kCrossing);
  SendVif1(s.Finish());
  EXPECT_EQ(Host::Diag::Count(), 0u) << Host::Diag::Last();
  auto regs = gs.Regs();
  // The strip so far (two ADC vertices), then the clipped polygon as a strip
  // of its own: A, B, and the two crossings on x = 10 (X = 2148).
  std::vector<uint64_t> poly;
  std::vector<uint32_t> polyRegs, polyColor;
  int prims = 0;
  for (auto& r : regs) {
    if (r.first == PRIM) ++prims;
    if (prims == 2 && (r.first == XYZF2 || r.first == XYZF3)) poly.push_back(r.second), polyRegs.push_back(r.first);
    if (prims == 2 && r.first == RGBAQ) polyColor.push_back(uint32_t(r.second));
  }
  EXPECT_GE(prims, 2);
  ASSERT_EQ(poly.size(), 4u);
  EXPECT_EQ(polyRegs[0], uint32_t(XYZF3));
  EXPECT_EQ(polyRegs[1], uint32_t(XYZF3));
  EXPECT_EQ(polyRegs[2], uint32_t(XYZF2));
  EXPECT_EQ(polyRegs[3], uint32_t(XYZF2));
  int onEdge = 0;
  for (uint64_t v : poly) {
    EXPECT_LE(X(v), 2148u * 16u);
    if (X(v) == 2148u * 16u) ++onEdge;
  }
  EXPECT_EQ(onEdge, 2);
  // Y of the crossings: (10, 3, 10) on B-C and (10, 4, 10) on C-A.
  std::vector<uint32_t> ys;
  for (uint64_t v : poly)
    if (X(v) == 2148u * 16u) ys.push_back(Y(v));
  std::sort(ys.begin(), ys.end());
  EXPECT_EQ(ys[0], 2078u * 16u);
  EXPECT_EQ(ys[1], 2088u * 16u);
  // Colours are interpolated: the crossing on B-C is half green, half blue.
  bool half = false;
  for (uint32_t c : polyColor) half |= (c & 0xFFFFFF) == (127u << 8 | 127u << 16) || (c & 0xFFFFFF) == (127u << 8 | 128u << 16);
  EXPECT_TRUE(half);

  // Mode 0 drops the same triangle whole.
  gs.events.clear();
  Stream t(arena);
  AddCamera(t, 0);
  AddSoup(t, cMpgPipe_1_XYZ_RGBA_UV_CULL, kCrossing);
  SendVif1(t.Finish());
  for (auto& r : Only({XYZF2, XYZF3})) EXPECT_EQ(r.first, uint32_t(XYZF3));
}

TEST_F(MainProgram, ScissorModeDropsATriangleBeyondOnePlaneAndGoesOnAfterAClip) {
  std::vector<SoupVert> vs = kCrossing;
  vs.push_back({3, 4, 10, 9, 9, 9, 128, 0, 0, 0});     // B, C, D: crosses too
  vs.push_back({30, 4, 10, 9, 9, 9, 128, 0, 0, 0});    // C, D, E: clipped
  vs.push_back({40, 4, 10, 9, 9, 9, 128, 0, 0, 0});    // D, E, F
  vs.push_back({50, 5, 10, 9, 9, 9, 128, 0, 0, 0});    // E, F, G: all beyond x = w: dropped
  Stream s(arena);
  s.DoubleBuffer(28, 498);
  AddCamera(s, 3);
  AddSoup(s, cMpgPipe_N_XYZ_RGBA_UV_CULL_SCISSOR - 2, vs);  // entry 64 merges, then the scissor form
  SendVif1(s.Finish());
  EXPECT_EQ(Host::Diag::Count(), 0u) << Host::Diag::Last();
  auto xyz = Only({XYZF2, XYZF3});
  ASSERT_FALSE(xyz.empty());
  // The last vertex (G) completes a triangle wholly beyond x = w: ADC.
  EXPECT_EQ(xyz.back().first, uint32_t(XYZF3));
  EXPECT_EQ(X(xyz.back().second), (2048u + 500u) * 16u);
  // Every drawing vertex lies within the screen edge.
  for (auto& r : xyz) {
    if (r.first == XYZF2) {
      EXPECT_LE(X(r.second), 2148u * 16u);
    }
  }
  // Four clipped triangles, each a polygon and a new strip after it.
  EXPECT_EQ(Only({PRIM}).size(), 9u);
}

// Z3DQuad: four shared UVs, positions and one colour per quad.
TEST_F(MainProgram, QuadsWithACornerOutsideAreNotDrawn) {
  const int16_t quads[2][4][3] = {{{0, 0, 10}, {1, 0, 10}, {0, 1, 10}, {1, 1, 10}},
                                  {{0, 0, 10}, {1, 0, 10}, {0, 1, 10}, {11, 1, 10}}};
  Stream s(arena);
  s.DoubleBuffer(28, 498);
  AddCamera(s, 0);
  s.Code(kStcycl, 0, 0x0404).Unpack(V4_32, 1, 0, true);
  s.Tag(MakeGifTag(2, true, 0, {1, 2, 4, 2, 4, 2, 4, 2, 4}, true, 4 | 0x10 | 0x40));
  s.Strow(0u, 0u, kFloat1, 0u).Stmask(kMaskXYDataZWRow);
  s.Unpack(V2_16, 4, 1, true, false, true);
  s.H(0).H(0).H(4096).H(0).H(0).H(4096).H(4096).H(4096);
  s.Strow(0u, 0u, 0u, kFloat1).Stmask(kMaskXYZDataWRow);
  s.Unpack(V3_16, 8, 5, true, false, true);
  for (auto& q : quads)
    for (auto& c : q) s.H(uint16_t(c[0])).H(uint16_t(c[1])).H(uint16_t(c[2]));
  s.Unpack(V4_8, 2, 13, true, true).W(0x80102030).W(0x80405060);
  s.Mscal(cMpgPipe_1_QUAD_CULL);
  SendVif1(s.Finish());
  auto xyz = Only({XYZF2, XYZF3});
  auto st = Only({ST});
  ASSERT_EQ(xyz.size(), 8u);
  const bool adc[8] = {true, true, false, false, true, true, true, true};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(xyz[k].first == XYZF3, adc[k]) << k;
  EXPECT_EQ(X(xyz[3].second), uint32_t((2048 + 10) * 16));
  EXPECT_FLOAT_EQ(Lo(st[1].second), 1.0f);  // affine: UV not multiplied by q
  EXPECT_EQ(Only({RGBAQ})[1].second & 0xFFFFFFFF, 0x80405060u);

  // In 100-qword buffers the output of 15 quads (136 qwords) goes out in
  // several kicks of one primitive.
  gs.events.clear();
  const uint32_t n = 15;
  Stream t(arena);
  AddCamera(t, 0);
  t.DoubleBuffer(28, 100).Code(kStcycl, 0, 0x0404).Unpack(V4_32, 1, 0, true);
  t.Tag(MakeGifTag(n, true, 0, {1, 2, 4, 2, 4, 2, 4, 2, 4}, true, 4 | 0x10 | 0x40));
  t.Strow(0u, 0u, kFloat1, 0u).Stmask(kMaskXYDataZWRow);
  t.Unpack(V2_16, 4, 1, true, false, true);
  t.H(0).H(0).H(4096).H(0).H(0).H(4096).H(4096).H(4096);
  t.Strow(0u, 0u, 0u, kFloat1).Stmask(kMaskXYZDataWRow);
  t.Unpack(V3_16, 4 * n, 5, true, false, true);
  for (uint32_t j = 0; j < n; ++j)
    for (auto& c : quads[0]) t.H(uint16_t(c[0] + int16_t(j))).H(uint16_t(c[1])).H(uint16_t(c[2]));
  t.Pad(4).Unpack(V4_8, n, 5 + 4 * n, true, true);
  for (uint32_t j = 0; j < n; ++j) t.W(0x80000000u | j);
  t.Mscal(cMpgPipe_1_QUAD_CULL);
  SendVif1(t.Finish());
  EXPECT_EQ(Host::Diag::Count(), 0u) << Host::Diag::Last();
  auto all = Only({XYZF2, XYZF3});
  ASSERT_EQ(all.size(), 4 * n);
  for (uint32_t j = 0; j < n; ++j) EXPECT_EQ(X(all[4 * j + 3].second), (2048 + 10 * (j + 1)) * 16) << j;
  EXPECT_EQ(Only({PRIM}).size(), 1u);
  for (uint32_t q = 128; q < 228; ++q) EXPECT_EQ(Mem(q).u[0], 0u) << q;  // the other buffer
}

}  // namespace
