// Swizzled sets uploaded from the render context's display list, through the
// host DMA, VIF1, GIF and GS: at VIF1 marks (PATH3, from the interrupt
// handler) and as list packets (PATH2).
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <new>

#include "SwzTestUtil.h"
#include "common/KyrEngine/RenderContext.h"
#include "platform/gif/Gif.h"
#include "platform/gs/GsRegs.h"
#include "platform/gs/Vsync.h"
#include "platform/kernel/Clock.h"
#include "platform/kernel/Intc.h"

namespace {

using namespace TexTest;

constexpr uint32_t kPoolSize = 0x2D000;
constexpr unsigned kArea = 0x3000;  // the GS area the sets share

class SwzDisplayList : public SwzFixture {
 protected:
  void SetUp() override {
    SwzFixture::SetUp();
    Host::Clock::SetMode(Host::Clock::Mode::Virtual);
    Host::Clock::Set(0);
    Host::Vsync::Reset();
    Host::Intc::Reset();
    uint8_t* mem = Host::Mem::MainMemory() + 0x3000000;
    rc = new (mem) RenderContext();
    rc->SetDisplayListPool(mem + ((sizeof(RenderContext) + 63) & ~size_t{63}), kPoolSize);
    rc->InitEngine(RenderContext::c640x224, true, true, false, false);
    rc->SkipFirstFrame();
    rc->SetupFrameBuffer(RenderContext::c24Bit, RenderContext::c16Bit, {0, 0, 0, 0});
    tm = std::make_unique<TextureManager>(16, 0x2800, &alloc, 0);

    // Two sets for one area: A with a direct texture; B with another at the
    // same blocks and a palettised one after it.
    Add(kwA, swA, "skinA", cTexPSMCT32, 64, 64, 0, 11);
    Add(kwB, swB, "skinB", cTexPSMCT32, 64, 64, 0, 12);
    Add(kwB, swB, "decalB", cTexPSMT8, 32, 32, 0, 13);
    sets[0] = tm->LoadSwizzleFile(PlaceSet(swA.Build()), kArea, nullptr);
    sets[1] = tm->LoadSwizzleFile(PlaceSet(swB.Build(0x00123450)), kArea, nullptr);
    ASSERT_NE(sets[0], nullptr);
    ASSERT_NE(sets[1], nullptr);
    ASSERT_EQ(tm->Entry(0)->dbp[0][0], tm->Entry(1)->dbp[0][0]);
  }
  void TearDown() override {
    ResetSwzTexInfo();
    tm.reset();
    rc->ShutdownEngine();
    Host::Clock::SetMode(Host::Clock::Mode::Real);
  }

  void Frame() {
    rc->SyncVIF1();
    rc->Flip(true);
  }
  // The mark packet the world places: CNT, MARK and a NOP with the interrupt
  // bit, then a qword of NOPs.
  void AddMark(uint32_t mark) {
    alignas(16) const uint32_t q[8] = {0x10000001u, 0, 0x07000000u | mark, 0x80000000u, 0, 0, 0, 0};
    rc->GetConstructionVDC()->AddData(q, sizeof q);
  }
  // A DIRECT packet drawing texture `index` 1:1 as a 64-texel-wide sprite
  // with its top-left corner at pixel (x, y).
  void AddDraw(int index, uint32_t x, uint32_t y) {
    const TextureManager::TextureEntry* e = tm->Entry(index);
    KyrGsTex0 tex0;
    KyrGsTex1 tex1;
    tex0.TFX = 1;  // decal: the texel's colour
    tex0.TCC = 0;
    ASSERT_NE(tm->WriteSimpleTextureContext(&tex0, &tex1, index), nullptr);
    const uint32_t w = 1u << e->tw, h = 1u << e->th;
    const uint64_t x0 = (1728 + x) * 16, y0 = (1824 + y) * 16;
    const uint64_t ad[][2] = {
        {0, Host::GsReg::TEXFLUSH},
        {std::bit_cast<uint64_t>(tex0), Host::GsReg::TEX0_1},
        {std::bit_cast<uint64_t>(tex1), Host::GsReg::TEX1_1},
        {6 | 1u << 4 | 1u << 8, Host::GsReg::PRIM},  // sprite, textured, UV
        {0, Host::GsReg::UV},
        {x0 | y0 << 16, Host::GsReg::XYZ2},
        {(w * 16) | uint64_t{h * 16} << 16, Host::GsReg::UV},
        {(x0 + w * 16) | (y0 + h * 16) << 16, Host::GsReg::XYZ2},
    };
    constexpr uint32_t n = sizeof ad / 16;
    alignas(16) uint64_t q[2 * (n + 2)] = {};
    q[0] = 0x10000000u | (n + 1);                            // CNT
    q[1] = uint64_t{0x50000000u | (n + 1)} << 32;             // NOP, DIRECT
    q[2] = n | 1u << 15 | uint64_t{1} << 60;                 // PACKED, EOP, one register
    q[3] = 0xE;                                               // A+D
    std::memcpy(q + 4, ad, sizeof ad);
    rc->GetConstructionVDC()->AddData(q, sizeof q);
  }
  // The frame buffer the list under construction draws into.
  uint32_t DrawBufferBlock() const { return rc->dbDrawEnv[rc->iFrame & 1].frame1.value.FBP * 32; }
  // Pixels of a drawn texture (at x, y in the frame buffer at block fb) that
  // differ from its texels.
  int WrongPixels(uint32_t fb, const KtiTool::EncodedTexture& t, uint32_t x, uint32_t y) const {
    int bad = 0;
    const uint32_t w = 1u << t.tw, h = 1u << t.th;
    for (uint32_t v = 0; v < h; ++v)
      for (uint32_t u = 0; u < w; ++u) {
        uint32_t c = t.levels[0][v * w + u];
        if (!t.clut.empty()) c = t.clut[c];
        if (ReadGs(Host::PSMCT24, fb, 10, x + u, y + v) != (c & 0xFFFFFF)) ++bad;
      }
    return bad;
  }

