#include <gtest/gtest.h>

#include <string>

#include "common/KyrCore/ZLog.h"
#include "common/KyrCore/ZString.h"

using namespace KyrCore;

namespace {

TEST(ZString, CopiesAndConcatenationKeepAtMost255Characters) {
  std::string a(200, 'a'), b(100, 'b');
  zstring s(a.c_str());
  zstring joined = s + b.c_str();
  EXPECT_EQ(joined.length(), 255u);
  EXPECT_EQ(std::string(joined.c_str()), (a + b).substr(0, 255));
  zstring big(std::string(400, 'x').c_str());
  EXPECT_EQ(big.length(), 255u);
  zstring f = zstring::Format("%s%d", std::string(300, 'y').c_str(), 5);
  EXPECT_EQ(f.length(), 255u);
  s += zstring("!");
  EXPECT_EQ(s.length(), 201u);
}

struct Capture : ZLog {
  std::string text;
  void WriteBuffer(const char* t) override { text += t; }
};

TEST(Logging, PrintfFormatsOnceAndBounds) {
  Capture c;
  c.Printf("%d%s", 100, "%");
  EXPECT_EQ(c.text, "100%");
  c.text.clear();
  c.Printf("%s", std::string(1000, 'z').c_str());
  EXPECT_EQ(c.text.size(), 511u);
}

TEST(Logging, ZprintfIsSilentUnlessSwitchedOn) {
  SetDiagnosticsEnabled(false);
  testing::internal::CaptureStderr();
  zprintf("<< err %s\n", "quiet");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  SetDiagnosticsEnabled(true);
  testing::internal::CaptureStderr();
  zprintf("<< err %s\n", "loud");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "<< err loud\n");
  SetDiagnosticsEnabled(false);
}

void CbA(const char*, const char*, int, const char*, const char*) {}
void CbB(const char*, const char*, int, const char*, const char*) {}

TEST(Logging, AssertCallbackSwapReturnsThePrevious) {
  EXPECT_EQ(SetZAssertCallback(CbA), nullptr);
  EXPECT_EQ(SetZAssertCallback(CbB), &CbA);
  EXPECT_EQ(SetZAssertCallback(nullptr), &CbB);
}

TEST(Logging, MemStatsArithmetic) {
  MemStats s;
  FillMemStats(&s, 1000, 0, 4096);
  EXPECT_EQ(s.stackLowAddr, 0x1FE0000u);
  EXPECT_EQ(s.stackHighAddr, 0x1FF0000u);
  EXPECT_EQ(s.heapAvailable, s.heapMax - 1000);
  EXPECT_EQ(static_cast<uint32_t>(s.totalUsed), s.progEnd + 65536 + 1001);
  EXPECT_GT(s.topOfStack, s.stackLowAddr);
  EXPECT_LE(s.topOfStack, s.stackHighAddr);
}

}  // namespace
