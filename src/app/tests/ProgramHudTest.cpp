// The in-race display of a LAKE race against five computer racers, from the
// sample disc (tests/input/lake_hud.txt): under way the place among six, the
// race clock, the speed, the turbo gauge and the course map; in a jump over
// the start straight's ramp the two tricks' names and their points, after
// the landing the combo's tally. And a new season's first race from the
// title to the save (tests/input/lake_season.txt): the name typed, the
// fly-through, the start taunt, the race information with the season points
// needed, the count-down, the course map with racers ahead and behind, the
// finish taunt, the results, the standings, the new record's name typed, the
// post-race options and the save. The same frames each run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "support/DemoRun.h"
#include "support/TestPaths.h"

namespace program_hud {

// The script's pictures (vertical blanks; "GO!" at 1448, the ramp's lip
// near 1840): in the air, the craft rolling once round and the rider's
// Heel Clicker, both scored; landed upright, the combo's tally counting up.
constexpr int kTricks = 1900, kTally = 1990;
constexpr int kFrames = 2000;

TestPaths::DemoRun RunHud(const std::string& scratch) {
  return TestPaths::RunInputScript(KYR_RIPTYD, "lake_hud.txt", kFrames, {kTricks, kTally}, scratch);
}

bool White(int r, int g, int b) { return r > 220 && g > 220 && b > 220; }
bool Red(int r, int g, int b) { return r > 200 && g < 70 && b < 70; }
bool Green(int r, int g, int b) { return g > 180 && r < 120 && b < 120; }
// The place's "/6" and the units' blue (not the sky's).
bool Blue(int r, int, int b) { return b > 150 && r < 80; }

TEST(ProgramHud, PlaceTimeSpeedTurboMapTricksAndTheComboTallyShowTheSameEachRun) {
  const TestPaths::DemoRun a = RunHud("riptyd-hud-a");
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_NE(a.err.find("world LakeLevel loaded"), std::string::npos) << a.err;
  EXPECT_NE(a.err.find("  players: 6 (1 human)\n"), std::string::npos);

  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  for (const int frame : {kTricks, kTally}) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(a.Frame(frame, &rgba, &width, &height));
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 448);
    // Every frame of the race: the place ("6TH" over "/6") top left, the
    // score top right, the clock bottom left, the speed bottom right, the
    // map's strip down the left edge and the turbo gauge down the right.
    EXPECT_GT(TestPaths::CountPixels(rgba, 640, 10, 8, 45, 48, White), 80) << "the place";
    EXPECT_GT(TestPaths::CountPixels(rgba, 640, 38, 30, 70, 50, Blue), 15) << "of six";
    EXPECT_GT(TestPaths::CountPixels(rgba, 640, 570, 10, 625, 60, White), 60) << "the score";
    EXPECT_GT(TestPaths::CountPixels(rgba, 640, 8, 400, 115, 430, White), 200) << "the clock";
    EXPECT_GT(TestPaths::CountPixels(rgba, 640, 545, 400, 590, 430, White), 100) << "the speed";
    EXPECT_GT(TestPaths::CountPixels(rgba, 640, 21, 120, 25, 330, White), 600) << "the map's strip";
    EXPECT_GT(TestPaths::CountPixels(rgba, 640, 28, 214, 38, 234, Red), 30) << "the human's mark";
    EXPECT_GT(TestPaths::CountPixels(rgba, 640, 580, 70, 612, 380,
                                     [](int r, int g, int b) {
                                       return r > 60 && r < 200 && std::abs(r - g) < 12 && std::abs(r - b) < 12;
                                     }),
              2000)
        << "the turbo gauge";
    // Both tricks named above the bottom edge.
    EXPECT_GT(TestPaths::CountPixels(rgba, 640, 250, 330, 390, 352, White), 150) << "the tricks' names";
  }

  // In the air: the points high in the middle, no combo yet.
  ASSERT_TRUE(a.Frame(kTricks, &rgba, &width, &height));
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 280, 60, 360, 95, White), 150) << "the points";
  EXPECT_EQ(TestPaths::CountPixels(rgba, 640, 320, 108, 500, 132, White), 0) << "no tally yet";

  // Landed upright: "COMBO x1.5" slides in and the points tally up in green
  // (landed, not lost); the score stays until the tally ends.
  ASSERT_TRUE(a.Frame(kTally, &rgba, &width, &height));
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 320, 108, 500, 132, White), 400) << "COMBO x1.5";
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 260, 60, 380, 95, Green), 500) << "the tally's points";
  EXPECT_EQ(TestPaths::CountPixels(rgba, 640, 260, 60, 380, 95, Red), 0) << "not lost";

  const TestPaths::DemoRun b = RunHud("riptyd-hud-b");
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(a.out, b.out) << "the same frames";
}

// A new season's first race: the name entry with the name typed, the
// fly-through, the start taunt, the race information with the season points
// needed, the count-down, near the end of the race the human fifth with
// racers ahead and one just behind, the finish taunt, the results with the
// season points, the season standings, the record table with the name typed,
// the post-race options, the save's question and its end.
constexpr int kNameTyped = 880, kFlyThru = 1360, kStartTaunt = 1480, kRaceInfo = 1600, kCountDown = 1760,
              kAheadAndBehind = 4180, kFinishTaunt = 5036, kResults = 5116, kStandings = 5276, kRecordName = 5896,
              kOptions = 6004, kSaveAsked = 6236, kSaved = 6396;
