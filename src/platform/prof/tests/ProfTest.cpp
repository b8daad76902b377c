// Stage times: nested scopes charge their time to the innermost stage only,
// nothing is counted while off, and an armed stretch starts and reports at
// its fields.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/prof/Prof.h"

using namespace Host;

namespace {

void Busy(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
  }
}

double Of(const Prof::Report& r, Prof::Stage s) { return r.stage[static_cast<int>(s)]; }

TEST(Prof, NestedScopesChargeTheInnermostStage) {
  Prof::Start();
  {
    Prof::Scope dma(Prof::Stage::DmaVif);
    Busy(0.05);
    {
      Prof::Scope gs(Prof::Stage::Gs);
      Busy(0.1);
    }
    Busy(0.05);
  }
  Busy(0.01);
  Prof::Stop();
  const Prof::Report r = Prof::Read();
  // Generous bounds: the machine may be busy, but the split must hold.
  // The transfer's own 0.1 s, not the 0.2 s it was open.
  EXPECT_GT(Of(r, Prof::Stage::Gs), 0.095);
  EXPECT_GT(Of(r, Prof::Stage::DmaVif), 0.095);
  EXPECT_LT(Of(r, Prof::Stage::DmaVif), 0.16);
  EXPECT_GT(Of(r, Prof::Stage::Game), 0.008);
  EXPECT_EQ(Of(r, Prof::Stage::VuPrograms), 0.0);
  double sum = 0;
  for (double s : r.stage) sum += s;
  EXPECT_LE(sum, r.wall * 1.001);
}

TEST(Prof, OffCountsNothingAndAnArmedStretchReports) {
  Prof::Start();
  Prof::Stop();
  {
    Prof::Scope gs(Prof::Stage::Gs);
    Busy(0.01);
  }
  EXPECT_EQ(Of(Prof::Read(), Prof::Stage::Gs), 0.0);

  Prof::Arm(10, 12);
  testing::internal::CaptureStderr();
  Prof::OnField(9);
  EXPECT_FALSE(Prof::g_on);
  Prof::OnField(10);
  EXPECT_TRUE(Prof::g_on);
  Prof::OnField(11);
  Prof::OnField(12);
  EXPECT_FALSE(Prof::g_on);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_NE(out.find("stage-times fields 2\n"), std::string::npos) << out;
  EXPECT_NE(out.find("stage-times gs "), std::string::npos) << out;
  Prof::OnField(10);  // a stretch reports once
  EXPECT_FALSE(Prof::g_on);
}

}  // namespace
