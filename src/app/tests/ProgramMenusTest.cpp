// The front end's menus on the way to a race, from the sample disc
// (tests/input/fe_menus.txt): the title over the dock, the mode menu sliding
// in and at rest, the race type, the players, rider 3 chosen with her
// information, meters and team picture, the track select with LAKE's
// preview, the loading picture and the race's fly-through. The same frames
// each run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace program_menus {

constexpr int kTitle = 330, kModeSliding = 376, kMode = 410, kRaceType = 470, kPlayers = 530, kRider = 780,
              kTrack = 1016, kLoading = 1070, kRace = 1120;
constexpr int kFrames = 1140;

TestPaths::DemoRun RunMenus(const std::string& scratch) {
  return TestPaths::RunInputScript(KYR_RIPTYD, "fe_menus.txt", kFrames,
                                   {kTitle, kModeSliding, kMode, kRaceType, kPlayers, kRider, kTrack, kLoading, kRace},
                                   scratch);
}

bool White(int r, int g, int b) { return r > 220 && g > 220 && b > 220; }
bool Yellow(int r, int g, int b) { return r > 200 && g > 140 && b < 90; }
// The team picture's and the meters' orange.
bool Orange(int r, int g, int b) { return r > 200 && g > 90 && g < 200 && b < 80; }
// A course's water in the plan view.
bool Water(int r, int g, int b) { return b > 150 && b > r + 60 && b > g + 20; }

TEST(ProgramMenus, TheWayFromTheTitleToARaceShowsEachMenuTheSameEachRun) {
  const TestPaths::DemoRun a = RunMenus("riptyd-menus-a");
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_NE(a.err.find("world LakeLevel loaded"), std::string::npos) << a.err;
  for (const char* fault : {"<< err", "not found"}) EXPECT_EQ(a.err.find(fault), std::string::npos) << fault;

  std::vector<uint8_t> rgba, before;
  int width = 0, height = 0;
  for (const int frame : {kTitle, kModeSliding, kMode, kRaceType, kPlayers, kRider, kTrack, kLoading, kRace}) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(a.Frame(frame, &rgba, &width, &height));
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 448);
    EXPECT_NE(rgba, before) << "each picture its own";
    before = rgba;
  }
  // The mode menu: sliding in its items are right of their rest; at rest the
  // first item (single race) is highlighted at x 210.
  ASSERT_TRUE(a.Frame(kModeSliding, &rgba, &width, &height));
  EXPECT_EQ(TestPaths::CountPixels(rgba, 640, 200, 170, 330, 190, Yellow), 0) << "not there yet";
  ASSERT_TRUE(a.Frame(kMode, &rgba, &width, &height));
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 200, 170, 330, 190, Yellow), 150) << "SINGLE RACE";
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 200, 85, 440, 115, White), 300) << "SELECT MODE";
  // Rider 3: her name and rows in the panel, the team picture and the meters.
  ASSERT_TRUE(a.Frame(kRider, &rgba, &width, &height));
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 36, 310, 200, 336, White), 300) << "MARISOL";
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 40, 340, 400, 420, White), 600) << "her information";
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 500, 128, 560, 186, Orange), 300) << "the team picture";
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 448, 225, 600, 300, Orange), 150) << "the meters";
  // The track select's preview and the loading picture: LAKE's plan view.
  ASSERT_TRUE(a.Frame(kTrack, &rgba, &width, &height));
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 272, 155, 370, 250, Water), 800) << "the preview";
  ASSERT_TRUE(a.Frame(kLoading, &rgba, &width, &height));
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 216, 64, 424, 272, Water), 1500) << "the loading picture";
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 200, 280, 440, 310,
                                   [](int r, int g, int b) { return r > 180 && g > 180 && b > 180; }),
            300)
      << "MIRROR LAKE";

  const TestPaths::DemoRun b = RunMenus("riptyd-menus-b");
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(a.out, b.out) << "the same frames";
}

}  // namespace program_menus
