/*
 * Checks the wave program's upload image, its group entry against WaveGroupStep on the main
 * processor, and its row bookkeeping. The fixture registers both the wave and the patch program
 * but uploads neither, so a test that runs an entry downloads the program it needs first. Inputs
 * are placed in VU0 registers and data memory, and results are read back from the registers after
 * VCallMs.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/OndelVU0_SimulateH2O.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "platform/diag/Diag.h"
#include "platform/dma/Dma.h"
#include "platform/vu/Vu.h"

using KyrEngine::VU0_MPG_Manager;
using namespace OndelEngine;

namespace {

class WaveProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Dma::ResetAll();
    Host::Vu::ClearPrograms();
    Host::Diag::Clear();
    GetOndelVu0_SimulateH2O_MicroCode();
    RegisterOndelVu0_SimulateH2O_MicroCode();
    GetOndelVu0MicroCode();
    RegisterOndelVu0MicroCode();
    // Makes the first download in a test a real transfer, whatever the test before left loaded.
    VU0_MPG_Manager::ForceInvalidate();
  }
};

TEST_F(WaveProgram, ImageHasTheUploadLayout) {
  const uint8_t* img = static_cast<const uint8_t*>(GetOndelVu0_SimulateH2O_MicroCode());
  uint64_t tag;
  uint32_t vif[2];
  std::memcpy(&tag, img, 8);
  std::memcpy(vif, img + 8, 8);
  // 141 instructions of 8 bytes are 1128 bytes, or 70.5 qwords, rounded up to 71. The MPG code
  // sits in the upper half of the tag's qword and is not counted.
  EXPECT_EQ(tag & 0xFFFF, 71u);             // QWC
  EXPECT_EQ((tag >> 28) & 7, 1u);           // CNT
  EXPECT_EQ(vif[0], 0u);                    // NOP
  EXPECT_EQ(vif[1], 0x4A000000u | 141u << 16);  // MPG 141 at 0
  std::memcpy(&tag, img + 16 + 71 * 16, 8);
  EXPECT_EQ((tag >> 28) & 7, 7u);           // END
}

// The entry computes the group the main processor's kernel computes, and it
// is only callable while the wave program is resident.
TEST_F(WaveProgram, GroupEntryMatchesTheKernelsArithmetic) {
  Host::Vu::Unit& vu = Host::Vu::Vu0();
  VU0_MPG_Manager::Download_MPG(GetOndelVu0_SimulateH2O_MicroCode());
  // The last constant depends on the seventh: 2 - 4 * 0.054 = 1.784. Change both together.
  const WaveStepConstants k{-52.0f, 0.03f, 3.0f, 0.7f, 0.2f, 0.992f, 0.054f, 2.0f - 4.0f * 0.054f};
  const WaveLanes X{{128.1f, 128.2f, 128.3f, 128.4f}}, Y{{-1.0f, 5.0f, 12.0f, -30.0f}};
  const WaveLanes Zp{{512.45f, 512.5f, 512.55f, 512.6f}}, W{{5.0f, 4.0f, 3.0f, 2.0f}}, F{{0.1f, 0.1f, 0.2f, 0.2f}};
  const float zRow[6] = {0.01f, 0.02f, -0.03f, 0.04f, 0.05f, -0.06f};  // left, 4 lanes, right
  const float zPrev[4] = {0.0f, 0.01f, 0.02f, 0.03f}, down[4] = {0.1f, 0.0f, -0.1f, 0.2f};
  const float up[4] = {-0.2f, 0.1f, 0.0f, 0.3f}, rest[4] = {1.0f, 1.1f, 1.2f, 1.3f}, foam[4] = {0.5f, 0.0f, 0.3f, 2.0f};
  // Memory: z(t) row at 121 (left lane in 120.w, right lane in 122.x).
  vu.Mem(120).f[3] = zRow[0];
  for (int l = 0; l < 4; ++l) vu.Mem(121).f[l] = zRow[1 + l];
  vu.Mem(122).f[0] = zRow[5];
  for (int l = 0; l < 4; ++l) {
    vu.Mem(24).f[l] = zPrev[l];
    vu.Mem(56).f[l] = rest[l];
    vu.Mem(88).f[l] = foam[l];
    vu.Mem(139).f[l] = down[l];
    vu.Mem(157).f[l] = up[l];
    vu.vf[3].f[l] = X.v[l];
    vu.vf[4].f[l] = Y.v[l];
    vu.vf[26].f[l] = Zp.v[l];
    vu.vf[22].f[l] = W.v[l];
    vu.vf[11].f[l] = F.v[l];
    vu.vf[25].f[l] = 0.01f;
  }
  // These addresses must agree with the memory writes above: VI4 the current row, VI5 and VI6 its
  // down and up neighbours, VI1 to VI3 the previous heights, rest heights and foam.
  vu.vi[4] = 121;
  vu.vi[5] = 139;
  vu.vi[6] = 157;
  vu.vi[1] = 24;
  vu.vi[2] = 56;
  vu.vi[3] = 88;
  vu.vi[7] = 2;  // lane w is an edge sample
  vu.vf[10] = Host::Vu::Qword{{k.aPrime, k.snakeScale, k.foamAmount, k.crest}};
  vu.vf[20] = Host::Vu::Qword{{k.foamDecay, k.damping, k.c2, k.centre}};
  // The x step of 0.4 moves the X lanes in VF3 on to the next group, as the 0.01 in VF25 does for
  // the F lanes in VF11: lane 0 of X goes from 128.1 to 128.5.
  vu.vf[1] = Host::Vu::Qword{{0.4f, 0.0f, 0.2f, 0.0f}};
  ASSERT_TRUE(Host::Vu::VCallMs(cWaterPipeVU0_WaveSimulate));

  const bool edge[4] = {false, false, false, true};
  float zNew[4], drawn[4], foamNew[4];
  // The side neighbours are the same row shifted by one float, so lane 0 sees 0.01 on its left and
  // -0.03 on its right. The edge flags must mark the lane that VI7 marks.
  WaveGroupStep(k, X, Y, Zp, W, F, zPrev, zRow + 1, zRow, zRow + 2, down, up, rest, foam, edge, zNew, drawn, foamNew);
  for (int l = 0; l < 4; ++l) {
    // Exact equality is intended: reordering the float operations on one side alone can break it.
    EXPECT_EQ(vu.vf[23].f[l], zNew[l]) << l;
    EXPECT_EQ(vu.vf[15].f[l], drawn[l]) << l;
    EXPECT_EQ(vu.vf[13].f[l], foamNew[l]) << l;
    EXPECT_FLOAT_EQ(vu.vf[3].f[l], X.v[l] + 0.4f);
    EXPECT_FLOAT_EQ(vu.vf[11].f[l], F.v[l] + 0.01f);
  }
  // An edge sample is pinned: its new height is 0 and it is drawn at its rest height of 1.3,
  // despite nonzero neighbours and foam.
  EXPECT_EQ(zNew[3], 0.0f);
  EXPECT_EQ(drawn[3], 1.3f);
  // VI4 has moved one qword, to the next group of four samples.
  EXPECT_EQ(vu.vi[4], 122);
  EXPECT_EQ(Host::Diag::Count(), 0u);

  // With the patch program back, the box test is callable again.
  VU0_MPG_Manager::Download_MPG(GetOndelVu0MicroCode());
  EXPECT_TRUE(Host::Vu::VCallMs(cWaterPipeVU0_BoxCullTest));
  EXPECT_EQ(Host::Diag::Count(), 0u);
}

TEST_F(WaveProgram, PostRowAdvancesTheRowStartLanes) {
  Host::Vu::Unit& vu = Host::Vu::Vu0();
  VU0_MPG_Manager::Download_MPG(GetOndelVu0_SimulateH2O_MicroCode());
  // Each lane encodes its own origin: qword number plus a quarter per lane, so 5.25 can only be
  // qword 5, lane y. The values and their sums are exact in float, which allows EXPECT_EQ below.
  for (uint32_t q = 0; q < 14; ++q)
    for (int l = 0; l < 4; ++l) vu.Mem(q).f[l] = float(q) + 0.25f * float(l);
  ASSERT_TRUE(Host::Vu::VCallMs(cWaterPipeVU0_WaveSimulate_Pre_Patch));
  EXPECT_EQ(vu.vf[3].f[1], 0.25f);
  EXPECT_EQ(vu.vf[1].f[0], 10.0f);
  // Needs the state the Pre_Patch call loaded. The increments come from later qwords of the same
  // block, so VF3.y becomes 0.25 + 5.25 = 5.5 and VF1.x becomes 10 + 12 = 22.
  ASSERT_TRUE(Host::Vu::VCallMs(cWaterPipeVU0_WaveSimulate_Post_Row));
  EXPECT_EQ(vu.vf[3].f[1], 0.25f + 5.25f);    // X row start + its row increment
  EXPECT_EQ(vu.vf[11].f[2], 4.5f + 9.5f);     // F
  EXPECT_EQ(vu.vf[1].f[0], 10.0f + 12.0f);    // per-group increments change per row
  EXPECT_EQ(vu.vf[25].f[3], 11.75f + 13.75f);
}

}  // namespace
