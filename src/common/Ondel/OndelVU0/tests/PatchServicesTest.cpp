/*
 * Runs the patch entries of the VU0 program on the host's VU0 and checks them against the control
 * points, QuadPatch::Interpolate and a forward bilinear map. The fixture uploads the program anew
 * before each test. Most tests then write inputs straight into VU0 registers and data memory,
 * start an entry with VCallMs and read the results back from the same unit. HwSendPatchNet and
 * HwPatchPoint cover the path the engine uses, where the net must be sent before a point is
 * evaluated.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "common/Math/QuadPatch.h"
#include "common/Ondel/OndelVU0/HwPatch.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "platform/diag/Diag.h"
#include "platform/dma/Dma.h"
#include "platform/vu/Vu.h"

using KyrEngine::VU0_MPG_Manager;
using KyrMath::QuadPatch;
using KyrMath::Vector2;
using KyrMath::Vector3;
using namespace OndelEngine;

namespace {

class PatchServices : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Dma::ResetAll();
    Host::Vu::ClearPrograms();
    Host::Diag::Clear();
    GetOndelVu0MicroCode();
    RegisterOndelVu0MicroCode();
    // currentlyLoadedMPG is static and outlives a test, so without this the download could be
    // skipped as already done.
    VU0_MPG_Manager::ForceInvalidate();
    VU0_MPG_Manager::Download_MPG(GetOndelVu0MicroCode());
  }
  Host::Vu::Unit& vu = Host::Vu::Vu0();

  // A curved net: every control point different.
  static QuadPatch Curved() {
    // The i * j term twists the net out of a plane. Row i runs along v and column j along u:
    // net[1][2] is (2.3, 0.8, 0.34).
    QuadPatch q;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        q.net[i][j] = Vector3(float(j) * 1.1f + 0.1f * float(i), float(i) * 0.9f - 0.05f * float(j),
                              0.37f * float(i * j) - 0.2f * float(j));
    return q;
  }
  static QuadPatch Planar(float size) {
    // Evenly spaced control points make the surface linear in u and v, so the point at (u, v) is
    // (size * u, size * v, 0). With size 3, net[i][j] is simply (j, i, 0).
    QuadPatch q;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) q.net[i][j] = Vector3(size * float(j) / 3.0f, size * float(i) / 3.0f, 0.0f);
    return q;
  }
  void PutNet(uint32_t at, const QuadPatch& q) {
    // One qword per control point, row by row. Copying 12 bytes leaves each w as it was.
    for (int k = 0; k < 16; ++k) std::memcpy(vu.Mem(at + uint32_t(k)).f, &q.net[k / 4][k % 4], 12);
  }
  Vector3 MemPoint(uint32_t at, int i, int j) {
    const float* f = vu.Mem(at + uint32_t(4 * i + j)).f;
    return Vector3(f[0], f[1], f[2]);
  }
};

TEST_F(PatchServices, NetLoadedOverVif0EvaluatesWithExactCorners) {
  const QuadPatch q = Curved();
  HwSendPatchNet(q);
  EXPECT_EQ(Host::Diag::Count(), 0u);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(std::memcmp(vu.vf[1 + k].f, &q.net[k / 4][k % 4], 12), 0) << k;
  EXPECT_EQ(vu.vf[20].f[0], 1.0f);
  struct {
    float u, v;
    Vector3 expect;
  } corners[] = {{0, 0, q.net[0][0]}, {1, 0, q.net[0][3]}, {0, 1, q.net[3][0]}, {1, 1, q.net[3][3]}};
  // At a corner one control point has weight 1 and the others 0, so the result must match exactly;
  // inside the patch rounding may differ and a tolerance is used.
  for (const auto& c : corners) {
    const Vector3 p = HwPatchPoint(c.u, c.v);
    EXPECT_EQ(p.x, c.expect.x);
    EXPECT_EQ(p.y, c.expect.y);
    EXPECT_EQ(p.z, c.expect.z);
  }
  const Vector3 mid = HwPatchPoint(0.3f, 0.7f);
  const Vector3 ref = q.Interpolate(0.3f, 0.7f);
  EXPECT_NEAR(mid.x, ref.x, 1e-5f);
  EXPECT_NEAR(mid.y, ref.y, 1e-5f);
  EXPECT_NEAR(mid.z, ref.z, 1e-5f);
  EXPECT_NEAR(vu.vf[23].f[0], 0.7f, 1e-7f);
  // The spare entries load the net too; the box test's inputs replace it.
  std::memset(vu.vf[1].f, 0, 16);
  for (uint32_t e : {cWaterPipeVU0_UNUSED, cWaterPipeVU0_LoadPatchNet_70, cWaterPipeVU0_LoadPatchNet_80}) {
    std::memset(vu.vf[1].f, 0, 16);
    ASSERT_TRUE(Host::Vu::VCallMs(e));
    EXPECT_EQ(vu.vf[1].f[0], q.net[0][0].x);
  }
}

TEST_F(PatchServices, HalvingSplitsByDeCasteljauAndFlagsTheChildrenMissed) {
  const QuadPatch q = Curved();
  PutNet(100, q);
  // VI1 addresses the source net, VI2 and VI3 the two children A and B, each 16 qwords long, so
  // the areas at 100, 120 and 140 do not overlap. VF9.xy is the point to test; VI4 and VI5 come
  // back nonzero when it misses A or B.
  vu.vi[1] = 100;
  vu.vi[2] = 120;
  vu.vi[3] = 140;
  // A point far outside the net, so both children must be flagged as missed.
  vu.vf[9].f[0] = -50.0f;
  vu.vf[9].f[1] = -50.0f;
  ASSERT_TRUE(Host::Vu::VCallMs(cWaterPipeVU0_PatchSubdivide_U));
  EXPECT_NE(vu.vi[4], 0);
  EXPECT_NE(vu.vi[5], 0);
  // A's u = 1 edge and B's u = 0 edge are the original curve at u = 1/2.
  HwSendPatchNet(q);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(MemPoint(120, i, 0).x, q.net[i][0].x);
    EXPECT_EQ(MemPoint(120, i, 3).x, MemPoint(140, i, 0).x);
    EXPECT_EQ(MemPoint(140, i, 3).y, q.net[i][3].y);
  }
  // The registers hold the unsplit net here, so this evaluates the parent. Row 0 is a straight
  // line from (0, 0, 0) to (3.3, -0.15, -0.6), which puts the split point at x = 1.65, z = -0.3.
  const Vector3 m = HwPatchPoint(0.5f, 0.0f);
  EXPECT_NEAR(MemPoint(120, 0, 3).x, m.x, 1e-5f);
  EXPECT_NEAR(MemPoint(120, 0, 3).z, m.z, 1e-5f);

  // Along v on a planar 3 x 3 net: the shared edge y = 1.5 lies in both.
  PutNet(100, Planar(3.0f));
  // A covers y from 0 to 1.5 and B from 1.5 to 3. So y = 0.5 misses B alone, 2.5 misses A alone
  // and 3.5 misses both. The loop sets just the point and relies on VI1 to VI3 still holding the
  // addresses from the U split.
  struct {
    float y;
    bool outA, outB;
  } cases[] = {{1.5f, false, false}, {0.5f, false, true}, {2.5f, true, false}, {3.5f, true, true}};
  for (const auto& c : cases) {
    vu.vf[9].f[0] = 1.0f;
    vu.vf[9].f[1] = c.y;
    ASSERT_TRUE(Host::Vu::VCallMs(cWaterPipeVU0_PatchSubdivide_V));
    EXPECT_EQ(vu.vi[4] != 0, c.outA) << c.y;
    EXPECT_EQ(vu.vi[5] != 0, c.outB) << c.y;
    EXPECT_EQ(MemPoint(120, 3, 0).y, 1.5f);
    EXPECT_EQ(MemPoint(140, 0, 2).y, 1.5f);
  }
}

// Forward bilinear over the corners (x, y).
Vector2 Bilinear(const Vector3& p00, const Vector3& p03, const Vector3& p30, const Vector3& p33, float s, float t) {
  const Vector3 a = p00 + (p03 - p00) * s, b = p30 + (p33 - p30) * s;
  const Vector3 r = a + (b - a) * t;
  return Vector2(r.x, r.y);
}

TEST_F(PatchServices, InverseBilinearTakesEachBranch) {
  const Vector3 square[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};  // P00, P03, P30, P33
  // With these corners x = s + 0.5st and y = t + 0.5st. For the point (1, 0.9) that gives s = t +
  // 0.1 and 0.5t² + 1.05t - 0.9 = 0, so t is about 0.654 and s about 0.754.
  const Vector3 trapezoid[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.5f, 1.5f, 0}};  // edges not parallel
  // Here x = s - 0.8st and y = t - 0.8st. The point (1, 1) needs s = t and 0.8s² - s + 1 = 0,
  // whose discriminant is 1 - 3.2 = -2.2.
  const Vector3 concave[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.2f, 0.2f, 0}};
  const Vector3 point[4] = {{2, 2, 0}, {2, 2, 0}, {2, 2, 0}, {2, 2, 0}};
  struct Case {
    const char* what;
    const Vector3* c;
    Vector2 p;
    bool solved;
  } cases[] = {
      {"parallel edges (linear)", square, {0.25f, 0.75f}, true},
      {"parallel and degenerate", point, {2.0f, 2.0f}, false},
      {"quadratic", trapezoid, {1.0f, 0.9f}, true},
      {"negative discriminant", concave, {1.0f, 1.0f}, false},
      {"outside the tolerance", square, {1.5f, 0.5f}, false},
      {"just inside the tolerance", square, {1.005f, -0.005f}, true},
  };
  for (const Case& c : cases) {
    // The corners are supplied both as a net in memory at VI1 and in VF1 to VF4, so one loop body
    // serves both entries.
    for (uint32_t entry : {cWaterPipeVU0_SolveInverseBilinearInterpolation,
                           cWaterPipeVU0_SolveInverseBilinearInterpolation_II}) {
      QuadPatch q = Planar(1.0f);
      q.net[0][0] = c.c[0];
      q.net[0][3] = c.c[1];
      q.net[3][0] = c.c[2];
      q.net[3][3] = c.c[3];
      PutNet(60, q);
      for (int k = 0; k < 4; ++k) std::memcpy(vu.vf[1 + k].f, &c.c[k], 12);
      vu.vi[1] = 60;
      vu.vf[9].f[0] = c.p.x;
      vu.vf[9].f[1] = c.p.y;
      ASSERT_TRUE(Host::Vu::VCallMs(entry));
      EXPECT_EQ(vu.vi[3] == 1, c.solved) << c.what << " entry " << entry;
      // Without a solution there is no (s, t) in VF17 to map back. The second condition also stops
      // a failed expectation from causing further misleading ones.
      if (!c.solved || vu.vi[3] != 1) continue;
      // Mapping (s, t) forward again checks the solution without the test having to know the
      // expected root.
      const Vector2 back = Bilinear(c.c[0], c.c[1], c.c[2], c.c[3], vu.vf[17].f[0], vu.vf[17].f[1]);
      EXPECT_NEAR(back.x, c.p.x, 1e-5f) << c.what;
      EXPECT_NEAR(back.y, c.p.y, 1e-5f) << c.what;
    }
  }
}

TEST_F(PatchServices, BilinearWaveInterpolationBlendsHeightsAndNormals) {
  // Samples of the plane h0 = 0.5 x - 0.25 y + 2 on a 2 x 2 cell grid; full
  // heights 1 above it.
  const float C[8][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}};
  // Each register holds x, y, base height and full height. Bilinear blending reproduces a plane
  // exactly, up to rounding, so the expected values have a closed form.
  for (int k = 0; k < 8; ++k) {
    const float x = C[k][0] * 2.0f, y = C[k][1] * 2.0f, h0 = 0.5f * x - 0.25f * y + 2.0f;
    vu.vf[1 + k].f[0] = x;
    vu.vf[1 + k].f[1] = y;
    vu.vf[1 + k].f[2] = h0;
    vu.vf[1 + k].f[3] = h0 + 1.0f;
  }
  vu.vf[30].f[0] = 0.25f;
  vu.vf[30].f[1] = 0.5f;
  ASSERT_TRUE(Host::Vu::VCallMs(cWaterPipeVU0_BilinearWaveInterpolate));
  // A quarter and a half of a cell 2 units wide give (0.5, 1), where h0 = 0.25 - 0.25 + 2 = 2. The
  // normal follows from the plane's slopes as (-0.5, 0.25, 1), normalized.
  const float x = 0.5f, y = 1.0f, h0 = 0.5f * x - 0.25f * y + 2.0f;
  EXPECT_NEAR(vu.vf[29].f[2], h0, 1e-6f);
  EXPECT_NEAR(vu.vf[29].f[3], h0 + 1.0f, 1e-6f);
  const Vector3 n = Vector3(-0.5f, 0.25f, 1.0f).Normalized();
  EXPECT_NEAR(vu.vf[25].f[0], n.x, 1e-6f);
  EXPECT_NEAR(vu.vf[25].f[1], n.y, 1e-6f);
  EXPECT_NEAR(vu.vf[25].f[2], n.z, 1e-6f);
}

TEST_F(PatchServices, WithoutTheProgramTheNetUploadIsReportedNotRun) {
  // SetUp has registered the program, so the registry must be emptied again here.
  Host::Vu::ClearPrograms();
  HwSendPatchNet(Curved());
  EXPECT_GT(Host::Diag::Count(), 0u);
}

}  // namespace
