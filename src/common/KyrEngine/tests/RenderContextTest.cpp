#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>

#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/Swizzle.h"
#include "platform/console/devices/Devices.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsRegs.h"
#include "platform/gs/Vsync.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Intc.h"
#include "platform/mem/Memory.h"

using namespace KyrEngine;

namespace {

constexpr uint32_t kPoolSize = 0x2D000;
constexpr double kHz = 294912000.0;

// A render context booted as the application boots it, on the host devices,
// with its pool in console main memory and virtual time.
class RenderContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host::Clock::SetMode(Host::Clock::Mode::Virtual);
    Host::Clock::Set(0);
    Host::Vsync::Reset();
    Host::Intc::Reset();
    Host::Console::ConnectDevices();
    uint8_t* mem = Host::Mem::MainMemory() + 0x400000;
    rc = new (mem) RenderContext();
    pool = mem + ((sizeof(RenderContext) + 63) & ~size_t{63});
    rc->SetDisplayListPool(pool, kPoolSize);
    data = new (pool + kPoolSize + 64) VifDmaConstructor();
    data->SetDMA(pool + kPoolSize + 1024, 0x10000);
  }
  void TearDown() override {
    rc->ShutdownEngine();
    Host::Clock::SetMode(Host::Clock::Mode::Real);
  }
  void Boot(RenderContext::BufferDepth color, RenderContext::BufferDepth depth, bool fog, bool dof,
            RGBA8 clear = {0, 0, 0, 0}) {
    rc->InitEngine(RenderContext::c640x224, true, true, fog, dof);
    rc->SkipFirstFrame();
    rc->SetupFrameBuffer(color, depth, clear);
  }
  // One frame of the cycle with nothing drawn.
  void Frame() {
    rc->SyncVIF1();
    rc->Flip(true);
  }
  std::vector<ZRefPacket> ListEntries() {
    std::vector<ZRefPacket> out;
    DisplayListFrame& f = rc->GetConstructionFrame();
    for (auto* p = f.dmaBase; reinterpret_cast<uint8_t*>(p) < f.vdc.dmaTop; ++p) out.push_back(*p);
    return out;
  }
  static uint32_t Vif(const KyrVifCodeSpecial& c) {
    uint32_t w;
    std::memcpy(&w, &c, 4);
    return w;
  }

  RenderContext* rc = nullptr;
  uint8_t* pool = nullptr;
  VifDmaConstructor* data = nullptr;
};

TEST_F(RenderContextTest, FrameBufferLayouts) {
  struct Case {
    RenderContext::BufferDepth color, depth;
    bool fog, dof;
    uint32_t fbp1, zbp, bbp, freeBlock, maxZ;
    bool fogOn, dofOn;
  } cases[] = {
      {RenderContext::c24Bit, RenderContext::c16Bit, true, true, 140, 280, 350, 11200, 0xFFFF, false, false},
      {RenderContext::c32Bit, RenderContext::c24Bit, false, true, 140, 280, 420, 15680, 0xFFFFFF, false, true},
      {RenderContext::c32Bit, RenderContext::c24Bit, true, false, 140, 280, 420, 13440, 0xFFFFFF, true, false},
      {RenderContext::c16Bit, RenderContext::c32Bit, false, false, 70, 140, 280, 8960, 0xFFFFFFFF, false, false},
  };
  for (const Case& c : cases) {
    Boot(c.color, c.depth, c.fog, c.dof);
    EXPECT_EQ(rc->gsFBP[0], 0u);
    EXPECT_EQ(rc->gsFBP[1], c.fbp1);
    EXPECT_EQ(rc->gsZBP, c.zbp);
    EXPECT_EQ(rc->gsBBP, c.bbp);
    EXPECT_EQ(rc->freeBlock, c.freeBlock);
    EXPECT_EQ(rc->maxZBuffer, c.maxZ);
    EXPECT_EQ(rc->fog && rc->fogIsActive, c.fogOn);
    EXPECT_EQ(rc->depthOfField && rc->depthOfFieldIsActive, c.dofOn);
    // Dithering only for the 16-bit frame, in both draw environments.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(rc->dbDrawEnv[i].dthe.value.DTHE, c.color == RenderContext::c16Bit ? 1u : 0u);
  }
  // The 16-bit frame uploaded the dither matrix to the GS.
  EXPECT_EQ(Host::Gs::Instance().Register(0x44), 0x53421706ull | (0x42530617ull << 32));
}

