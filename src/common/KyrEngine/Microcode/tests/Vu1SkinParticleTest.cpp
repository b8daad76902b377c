// The skinned-model and particle VU1 programs through VIF1/VU1/GIF.
#include <cmath>

#include "common/KyrEngine/Microcode/tests/Vu1TestKit.h"

using namespace Vu1Test;
using namespace KyrEngine;

namespace {

class SkinProgram : public Vu1Fixture {
 protected:
  void SetUp() override {
    Vu1Fixture::SetUp();
    Load(GetKyrVu1MicroCodeSkin());
  }
};

// Screen matrix: X = 2048 + x, Y = 2048 + y, Z = z, w = 1.
void AddFlatScreen(Stream& s) {
  s.Qwords(0, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2048, 2048, 0, 1});
  s.Qwords(12, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  s.Qwords(16, {1, 1, 1, 0, 0, 0, 0, 1});
}

void Translation(std::vector<float>& m, float tx, float ty, float tz) {
  const float r[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1};
  m.insert(m.end(), r, r + 16);
}

// UploadBoneMatrixAll for n bones: STCYCL, FLUSHA, BASE, OFFSET, the tag
// and (count, 28) to TOPS, NOPs, the first 63 matrices to qword 28, MSCAL 2;
// beyond 63 a second group: tag and (n - 63, 280), NOP, the rest to 280, MSCAL 2.
void AddBoneUploadAll(Stream& s, const std::vector<float>& mats) {
  const uint32_t n = uint32_t(mats.size() / 16);
  const uint32_t base = 28 + 4 * n;
  const uint32_t first = n < 63 ? n : 63;
  s.Code(kStcycl, 0, 0x0404).Code(kFlusha).Code(kBase, 0, base).Code(kOffset, 0, (1024 - base) / 2);
  s.Unpack(V4_32, 2, 0, true).Tag(MakeGifTag(0, true, 0, {})).W(first).W(28).W(0).W(0);
  s.Code(kNop).Code(kNop);
  s.Unpack(V4_32, (4 * first) & 0xFF, 28, false);
  for (uint32_t k = 0; k < 16 * first; ++k) s.F(mats[k]);
  s.Mscal(cMpgUploadBoneMatrixAll);
  if (n > 63) {
    s.Unpack(V4_32, 2, 0, true).Tag(MakeGifTag(0, true, 0, {})).W(n - 63).W(280).W(0).W(0);
    s.Code(kNop);
    s.Unpack(V4_32, (4 * (n - 63)) & 0xFF, 280, false);
    for (uint32_t k = 16 * 63; k < 16 * n; ++k) s.F(mats[k]);
    s.Mscal(cMpgUploadBoneMatrixAll);
  }
}

// A skinned packet: positions, colours, UVs (V4_32 integers), weights (floats
// with bone addresses in their low bits), optional normals.
struct SkinVert {
  int32_t x, y, z;
  uint32_t rgba;
  float w[4];
  uint32_t bone[4];
  int32_t nx, ny, nz, k;
};
void AddSkin(Stream& s, uint32_t entry, const std::vector<SkinVert>& vs, bool weights, bool normals) {
  const uint32_t n = uint32_t(vs.size());
  s.Code(kStcycl, 0, 0x0404).Unpack(V4_32, 1, 0, true).Tag(MakeGifTag(n, true, 0, {2, 1, 4}, true, 4 | 8 | 0x10));
  s.Unpack(V4_32, n, 1, true);
  for (auto& v : vs) s.W(uint32_t(v.x)).W(uint32_t(v.y)).W(uint32_t(v.z)).W(kFloat1);
  s.Unpack(V4_8, n, 1 + n, true, true);
  for (auto& v : vs) s.W(v.rgba);
  s.Unpack(V4_32, n, 1 + 2 * n, true);
  for (size_t k = 0; k < n; ++k) s.W(0).W(0).W(kFloat1).W(0);
  uint32_t at = 1 + 3 * n;
  if (weights) {
    s.Unpack(V4_32, n, at, true);
    for (auto& v : vs)
      for (int b = 0; b < 4; ++b) s.W((FloatBits(v.w[b]) & 0xFFFF0000u) | v.bone[b]);
    at += n;
  }
  if (normals) {
    s.Unpack(V4_32, n, at, true);
    for (auto& v : vs) s.W(uint32_t(v.nx)).W(uint32_t(v.ny)).W(uint32_t(v.nz)).W(uint32_t(v.k));
  }
  s.Mscal(entry);
}

TEST_F(SkinProgram, LargestPacketAfterTheBoneUploadStaysInVuMemory) {
  // 126 bones (two groups): BASE 532, OFFSET 246. Bone k moves by (k, 0, 0).
  std::vector<float> mats;
  for (int k = 0; k < 126; ++k) Translation(mats, float(k), 0, 0);
  Stream s(arena, 256 * 1024);
  AddFlatScreen(s);
  AddBoneUploadAll(s, mats);  // the groups run in buffers A (532) and B (778); the next packet goes to A
  // The largest packet of entry 20 (positions, colours, UVs, weights) that
  // fits a 246-qword buffer: 61 vertices, 245 qwords.
  std::vector<SkinVert> vs;
  for (int k = 0; k < 61; ++k) {
    const uint32_t bone = 28 + 4 * uint32_t(2 * k);
    vs.push_back({k, 2 * k, 7, 0x80102030u, {0.25f, 0, 0, 0}, {bone, 0, 0, 0}, 0, 0, 0, 0});
  }
  // Buffer B holds a sentinel: the output must not reach it.
  s.QwordsI(778, std::vector<uint32_t>(4 * 246, 0xDEADBEEFu));
  AddSkin(s, cMpgPipe_XYZ_RGBA_UV_NOCULL_ALL, vs, true, false);
  SendVif1(s.Finish());
  EXPECT_EQ(Host::Diag::Count(), 0u) << Host::Diag::Last();
  auto xyz = Only({XYZF2, XYZF3});
  ASSERT_EQ(xyz.size(), 61u);
  for (int k = 0; k < 61; ++k) {
    // One bone: p x B0 whatever w0 holds.
    EXPECT_EQ(X(xyz[k].second), uint32_t(2048 + k + 2 * k) * 16) << k;
    EXPECT_EQ(Y(xyz[k].second), uint32_t(2048 + 2 * k) * 16) << k;
  }
  // The bone matrices, the draw context and the other buffer are intact.
  for (int k = 0; k < 126; ++k) ASSERT_EQ(Mem(28 + 4 * k + 3).f[0], float(k)) << k;
  EXPECT_EQ(Mem(12).f[0], 1.0f);
  EXPECT_EQ(Mem(3).f[0], 2048.0f);
  for (uint32_t q = 778; q < 1024; ++q) ASSERT_EQ(Mem(q).u[0], 0xDEADBEEFu) << q;
}

TEST_F(SkinProgram, WeightsBlendBones) {
  std::vector<float> mats;
  Translation(mats, 100, 0, 0);
  Translation(mats, 0, 200, 0);
  Stream s(arena);
  AddFlatScreen(s);
  AddBoneUploadAll(s, mats);
  std::vector<SkinVert> vs = {{1, 1, 0, 0x80808080u, {0.5f, 0.5f, 0, 0}, {28, 32, 0, 0}, 0, 0, 0, 0}};
  AddSkin(s, cMpgPipe_XYZ_RGBA_UV_NOCULL_ALL, vs, true, false);
  SendVif1(s.Finish());
  auto xyz = Only({XYZF2, XYZF3});
  ASSERT_EQ(xyz.size(), 1u);
  // 0.5 (101, 1) + 0.5 (1, 201), within the weights' low-bit perturbation.
  EXPECT_NEAR(X(xyz[0].second) / 16.0, 2048 + 51, 0.1);
  EXPECT_NEAR(Y(xyz[0].second) / 16.0, 2048 + 101, 0.1);
}

TEST_F(SkinProgram, TwoBoneFormPicksTheMatrixByAlpha) {
  Stream s(arena);
  s.DoubleBuffer(28, 498);
  // Bone uploads A, B: VF1-VF4 and VF5-VF8 take positions straight to the screen.
  s.Code(kStcycl, 0, 0x0404).Unpack(V4_32, 9, 0, true).Tag(MakeGifTag(0, true, 0, {}));
  const float a[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2048, 2048, 0, 1};
  const float b[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1000, 1000, 0, 1};
  for (float v : a) s.F(v);
  for (float v : b) s.F(v);
  s.Mscal(cMpgUploadBoneMatrixAB);
  s.Unpack(V4_32, 1, 0, true).Tag(MakeGifTag(2, true, 0, {2, 1, 4}, true, 4));
  s.Unpack(V4_32, 2, 1, true).F(1).F(2).F(3).F(1).F(1).F(2).F(3).F(1);
  s.Unpack(V4_8, 2, 3, true, true).W(0x80000000u).W(0x81000000u);
  s.Unpack(V4_32, 2, 5, true).F(0).F(0).F(1).W(0).F(0).F(0).F(1).W(0);
  s.Mscal(cMpgPipe_NC_XYZ_RGBA_UV_NOCULL_2BONE);
  SendVif1(s.Finish());
  auto xyz = Only({XYZF2, XYZF3});
  auto col = Only({RGBAQ});
  ASSERT_EQ(xyz.size(), 2u);
  EXPECT_EQ(X(xyz[0].second), 2049u * 16);
  EXPECT_EQ(X(xyz[1].second), 1001u * 16);
  EXPECT_EQ((col[1].second >> 24) & 0xFF, 129u);
}

TEST_F(SkinProgram, DiffuseAndSpecularLighting) {
  Stream s(arena);
  s.DoubleBuffer(28, 498);
  AddFlatScreen(s);
  // Light directions: light 0 along +z (column x), the specular direction +z (column w).
  s.Qwords(20, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1});
  // Colours: light 0 (1, 0.5, 2), ambient (0.25, 0.25, 0.25).
  s.Qwords(23, {1, 0.5f, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.25f, 0.25f, 0.25f, 0});
  std::vector<SkinVert> vs = {
      {0, 0, 0, 0x20C8C8C8u, {}, {}, 0, 0, 4096, 4},    // facing the light
      {1, 0, 0, 0x20C8C8C8u, {}, {}, 0, 0, -4096, 4},   // facing away: ambient only
      {2, 0, 0, 0x20C8C8C8u, {}, {}, 0, 0, 2048, 4},    // half way
  };
  AddSkin(s, cMpgPipe_1_XYZ_RGBA_UV_NOCULL_DIFFUSE_SPECULAR, vs, false, true);
  SendVif1(s.Finish());
  auto col = Only({RGBAQ});
  ASSERT_EQ(col.size(), 3u);
  auto c = [&](int k, int ch) { return uint32_t(col[k].second >> (8 * ch)) & 0xFF; };
  // 200 x (1 + 0.25) capped at 255; 200 x 0.75; 200 x 2.25 capped.
  EXPECT_EQ(c(0, 0), 250u);
  EXPECT_EQ(c(0, 1), 150u);
  EXPECT_EQ(c(0, 2), 255u);
  EXPECT_EQ(c(0, 3), 4u);  // d = 1: s = 1, alpha = k x s
  EXPECT_EQ(c(1, 0), 50u);
  EXPECT_EQ(c(1, 3), 0u);
  EXPECT_EQ(c(2, 0), 150u);  // 200 x (0.5 + 0.25)
}

