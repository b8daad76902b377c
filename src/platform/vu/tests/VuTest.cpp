#include "platform/vu/Vu.h"

#include <gtest/gtest.h>

#include "platform/dma/tests/HwTestKit.h"
#include "platform/vif/Vif.h"

using namespace HwTest;
namespace Vu = Host::Vu;

namespace {

class VuTest : public HwFixture {
 protected:
  // Uploads an image chain through the unit's VIF as DMA would (tag transfer on).
  void Upload(Vu::Unit& unit, const uint8_t* image, size_t bytes) {
    Host::Vif::Vif& vif = unit.Index() ? Host::Vif::Vif1() : Host::Vif::Vif0();
    uint64_t tag;
    std::memcpy(&tag, image, 8);
    uint32_t qwc = uint32_t(tag & 0xFFFF);
    ASSERT_LE(16u + 16u * qwc, bytes);
    ASSERT_TRUE(vif.Feed(image + 8, 2, 2));
    ASSERT_TRUE(vif.Feed(image + 16, size_t(qwc) * 4, 0));
  }
  uint8_t* Image(const char* name, uint32_t n, size_t* bytes = nullptr) {
    size_t b = Vu::ImageBytes(n);
    uint8_t* p = arena.Alloc(uint32_t(b));
    EXPECT_EQ(Vu::WriteImage(p, name, n), b);
    if (bytes) *bytes = b;
    return p;
  }
};

int g_calls;
uint32_t g_vi1;
void CountCall(Vu::Unit& vu) {
  ++g_calls;
  g_vi1 = vu.vi[1];
}
void AddVf(Vu::Unit& vu) {
  for (int k = 0; k < 4; ++k) vu.vf[3].f[k] = vu.vf[1].f[k] + vu.vf[2].f[k];
  vu.vi[2] = 7;
}

TEST_F(VuTest, ImagesHaveTheConsoleChainLayout) {
  // Instructions -> CNT QWC of the programs' upload chains.
  const std::pair<uint32_t, uint32_t> sizes[] = {{1806, 907}, {1082, 543}, {322, 162}, {944, 474}, {369, 185}};
  for (auto [n, qwc] : sizes) {
    size_t bytes;
    uint8_t* p = Image("layout", n, &bytes);
    EXPECT_EQ(bytes, 16u + 16u * qwc + 16u) << n;
    uint64_t tag, end;
    std::memcpy(&tag, p, 8);
    std::memcpy(&end, p + bytes - 16, 8);
    EXPECT_EQ(tag, DmaTag(kCnt, qwc)) << n;
    EXPECT_EQ(end, DmaTag(kEnd, 0)) << n;
    uint32_t w[2];
    std::memcpy(w, p + 8, 8);
    EXPECT_EQ(w[0], 0u);
    EXPECT_EQ(w[1], Vif(kMpg, n < 256 ? n : 0, 0));
    if (n > 256) {  // NOP, MPG 256 right after the first block
      std::memcpy(w, p + 16 + 256 * 8, 8);
      EXPECT_EQ(w[0], 0u);
      EXPECT_EQ(w[1], Vif(kMpg, n - 256 < 256 ? n - 256 : 0, 256)) << n;
    }
  }
}

TEST_F(VuTest, CallRunsTheResidentProgramsRoutine) {
  ASSERT_TRUE(Vu::RegisterProgram("test.vu1", 300, {{0, CountCall}, {42, CountCall}}));
  size_t bytes;
  uint8_t* img = Image("test.vu1", 300, &bytes);
  Upload(Vu::Vu1(), img, bytes);
  g_calls = 0;
  Vu::Vu1().SetTop(526);
  EXPECT_TRUE(Vu::Vu1().Call(42, "MSCAL"));
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(g_vi1, 526u);  // every VU1 entry starts with vi1 = TOP
  EXPECT_EQ(Host::Diag::Count(), 0u);
}

TEST_F(VuTest, CallsThatCannotRunAreDiagnosed) {
  ASSERT_TRUE(Vu::RegisterProgram("big.vu0", 369, {{12, CountCall}, {200, CountCall}}));
  ASSERT_TRUE(Vu::RegisterProgram("small.vu0", 141, {{0, CountCall}}));
  size_t bigBytes, smallBytes;
  uint8_t* big = Image("big.vu0", 369, &bigBytes);
  uint8_t* small = Image("small.vu0", 141, &smallBytes);
  uint8_t* unknown = Image("unregistered", 64);
  g_calls = 0;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Vu::VCallMs(12));  // nothing uploaded
  Upload(Vu::Vu0(), big, bigBytes);
  EXPECT_TRUE(Vu::VCallMs(12));
  EXPECT_FALSE(Vu::VCallMs(14));  // no entry there
  Upload(Vu::Vu0(), small, smallBytes);
  EXPECT_FALSE(Vu::VCallMs(12));   // inside the small program, which has no entry 12
  EXPECT_FALSE(Vu::VCallMs(200));  // the big program's tail is left but it is no longer whole
  EXPECT_TRUE(Vu::VCallMs(0));
  Upload(Vu::Vu0(), unknown, Vu::ImageBytes(64));
  EXPECT_FALSE(Vu::VCallMs(0));
  // An MPG that still waits for its data.
  const uint32_t mpg[2] = {0, Vif(kMpg, 2, 0)};
  ASSERT_TRUE(Host::Vif::Vif0().Feed(mpg, 2, 2));
  EXPECT_FALSE(Vu::VCallMs(0));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(g_calls, 2);
  EXPECT_EQ(Host::Diag::Count(), 6u);
  EXPECT_NE(err.find("vu0: VCALLMS 12: no microprogram image"), std::string::npos) << err;
  EXPECT_NE(err.find("\"big.vu0\" has no entry"), std::string::npos) << err;
  EXPECT_NE(err.find("\"big.vu0\" is only partly resident"), std::string::npos) << err;
  EXPECT_NE(err.find("not a registered program"), std::string::npos) << err;
  EXPECT_NE(err.find("upload (MPG) waits"), std::string::npos) << err;
}