TEST_F(RenderContextTest, PoolSplitsIntoTwoListsAndAnEmptyListIsAValidChain) {
  EXPECT_EQ(rc->displayListMaxPackets, 5759u);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(rc->packetFrame[1].dmaBase) -
                reinterpret_cast<uint8_t*>(rc->packetFrame[0].dmaBase),
            5759 * 16);

  Boot(RenderContext::c24Bit, RenderContext::c16Bit, false, false, {200, 100, 50, 0});
  // The list under construction after boot: head REF to draw environment 0.
  auto entries = ListEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].dmaTag.ID, cTagREF);
  EXPECT_EQ(entries[0].dmaTag.QWC, 34u);
  EXPECT_EQ(entries[0].dmaTag.ADDR, Host::Mem::ToAddr(&rc->dbDrawEnv[0]));
  EXPECT_EQ(Vif(entries[0].op), 0x11000000u);
  EXPECT_EQ(Vif(entries[0].flags), 0x50000022u);

  // Nothing appended: the frame still clears its buffer through DMA, VIF1,
  // the GIF and the GS, and the flip shows it.
  Frame();
  Frame();
  auto picture = Host::Gs::Instance().Picture();
  size_t centre = (224 * 640 + 320) * 4;
  EXPECT_EQ(picture[centre + 0], 200);
  EXPECT_EQ(picture[centre + 1], 100);
  EXPECT_EQ(picture[centre + 2], 50);
}

TEST_F(RenderContextTest, EndPassesFogWinsOverDepthOfField) {
  Boot(RenderContext::c32Bit, RenderContext::c24Bit, true, true);
  ASSERT_TRUE(rc->fogIsActive && rc->depthOfFieldIsActive);
  DisplayListFrame& f = rc->GetConstructionFrame();
  uint32_t b = rc->iFrame & 1;
  rc->SyncVIF1();
  std::vector<ZRefPacket> e;
  for (auto* p = f.dmaBase; reinterpret_cast<uint8_t*>(p) < f.vdc.dmaTop; ++p) e.push_back(*p);
  ASSERT_EQ(e.size(), 4u);  // head, copy alpha, fog, end
  EXPECT_EQ(e[1].dmaTag.ADDR, Host::Mem::ToAddr(&rc->dbCopyAlpha[b]));
  EXPECT_EQ(e[1].dmaTag.QWC, 173u);
  EXPECT_EQ(Vif(e[1].flags), 0x50000000u | 173);
  EXPECT_EQ(e[2].dmaTag.ADDR, Host::Mem::ToAddr(&rc->dbFogSprite[b]));
  EXPECT_EQ(e[2].dmaTag.QWC, 29u);
  EXPECT_EQ(e[3].dmaTag.ID, cTagREFE);
  EXPECT_EQ(Vif(e[3].op), 0x0700BABEu);
  rc->Flip(false);

  // Rendered once: the cleared depth 0 is the farthest, so the copied alpha
  // is 0 and the fog pass shows the fog colour alone.
  rc->SetPostProcessFogColor({255, 0, 0, 128});
  Frame();
  Frame();
  auto pic = Host::Gs::Instance().Picture();
  EXPECT_EQ(pic[(100 * 640 + 100) * 4 + 0], 255);
  EXPECT_EQ(pic[(100 * 640 + 100) * 4 + 1], 0);
}

TEST_F(RenderContextTest, DepthOfFieldPassesBlendTheHalfSizeImageBack) {
  Boot(RenderContext::c32Bit, RenderContext::c24Bit, false, true, {40, 80, 120, 0});
  DisplayListFrame& f = rc->GetConstructionFrame();
  uint32_t b = rc->iFrame & 1;
  rc->SyncVIF1();
  auto* e = f.dmaBase;
  ASSERT_EQ(reinterpret_cast<uint8_t*>(f.vdc.dmaTop) - reinterpret_cast<uint8_t*>(e), 5 * 16);
  EXPECT_EQ(e[1].dmaTag.ADDR, Host::Mem::ToAddr(&rc->dbCopyAlpha[b]));
  EXPECT_EQ(e[2].dmaTag.ADDR, Host::Mem::ToAddr(&rc->dbDrawToSmall[b]));
  EXPECT_EQ(e[2].dmaTag.QWC, 14u);
  EXPECT_EQ(e[3].dmaTag.ADDR, Host::Mem::ToAddr(&rc->dbSmallToDraw[b]));
  EXPECT_EQ(e[3].dmaTag.QWC, 75u);
  rc->Flip(false);
  Frame();
  Frame();
  // A uniform frame, halved and blended back, keeps its colour.
  auto pic = Host::Gs::Instance().Picture();
  size_t at = (200 * 640 + 300) * 4;
  EXPECT_NEAR(pic[at + 0], 40, 1);
  EXPECT_NEAR(pic[at + 1], 80, 1);
  EXPECT_NEAR(pic[at + 2], 120, 1);
}