  RenderContext* rc = nullptr;
  std::unique_ptr<TextureManager> tm;
  KtiTool::KtiWriter kwA, kwB;
  KtiTool::SwzWriter swA, swB;
  SwzHeader* sets[2] = {};
};

TEST_F(SwzDisplayList, EachMarkUploadsItsSetBeforeThePacketsThatFollowIt) {
  // A count given without a list names no set: the mark only resumes.
  SetSwzTexInfo(nullptr, 2, tm.get());
  AddMark(0x8000);
  Frame();
  EXPECT_NE(WrongTexels(tm->Entry(0), kwA.Textures()[0]), 0);

  SetSwzTexInfo(sets, 2, tm.get());
  AddMark(0x8000);
  AddDraw(0, 32, 32);
  AddMark(0x8001);
  AddDraw(1, 128, 32);
  AddDraw(2, 224, 32);
  // Beyond the sets (slot 2 of 2) and the reserved marks: only resumed.
  AddMark(0x8002);
  AddMark(0xD123);
  const uint32_t fb = DrawBufferBlock();
  testing::internal::CaptureStderr();
  Frame();
  EXPECT_EQ(Host::Gif::ReadMode() & Host::Gif::kModeIMT, Host::Gif::kModeIMT);
  AddMark(0x8FFF);  // PATH3 leaves intermittent mode
  Frame();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "");
  EXPECT_EQ(Host::Gif::ReadMode() & Host::Gif::kModeIMT, 0u);

  // A drew before B replaced it in the shared area; B's textures are there.
  EXPECT_EQ(WrongPixels(fb, kwA.Textures()[0], 32, 32), 0);
  EXPECT_EQ(WrongPixels(fb, kwB.Textures()[0], 128, 32), 0);
  EXPECT_EQ(WrongPixels(fb, kwB.Textures()[1], 224, 32), 0);
  EXPECT_EQ(WrongTexels(tm->Entry(1), kwB.Textures()[0]), 0);
}

TEST_F(SwzDisplayList, AddSwizzleUploadsThroughPath2InListOrder) {
  rc->AddSwizzle(sets[0]);
  AddDraw(0, 32, 32);
  rc->AddSwizzle(sets[1]);
  AddDraw(1, 128, 32);
  AddDraw(2, 224, 32);
  rc->AddSwizzle(nullptr);  // nothing to add

  // The element: REF to the transfer, FLUSH, DIRECT of its length.
  const ZRefPacket* p = rc->GetConstructionFrame().dmaBase + 1;
  EXPECT_EQ(p->dmaTag.ID, cTagREF);
  EXPECT_EQ(p->dmaTag.QWC, sets[0]->dmaSwizzledDataQWs);
  EXPECT_EQ(p->dmaTag.ADDR, sets[0]->dmaSwizzledData.addr & 0x0FFFFFFFu);
  EXPECT_EQ(std::bit_cast<uint32_t>(p->op), 0x11000000u);
  EXPECT_EQ(std::bit_cast<uint32_t>(p->flags), 0x50000000u | sets[0]->dmaSwizzledDataQWs);

  const uint32_t fb = DrawBufferBlock();
  testing::internal::CaptureStderr();
  Frame();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(WrongPixels(fb, kwA.Textures()[0], 32, 32), 0);
  EXPECT_EQ(WrongPixels(fb, kwB.Textures()[0], 128, 32), 0);
  EXPECT_EQ(WrongPixels(fb, kwB.Textures()[1], 224, 32), 0);
}

}  // namespace