TEST_F(VuTest, RegistryRefusesEntriesOutsideTheProgram) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(Vu::RegisterProgram("bad", 10, {{10, CountCall}}));
  EXPECT_FALSE(Vu::RegisterProgram("bad", 10, {{2, nullptr}}));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Host::Diag::Count(), 2u);
}

TEST_F(VuTest, MacroModeCallWorksOnTheRegisters) {
  ASSERT_TRUE(Vu::RegisterProgram("add.vu0", 16, {{6, AddVf}}));
  size_t bytes;
  uint8_t* img = Image("add.vu0", 16, &bytes);
  Upload(Vu::Vu0(), img, bytes);
  Vu::Unit& vu = Vu::Vu0();
  for (int k = 0; k < 4; ++k) {
    vu.vf[1].f[k] = float(k);
    vu.vf[2].f[k] = 10.0f;
  }
  ASSERT_TRUE(Vu::VCallMs(6));
  EXPECT_EQ(vu.vf[3].f[3], 13.0f);
  EXPECT_EQ(vu.vi[2], 7);
  EXPECT_EQ(vu.vf[0].f[3], 1.0f);
}

TEST_F(VuTest, XgkickSendsFromDataMemoryOnPath1) {
  Vu::Unit& vu = Vu::Vu1();
  GifTag t = MakeGifTag(1, true, 0, {0xE});
  std::memcpy(&vu.Mem(1023), &t, 16);  // the data wraps to qword 0
  vu.Mem(0).u[0] = 0x1234;
  vu.Mem(0).u[2] = 0x46;
  vu.Xgkick(1023);
  ASSERT_EQ(gs.Regs().size(), 1u);
  EXPECT_EQ(gs.Regs()[0], std::make_pair(0x46u, uint64_t(0x1234)));
}

}  // namespace