TEST_F(RenderContextTest, AListThatDoesNotFitIsCutWithRoomForItsEnd) {
  Boot(RenderContext::c24Bit, RenderContext::c16Bit, false, false);
  ZRefPacket nop{};
  nop.dmaTag.ID = cTagCNT;
  int added = 0;
  testing::internal::CaptureStderr();
  while (rc->AddTag(nop)) ++added;
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(added, 5759 - 1 - static_cast<int>(RenderContext::kReservedListPackets));
  rc->SyncVIF1();
  auto e = ListEntries();
  EXPECT_EQ(e.back().dmaTag.ID, cTagREFE);
  // The other list is untouched.
  EXPECT_LE(reinterpret_cast<uint8_t*>(rc->GetConstructionFrame().vdc.dmaTop),
            reinterpret_cast<uint8_t*>(rc->GetConstructionFrame().dmaBase) + 5759 * 16);
}

TEST_F(RenderContextTest, FrameLimiterTiming) {
  Boot(RenderContext::c24Bit, RenderContext::c16Bit, false, false);
  rc->SetMaxFrameRate(30, 0.25f);
  EXPECT_FLOAT_EQ(rc->minFrameTime, 0.033f);
  EXPECT_EQ(rc->minFrameDropCount, 7);

  auto secondsNow = [] { return static_cast<double>(Host::Clock::Cycles()) / kHz; };
  // A quick frame (0.020 s) waits for further blanks until 0.033 s.
  rc->timeMan.Reset();
  double start = secondsNow();
  Host::Clock::Set(Host::Clock::Cycles() + static_cast<uint64_t>(0.020 * kHz));
  rc->SyncV();
  EXPECT_GE(secondsNow() - start, 0.033);
  EXPECT_LT(secondsNow() - start, 0.033 + 0.0168);
  EXPECT_EQ(rc->numFramesToDrop, 0);

  // A late frame (0.050 s) makes the next frames wait at least 0.0497 s.
  start = secondsNow();
  Host::Clock::Set(Host::Clock::Cycles() + static_cast<uint64_t>(0.050 * kHz));
  rc->SyncV();
  EXPECT_EQ(rc->numFramesToDrop, 7);
  for (int i = 0; i < 7; ++i) {
    start = secondsNow();
    rc->SyncV();
    EXPECT_GE(secondsNow() - start, 0.0497) << i;
  }
  EXPECT_EQ(rc->numFramesToDrop, 0);
  start = secondsNow();
  rc->SyncV();
  EXPECT_LT(secondsNow() - start, 0.0497);

  // Thirty-frames mode: back only after a blank reporting field 0.
  rc->SetThirtyFPS(true);
  for (int i = 0; i < 3; ++i) {
    rc->SyncV();
    EXPECT_EQ(rc->oddeven, 0);
    EXPECT_EQ(Host::Vsync::Field(), 0);
  }
}

TEST_F(RenderContextTest, DisplayRegistersAndSkippedFirstFrame) {
  Boot(RenderContext::c24Bit, RenderContext::c16Bit, false, false);
  Host::Gs& gs = Host::Gs::Instance();
  rc->skipFirstFrame = true;
  rc->PutDispBuffer(1);
  EXPECT_EQ(gs.ReadPriv(Host::GsReg::PMODE) & 3, 0u);
  EXPECT_FALSE(rc->skipFirstFrame);
  rc->PutDispBuffer(1);
  EXPECT_EQ(gs.ReadPriv(Host::GsReg::PMODE) & 0xFFFF, 0x8067u);
  EXPECT_EQ(gs.ReadPriv(Host::GsReg::DISPFB1), 140u | 10u << 9 | 1u << 15);
  EXPECT_EQ(gs.ReadPriv(Host::GsReg::DISPFB2), 140u | 10u << 9 | 1u << 15 | uint64_t{1} << 43);
  EXPECT_EQ(gs.ReadPriv(Host::GsReg::DISPLAY1), 636u | 50u << 12 | 3u << 23 | uint64_t{2559} << 32 | uint64_t{447} << 44);
  EXPECT_EQ(gs.ReadPriv(Host::GsReg::DISPLAY2), 640u | 50u << 12 | 3u << 23 | uint64_t{2559} << 32 | uint64_t{446} << 44);
}

