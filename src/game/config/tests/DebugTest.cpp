#include <gtest/gtest.h>

#include <string>

#include "common/KyrCore/ZLog.h"
#include "game/config/Debug.h"

namespace {

// Runs f with diagnostics on and returns what reached zprintf's output.
template <class F>
std::string Output(F f) {
  bool was = KyrCore::DiagnosticsEnabled();
  KyrCore::SetDiagnosticsEnabled(true);
  testing::internal::CaptureStderr();
  f();
  std::string out = testing::internal::GetCapturedStderr();
  KyrCore::SetDiagnosticsEnabled(was);
  return out;
}

const std::string kBanner = "    " + std::string(67, '#') + "\n";

}  // namespace

TEST(DebugOutput, BannersAndFlowLines) {
  EXPECT_EQ(std::string(markerLine), kBanner);
  struct {
    std::string got, want;
  } cases[] = {
      {Output([] { debugAppFlow("enter MemStore::FeInit"); }), "\n    --> enter MemStore::FeInit\n"},
      {Output([] { debugBigWarning("failed opening %s:  file = %s\\%s", "gameAdb", "\\HY\\", "gameass.adb"); }),
       "\n" + kBanner + "    # Warning: failed opening gameAdb:  file = \\HY\\\\gameass.adb\n" + kBanner + "\n"},
      {Output([] { debugBigWarning("%s", ""); }), "\n" + kBanner + "    # Warning: \n" + kBanner + "\n"},
      {Output([] { debugBigNotice("seed = %d", 1234); }), "\n" + kBanner + "    # seed = 1234\n" + kBanner + "\n"},
      // The level functions format and drop.
      {Output([] {
         debugError("e %d", 1);
         debugWarning("w %s", "x");
         debugInfo("i");
       }),
       ""},
  };
  for (auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(DebugOutput, SilentUnlessDiagnosticsAreOn) {
  bool was = KyrCore::DiagnosticsEnabled();
  KyrCore::SetDiagnosticsEnabled(false);
  testing::internal::CaptureStderr();
  debugBigNotice("aborting: init MemStore failed (check file locations)");
  debugAppFlow("enter MemStore::AppInit");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  KyrCore::SetDiagnosticsEnabled(was);
}

TEST(DebugOutput, LongMessageIsCutAt511Characters) {
  std::string longText(2000, 'x');
  for (auto* fn : {&debugBigNotice, &debugError}) {
    std::string out = Output([&] { fn("%s", longText.c_str()); });
    if (fn == &debugError) {
      EXPECT_EQ(out, "");
    } else {
      EXPECT_EQ(out, "\n" + kBanner + "    # " + std::string(511, 'x') + "\n" + kBanner + "\n");
    }
  }
}