constexpr int kSeasonFrames = 6436;

TestPaths::DemoRun RunSeason(const std::string& scratch) {
  return TestPaths::RunInputScript(KYR_RIPTYD, "lake_season.txt", kSeasonFrames,
                                   {kNameTyped, kFlyThru, kStartTaunt, kRaceInfo, kCountDown, kAheadAndBehind,
                                    kFinishTaunt, kResults, kStandings, kRecordName, kOptions, kSaveAsked, kSaved},
                                   scratch);
}

bool Yellow(int r, int g, int b) { return r > 200 && g > 140 && b < 90; }

TEST(ProgramHud, ANewPlayersRaceFromTheTitleToTheSaveShowsItsScreensTheSameEachRun) {
  // The two runs side by side: each is long.
  std::future<TestPaths::DemoRun> second = std::async(std::launch::async, [] { return RunSeason("riptyd-season-b"); });
  const TestPaths::DemoRun a = RunSeason("riptyd-season-a");
  const TestPaths::DemoRun b = second.get();
  ASSERT_EQ(a.status, 0) << a.err;
  EXPECT_NE(a.err.find("world LakeLevel loaded"), std::string::npos) << a.err;
  EXPECT_NE(a.err.find("finish: player 0 (USA) 0:"), std::string::npos) << "the human finishes";
  EXPECT_NE(a.err.find("saving player file KIM: done"), std::string::npos) << "the player file saved under the name";

  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  for (const int frame : {kNameTyped, kFlyThru, kStartTaunt, kRaceInfo, kCountDown, kAheadAndBehind, kFinishTaunt,
                          kResults, kStandings, kRecordName, kOptions, kSaveAsked, kSaved}) {
    SCOPED_TRACE(frame);
    ASSERT_TRUE(a.Frame(frame, &rgba, &width, &height));
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 448);
  }
  // The name "KIM" in the name entry's box.
  ASSERT_TRUE(a.Frame(kNameTyped, &rgba, &width, &height));
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 255, 115, 300, 140, Yellow), 40) << "the name typed";
  // The race information: the human's row in yellow, the race's rule inside
  // the panel (above its bottom edge at 386).
  ASSERT_TRUE(a.Frame(kRaceInfo, &rgba, &width, &height));
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 60, 100, 200, 118, Yellow), 80) << "the human's row";
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 140, 330, 500, 352, White), 200) << "COMBINED TRICK AND TIME = WINNER";
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 90, 356, 560, 376, White), 200)
      << "YOU NEED 20 MORE SEASON POINTS TO CONTINUE";
  // The course map: the racers' red marks (3 pixels tall, reaching 10
  // pixels left of the strip, where the human's mark does not) above the
  // human's mark (the middle, 214-234) and below it.
  ASSERT_TRUE(a.Frame(kAheadAndBehind, &rgba, &width, &height));
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 28, 214, 38, 234, Red), 30) << "the human's mark";
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 11, 120, 19, 212, Red), 30) << "racers ahead";
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 11, 227, 19, 330, Red), 10) << "a racer behind";
  // The results' rows.
  ASSERT_TRUE(a.Frame(kResults, &rgba, &width, &height));
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 60, 140, 560, 245, White), 200) << "the finish order";
  // The season standings in the order of the points: the computer racers'
  // five rows (35 points down to 26) in white, the human's row (name, rider,
  // the 20 points needed: qualified) in yellow at the bottom, and the verdict
  // under the table.
  ASSERT_TRUE(a.Frame(kStandings, &rgba, &width, &height));
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 60, 86, 560, 200, White), 150) << "the computer racers' rows above";
  EXPECT_EQ(TestPaths::CountPixels(rgba, 640, 60, 86, 560, 200, Yellow), 0) << "none of them the human's";
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 60, 206, 560, 224, Yellow), 100) << "the human's row, last";
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 130, 305, 510, 345, White), 150) << "the verdict";
  // The record table: the new entry's row in yellow with the name typed, the
  // keyboard's keys in their cells and the cursor on the end key.
  ASSERT_TRUE(a.Frame(kRecordName, &rgba, &width, &height));
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 60, 82, 150, 99, Yellow), 60) << "the new record's row";
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 112, 290, 528, 350,
                                   [](int r, int g, int b) { return r > 170 && g > 170 && b > 170; }),
            300)
      << "the letter keys";
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 432, 356, 528, 388,
                                   [](int r, int g, int b) { return r > b + 50 && g > b + 30; }),
            1500)
      << "the cursor on the end key";
  // Qualified: the post-race options open on CONTINUE, lit.
  ASSERT_TRUE(a.Frame(kOptions, &rgba, &width, &height));
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 205, 150, 300, 174, Yellow), 60) << "CONTINUE";
  // "Saving done."
  ASSERT_TRUE(a.Frame(kSaved, &rgba, &width, &height));
  EXPECT_GT(TestPaths::CountPixels(rgba, 640, 20, 165, 150, 190, White), 40) << "Saving done.";

  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(a.out, b.out) << "the same frames";
}

}  // namespace program_hud