TEST_F(RenderContextTest, ViewportsAndTheTwoDimensionalMatrix) {
  Boot(RenderContext::c24Bit, RenderContext::c16Bit, false, false);
  KyrMath::Vector2 mn, mx;
  ViewportContext* v0 = rc->SetViewport(data, 0, 1, 2, mn, mx);
  ASSERT_NE(v0, nullptr);
  EXPECT_EQ(v0->scissor1.SCAY0, 0u);
  EXPECT_EQ(v0->scissor1.SCAY1, 223u);
  EXPECT_EQ(mn.x, 0.0f);
  EXPECT_EQ(mn.y, 112.0f);
  EXPECT_EQ(mx.x, 639.0f);
  EXPECT_EQ(mx.y, 335.0f);
  ViewportContext* v1 = rc->SetViewport(data, 1, 1, 2, mn, mx);
  EXPECT_EQ(v1->scissor1.SCAY0, 223u);
  EXPECT_EQ(v1->scissor1.SCAY1, 446u);
  // Cell centres land on window coordinate 2048.
  EXPECT_EQ(v0->xyoffset1.OFY, (2048u - 224u) * 16 + 112 * 16);
  EXPECT_EQ(v1->xyoffset1.OFY, v0->xyoffset1.OFY - 223 * 16);
  ViewportContext* full = rc->SetViewport(data, 0, 1, 1, mn, mx);
  EXPECT_EQ(full->xyoffset1.OFX, rc->dbDrawEnv[0].xyoffset1.value.OFX);

  KyrMath::Matrix44 m = rc->Calculate2dDrawMatrix({0, 0}, {640, 448});
  EXPECT_EQ(m.m[0][0], 1.0f);
  EXPECT_EQ(m.m[3][0], 1728.0f);
  EXPECT_EQ(m.m[3][1], 1824.0f);
  m = rc->Calculate2dDrawMatrix({10, 20}, {320, 224});
  EXPECT_EQ(m.m[0][0], 2.0f);
  EXPECT_EQ(m.m[1][1], 2.0f);
  EXPECT_EQ(m.m[2][2], 1.0f);
  EXPECT_EQ(m.m[3][0], 1718.0f);
  EXPECT_EQ(m.m[3][1], 1804.0f);
}

TEST_F(RenderContextTest, DirectFrameDrawKeepsThePictureAndParityGoesOn) {
  Boot(RenderContext::c24Bit, RenderContext::c16Bit, false, false, {10, 20, 30, 0});
  Frame();
  Frame();
  rc->PrepareDirectFrameDraw();
  EXPECT_EQ(rc->iFrame, 1u);
  EXPECT_EQ(&rc->GetConstructionFrame(), &rc->packetFrame[0]);
  for (auto& s : rc->dbDrawEnv[1].sprite) {
    EXPECT_EQ(s.xyz2a.addr.ADDR, 0x7Fu);
    EXPECT_EQ(s.xyz2b.addr.ADDR, 0x7Fu);
  }
  rc->LaunchDirectFrameDraw();
  EXPECT_EQ(Host::Gs::Instance().ReadPriv(Host::GsReg::DISPFB1) & 0x1FF, 140u);
  // Buffer 1 was not cleared: it still shows the colour drawn before.
  auto pic = Host::Gs::Instance().Picture();
  EXPECT_EQ(pic[(224 * 640 + 320) * 4 + 2], 30);
  // The normal cycle goes on with the parity of iFrame: the flip shows the
  // buffer the other list drew.
  Frame();
  EXPECT_EQ(rc->iFrame, 2u);
  EXPECT_EQ(Host::Gs::Instance().ReadPriv(Host::GsReg::DISPFB1) & 0x1FF, 0u);
  Frame();
  EXPECT_EQ(Host::Gs::Instance().ReadPriv(Host::GsReg::DISPFB1) & 0x1FF, 140u);
}

TEST_F(RenderContextTest, StrayMarksResumeVif1) {
  Boot(RenderContext::c24Bit, RenderContext::c16Bit, false, false);
  // A CNT packet with MARK 0x1234 and a NOP with the interrupt bit: the
  // handler reports the stray mark and resumes, so the frame completes.
  VifDmaConstructor* list = rc->GetConstructionVDC();
  struct alignas(16) { uint32_t w[8]; } cnt = {{0x10000001u, 0, 0x07001234u, 0x80000000u, 0, 0, 0, 0}};
  list->AddData(&cnt, sizeof cnt);
  testing::internal::CaptureStderr();
  Frame();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unexpected mark 0x1234"), std::string::npos) << err;
  EXPECT_EQ(err.find("not answered"), std::string::npos) << err;
}

}  // namespace