// ---- particles ----

class ParticleProgram : public Vu1Fixture {
 protected:
  void SetUp() override {
    Vu1Fixture::SetUp();
    Load(GetKyrVu1MicroCodeParticles());
  }
  // The per-view uploads: GIF tag, corner UVs, screen and clip matrices and
  // the viewpoint; then the group parameters.
  void Setup(Stream& s) {
    s.DoubleBuffer(28, 498).Code(kStcycl, 0, 0x0404);
    s.Unpack(V4_32, 1, 0, true).D(0x902A400000008000ull).D(0x0000000424242412ull).Mscal(cMpgUpload_GiftagParameters);
    s.Strow(0u, 0u, kFloat1, 0u).Stmask(kMaskXYDataZWRow).Unpack(V2_32, 4, 0, true, false, true);
    s.F(0).F(0).F(0).F(1).F(1).F(0).F(1).F(1).Mscal(cMpgUpload_UVParameters);
    // Screen: X = 2048 + 10 x / z, Y = 2048 + 10 y / z; clip |x|, |y| <= z.
    s.Unpack(V4_32, 9, 0, true);
    const float scr[16] = {10, 0, 0, 0, 0, 10, 0, 0, 2048, 2048, 0, 1, 0, 0, 100, 0};
    const float clip[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    for (float v : scr) s.F(v);
    for (float v : clip) s.F(v);
    s.F(0).F(0).F(0).F(1).Mscal(cMpgUpload_ScreenParameters);
    // Birth colour (200, 100, 0, 128), fade (0, 100, 200, 0), size 1 x 2, blur 0, growth 0, maxAge 100.
    s.Unpack(V4_8, 2, 0, true, true).W(0x800064C8u).W(0x00C86400u);
    s.Unpack(V4_32, 1, 2, true).F(1).F(2).F(0).F(0);
    s.Unpack(S32, 1, 3, true).W(100).Mscal(cMpgUpload_ParticleParameters);
  }
  struct Part {
    float x, y, z, age, vx, vy, vz;
  };
  void AddParticles(Stream& s, std::vector<Part> ps) {
    s.Unpack(V4_32, 86, 0, true);
    for (size_t k = 0; k < 43; ++k) {
      Part p = k < ps.size() ? ps[k] : Part{0, 0, 10, -1, 0, 0, 0};
      s.F(p.x).F(p.y).F(p.z).F(p.age).F(p.vx).F(p.vy).F(p.vz).W(0);
    }
    s.Mscal(cMpgPipe_Particle);
  }
};

TEST_F(ParticleProgram, FirstAgeNegativeSendsOnlyTheTag) {
  Stream s(arena);
  Setup(s);
  AddParticles(s, {{0, 0, 10, -1, 0, 0, 0}});
  SendVif1(s.Finish());
  auto regs = gs.Regs();
  ASSERT_EQ(regs.size(), 5u);  // four upload kicks and the packet's: PRIM only
  for (auto& r : regs) EXPECT_EQ(r.first, uint32_t(PRIM));
  EXPECT_EQ(Mem(28 + 110).u[0] & 0xFFFF, 0x8000u);  // NLOOP 0, EOP
}

TEST_F(ParticleProgram, ParticlesBecomeStretchedQuads) {
  Stream s(arena);
  Setup(s);
  AddParticles(s, {
                      {0, 0, 10, 50, 1, 0, 0},      // moving along x, half its life
                      {100, 0, 10, 0, 0, 0, 1},      // outside: skipped
                      {0, 0, 20, 0, 0, 0, 0},        // no velocity: collapses onto its centre
                      {1, 1, 10, 0, -1, -1, -10},    // straight toward the viewpoint
                  });
  SendVif1(s.Finish());
  EXPECT_EQ(Host::Diag::Count(), 0u) << Host::Diag::Last();
  // The particles' tag names XYZF2 (descriptor 4) for the corners.
  auto xyz = Only({XYZF2, XYZF3});
  auto col = Only({RGBAQ});
  ASSERT_EQ(xyz.size(), 12u);  // three particles written
  ASSERT_EQ(col.size(), 3u);
  EXPECT_EQ(uint32_t(col[0].second) & 0xFFFFFFFFu, 0x40646464u);  // halfway from (200,100,0,128) to (0,100,200,0)
  for (int k = 0; k < 4; ++k) EXPECT_EQ(xyz[k].first, k < 2 ? uint32_t(XYZF3) : uint32_t(XYZF2));
  // e = -z, d = +x: s = d x e = (0, 1, 0), u = e x s = (1, 0, 0); H = 2, W = 1, L = H.
  // C = P + 2x, A = P + y, B = P - y, D = P - 2x; X = 2048 + x, Y = 2048 + y at z 10.
  EXPECT_EQ(X(xyz[0].second), 2050u * 16);
  EXPECT_EQ(Y(xyz[1].second), 2049u * 16);
  EXPECT_EQ(Y(xyz[2].second), 2047u * 16);
  EXPECT_EQ(X(xyz[3].second), 2046u * 16);
  for (int p = 1; p < 3; ++p)
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(xyz[4 * p + k].second, xyz[4 * p].second) << p << " " << k;  // a point: nothing drawn
    }
}

}  // namespace
