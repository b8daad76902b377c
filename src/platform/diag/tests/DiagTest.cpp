// Device diagnostics: one line per report, prefixed with the device, counted
// and kept for tests until cleared.
#include <gtest/gtest.h>

#include <string>

#include "platform/diag/Diag.h"

using namespace Host;

namespace {

TEST(Diag, ReportsAreCountedAndTheLastKept) {
  Diag::Clear();
  EXPECT_EQ(Diag::Count(), 0u);
  EXPECT_EQ(Diag::Last(), "");
  testing::internal::CaptureStderr();
  Diag::Report("vif1", "unknown code %02x at %u", 0x7b, 12u);
  Diag::Report("dma", "chain too long");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "vif1: unknown code 7b at 12\ndma: chain too long\n");
  EXPECT_EQ(Diag::Count(), 2u);
  EXPECT_EQ(Diag::Last(), "dma: chain too long");

  // A line longer than the buffer is cut, never overrun.
  Diag::Report("gif", "%s", std::string(2000, 'x').c_str());
  EXPECT_EQ(Diag::Last().size(), 5 + 511u);
  Diag::Clear();
  EXPECT_EQ(Diag::Count(), 0u);
  EXPECT_EQ(Diag::Last(), "");
}

}  // namespace
