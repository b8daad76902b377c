// The presentation around a LAKE race, from the sample disc: the title
// over the dock's held master shot with the eight riders idling on the quay,
// two points of the level's fly-through, and the cut to the start taunt's
// shot with the player's rider at its place on the bank; the same frames
// each run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace program_presentation {

// The script's pictures: the title screen twice, two points of the
// fly-through, the start taunt's shot. The intro's check of the memory card takes the
// first 160 fields.
// The way from the title to the loading screen (Start, the mode, race-type
// and players menus, the rider select with its select animation cut short,
// the craft and track selects) takes 500.
constexpr int kIntroCardCheckFields = 160, kFrontEndPathFields = 500;
constexpr int kTitle = 150 + kIntroCardCheckFields, kTitleLater = 170 + kIntroCardCheckFields,
              kFlyThruA = 240 + kIntroCardCheckFields + kFrontEndPathFields,
              kFlyThruB = 260 + kIntroCardCheckFields + kFrontEndPathFields,
              kTaunt = 290 + kIntroCardCheckFields + kFrontEndPathFields;
constexpr int kFrames = 320 + kIntroCardCheckFields + kFrontEndPathFields;

TestPaths::DemoRun RunPresentation(const std::string& scratch) {
  return TestPaths::RunInputScript(KYR_RIPTYD, "lake_presentation.txt", kFrames,
                                   {kTitle, kTitleLater, kFlyThruA, kFlyThruB, kTaunt}, scratch);
}

int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int n = 0;
  for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
    n += std::abs(int(a[i]) - int(b[i])) + std::abs(int(a[i + 1]) - int(b[i + 1])) + std::abs(int(a[i + 2]) - int(b[i + 2])) > 30;
  return n;
}

TEST(ProgramPresentation, TheDockTheFlyThroughAndTheStartTauntAreFilmedTheSameEachRun) {
  const TestPaths::DemoRun a = RunPresentation("riptyd-pres-a");
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_NE(a.err.find("world LakeLevel loaded"), std::string::npos) << a.err;
  for (const char* fault : {"no in-game presentation riders", "is not set up", "error loading camera node"})
    EXPECT_EQ(a.err.find(fault), std::string::npos) << fault;

  std::vector<std::vector<uint8_t>> pictures;
  for (const int frame : {kTitle, kTitleLater, kFlyThruA, kFlyThruB, kTaunt}) {
    SCOPED_TRACE(frame);
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(a.Frame(frame, &rgba, &width, &height));
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 448);
    pictures.push_back(rgba);
  }
  const auto& title = pictures[0];
  const auto& titleLater = pictures[1];
  const auto& flyA = pictures[2];
  const auto& flyB = pictures[3];
  const auto& taunt = pictures[4];
  auto dark = [](int r, int g, int b) { return r < 70 && g < 70 && b < 90; };
  auto grass = [](int r, int g, int b) { return g > r + 20 && g > b + 20; };
  auto concrete = [](int r, int g, int b) { return r > 70 && std::abs(r - g) < 16 && std::abs(g - b) < 16; };
  auto water = [](int r, int g, int b) { return b > r + 20; };
  // The title on its band at the top, the harbour's concrete quay with its
  // riders between the bands over the basin's water; the shot holds still
  // while the riders idle.
  EXPECT_GT(TestPaths::CountPixels(title, 640, 300, 105, 340, 108,
                                   [](int r, int g, int b) { return r > 200 && g > 150 && b < 90; }),
            40)
      << "the title's rule";
  EXPECT_GT(TestPaths::CountPixels(title, 640, 0, 250, 639, 340, concrete), 640 * 91 / 3) << "the quay";
  EXPECT_EQ(TestPaths::CountPixels(title, 640, 0, 250, 639, 340, grass), 0) << "no grass on the quay";
  EXPECT_GT(TestPaths::CountPixels(title, 640, 0, 360, 639, 447, water), 640 * 88 / 2) << "the basin";
  EXPECT_GT(TestPaths::CountPixels(title, 640, 290, 212, 440, 245, dark), 200) << "the riders on the quay";
  EXPECT_GT(Differing(title, titleLater), 20) << "the riders idle";
  EXPECT_LT(Differing(title, titleLater), 640 * 448 / 50) << "the shot holds";
  // The fly-through moves: its two points are different views of the lake.
  EXPECT_GT(Differing(flyA, flyB), 640 * 448 / 10);
  EXPECT_GT(Differing(title, flyA), 640 * 448 / 10);
  EXPECT_GT(Differing(flyB, taunt), 640 * 448 / 10) << "the cut to the start taunt";
  // The start taunt: the player's rider standing on the bank's grass, its
  // head above the screen's panel in the middle of the picture.
  EXPECT_GT(TestPaths::CountPixels(taunt, 640, 0, 310, 639, 447, grass), 640 * 138 * 9 / 10) << "the bank";
  EXPECT_GT(TestPaths::CountPixels(taunt, 640, 300, 158, 340, 176, dark), 100) << "the rider's head";

  const TestPaths::DemoRun b = RunPresentation("riptyd-pres-b");
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(a.out, b.out) << "the same frames";
}

}  // namespace program_presentation
