#include <gtest/gtest.h>

#include <cstring>

#include "common/Math/Matrix.h"
#include "common/Ondel/OndelVU0/HwAABB_Clip.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "platform/diag/Diag.h"
#include "platform/dma/Dma.h"
#include "platform/dma/HwRegs.h"
#include "platform/vu/Vu.h"

using KyrEngine::HwAABB_Clip;
using KyrEngine::HwAABB_Clip_GetClosestZ;
using KyrEngine::VU0_MPG_Manager;
using KyrMath::Box3;
using KyrMath::Matrix44;

namespace {

class BoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Dma::ResetAll();
    Host::Vu::ClearPrograms();
    Host::Diag::Clear();
    OndelEngine::GetOndelVu0MicroCode();
    OndelEngine::RegisterOndelVu0MicroCode();
    VU0_MPG_Manager::ForceInvalidate();
    VU0_MPG_Manager::Download_MPG(OndelEngine::GetOndelVu0MicroCode());
  }
};

TEST_F(BoxTest, ImageHasTheUploadLayout) {
  const uint8_t* img = static_cast<const uint8_t*>(OndelEngine::GetOndelVu0MicroCode());
  uint64_t tag;
  uint32_t vif[2];
  std::memcpy(&tag, img, 8);
  std::memcpy(vif, img + 8, 8);
  EXPECT_EQ(tag & 0xFFFF, 185u);         // QWC
  EXPECT_EQ((tag >> 28) & 7, 1u);         // CNT
  EXPECT_EQ(vif[0], 0u);                  // NOP
  EXPECT_EQ(vif[1], 0x4A000000u);         // MPG 256 (NUM 0) at 0
  uint32_t mid[2];
  std::memcpy(mid, img + 16 + 256 * 8, 8);
  EXPECT_EQ(mid[0], 0u);
  EXPECT_EQ(mid[1], 0x4A710100u);         // MPG 113 at 256
  std::memcpy(&tag, img + 16 + 185 * 16, 8);
  EXPECT_EQ((tag >> 28) & 7, 7u);         // END
  EXPECT_EQ(Host::Diag::Count(), 0u);
}

TEST_F(BoxTest, ClassifiesBoxes) {
  struct Case {
    Box3 box;
    int expect;
  };
  const Case cases[] = {
      {Box3(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), 0},         // inside
      {Box3(2.0f, -0.5f, -0.5f, 3.0f, 0.5f, 0.5f), 0x41},        // wholly x > w
      {Box3(0.5f, -0.5f, -0.5f, 1.5f, 0.5f, 0.5f), 0x01},        // straddles x = w
      {Box3(-3.0f, -0.5f, -0.5f, -2.0f, 0.5f, 0.5f), 0x82},      // wholly x < -w
      {Box3(-2.0f, -2.0f, -0.5f, 2.0f, 2.0f, 0.5f), 0x0F},       // reaches beyond four sides
      {Box3(-0.5f, -0.5f, 1.5f, 0.5f, 0.5f, 4.0f), (0x10 << 6) | 0x10},  // wholly beyond z = w
      {Box3(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f), 0},          // on the planes counts inside
  };
  const Matrix44 I;
  for (const Case& c : cases) {
    EXPECT_EQ(HwAABB_Clip(&I, &c.box), c.expect) << c.box.mn.x << "," << c.box.mx.x;
  }
  EXPECT_EQ(Host::Diag::Count(), 0u);
}

TEST_F(BoxTest, ClosestDepthIsTheSmallestW) {
  const Matrix44 I;
  const Box3 unit(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
  EXPECT_EQ(HwAABB_Clip(&I, &unit), 0);
  EXPECT_EQ(HwAABB_Clip_GetClosestZ(), 1.0f);
  // w = z + 10 (column 3 takes z), so the nearest corner is at min z.
  Matrix44 M;
  M.m[2][3] = 1.0f;
  M.m[3][3] = 10.0f;
  const Box3 b(-1.0f, -1.0f, 2.0f, 1.0f, 1.0f, 5.0f);
  EXPECT_EQ(HwAABB_Clip(&M, &b), 0);
  EXPECT_EQ(HwAABB_Clip_GetClosestZ(), 12.0f);
  // A negative w makes every corner judge against |w|.
  Matrix44 N;
  N.m[3][3] = -4.0f;
  const Box3 c(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_EQ(HwAABB_Clip(&N, &c), 0);
  EXPECT_EQ(HwAABB_Clip_GetClosestZ(), -4.0f);
}

TEST_F(BoxTest, KickOfTheLoadedProgramStartsNoTransfer) {
  const void* prog = OndelEngine::GetOndelVu0MicroCode();
  EXPECT_EQ(VU0_MPG_Manager::currentlyLoadedMPG, prog);
  Host::Hw::D0_TADR = 0x1230;
  std::memset(Host::Vu::Vu0().Micro(), 0, 8 * 512);
  Host::Vu::Vu0().NoteMicroWrite();
  VU0_MPG_Manager::Kick_VU0_MPG_XFer(prog);
  EXPECT_EQ(uint32_t(Host::Hw::D0_TADR), 0x1230u);
  // VU0 no longer holds the program: the test is refused with a diagnostic.
  const Matrix44 I;
  const Box3 b(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
  HwAABB_Clip(&I, &b);
  EXPECT_EQ(Host::Diag::Count(), 1u);
  EXPECT_NE(Host::Diag::Last().find("vu0"), std::string::npos);
  // After forgetting it, the same chain is sent again.
  VU0_MPG_Manager::ForceInvalidate();
  VU0_MPG_Manager::Download_MPG_ASYNC(prog);
  VU0_MPG_Manager::Sync_VU0_MPG_XFer();
  Host::Diag::Clear();
  const Box3 right(2.0f, -0.5f, -0.5f, 3.0f, 0.5f, 0.5f);
  EXPECT_EQ(HwAABB_Clip(&I, &right), 0x41);
  EXPECT_EQ(Host::Diag::Count(), 0u);
}

}  // namespace
