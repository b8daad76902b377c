/*
 * Runs the trick race through its countdown, finish, ranking and multiplier gates. The tests write
 * clock, panel and score straight into the mode's osd arrays, step it with Frame or
 * ProcessFinishLine, then read the outcome from the mode, the players and the recorded sounds. A
 * run ends either by the clock reaching zero or by crossing the finish line, and the two leave
 * different messages and ranks.
 */
#include <gtest/gtest.h>

#include <string>

#include "ModeTestKit.h"

namespace {

using modetest::Region;
using modetest::World;

// One trick-race frame of the HUD and the finish detection.
void Frame(HyTrick& mode) {
  mode.ProcessOSD();
  mode.DetectFinish();
}

TEST(TrickMode, StartTimesByCourseAndDifficulty) {
  struct Case {
    TrackID trick;
    int difficulty;
    float start;
  } cases[] = {{cTrackJungle, cDiffExpert, 30.0f}, {cTrackLake, cDiffAmateur, 150.0f}, {cTrackCity, cDiffPro, 105.0f},
               {cTrackFE, cDiffPro, 0.0f},         {cTrackLake, 3, 0.0f}};
  // The last two rows have no start time of their own: cTrackFE and a difficulty of 3 both give 0.
  for (const Case& c : cases) {
    World w(1, 0);
    auto mode = std::make_unique<HyTrick>(&w.world, &w.sound);
    // The choices must be in place before InitOSD, which picks the start time from them.
    mode->choices.trick = c.trick;
    mode->choices.difficulty = static_cast<DiffID>(c.difficulty);
    mode->InitOSD();
    EXPECT_EQ(mode->osdTrickTime[0].time, c.start) << c.trick << " " << c.difficulty;
    EXPECT_EQ(mode->GetSplitTime(0), c.start);
    EXPECT_EQ(mode->GetSplitTime(1), 0.0f);  // one player
  }
}

TEST(TrickMode, OneWarningAsTheCountDownPassesFifteenSeconds) {
  World w(1, 0);
  auto mode = w.Mode<HyTrick>();
  mode->osdTrickTime[0].SetTime(15.5f);
  // At 30 frames a second the clock reaches 15 after about 15 frames and stays below it for the
  // other 45, so a count of one shows the warning belongs to the crossing and not to each frame
  // under 15.
  for (int i = 0; i < 60; ++i) Frame(*mode);  // two seconds, down to 13.5
  EXPECT_EQ(w.sound.event.trickAlmostTimeEvents, 1u);
  EXPECT_FALSE(mode->doneFlag[0]);
}

TEST(TrickMode, TimeRunsOutAfterTheLastTrickIsCounted) {
  World w(1, 0);
  auto mode = w.Mode<HyTrick>();
  mode->osdTrickTime[0].SetTime(0.05f);
  mode->osdTrickPanel[0].state = PlayerFETrickPanel::cPointHold;  // a trick still being counted in
  // 0.05 s is used up within two frames of 1/30 s; in the rest the clock stands at 0 and only the
  // panel's cPointHold keeps the run from ending.
  for (int i = 0; i < 5; ++i) Frame(*mode);
  EXPECT_EQ(mode->osdTrickTime[0].time, 0.0f);
  EXPECT_FALSE(mode->doneFlag[0]);
  EXPECT_FALSE(mode->raceFinished);

  mode->osdTrickPanel[0].state = 0;
  mode->osdScore[0].score = 4500;
  Frame(*mode);
  EXPECT_TRUE(mode->doneFlag[0]);
  EXPECT_TRUE(w.human[0].GetCrossedFinishLine());
  EXPECT_TRUE(mode->raceFinished);
  EXPECT_STREQ(mode->osdFinishMessage[0].message, "TIMES UP!");
  EXPECT_STREQ(mode->osdFinishMessage[2].message, "FINAL SCORE: 4500");
  EXPECT_EQ(w.human[0].raceTime, 3600.0f);
  EXPECT_EQ(w.sound.event.trickOutOfTimeEvents, 1u);
  EXPECT_TRUE(mode->osdTrickTime[0].fadeOut);
  EXPECT_EQ(mode->GetRank(0), 2);  // the finish line was not reached
  Frame(*mode);
  EXPECT_EQ(w.sound.event.trickOutOfTimeEvents, 1u);  // shown once
}

TEST(TrickMode, FinishLineWithTimeLeftScoresWithoutTimesUp) {
  World w(1, 1);
  auto mode = w.Mode<HyTrick>();
  mode->osdTrickTime[0].SetTime(40.0f);
  mode->osdScore[0].score = 1200;
  w.SetClock(20.0f);
  mode->ProcessFinishLine(&w.human[0]);
  mode->ProcessFinishLine(&w.cpu[0]);
  Frame(*mode);
  EXPECT_TRUE(mode->raceFinished);
  EXPECT_STREQ(mode->osdFinishMessage[2].message, "FINAL SCORE: 1200");
  EXPECT_STREQ(mode->osdFinishMessage[0].message, "");
  // The clock stood at 20 s, yet raceTime is 3600, the same value as when time runs out.
  EXPECT_EQ(w.human[0].raceTime, 3600.0f);
  EXPECT_EQ(mode->GetRank(0), 1);
  EXPECT_EQ(mode->GetPrevRank(0), 1);
  EXPECT_TRUE(w.cpu[0].GetCrossedFinishLine());
  EXPECT_EQ(mode->NumberFinished(), 0);

  // The race ends 6.0 s after the last run ended.
  int frames = 0;
  // 6.0 s at 30 frames a second is 180 calls. The bound of 400 ends the loop if gameOver never
  // comes, and the checks allow two calls over for rounding.
  while (!mode->gameOver && frames < 400) {
    mode->ProcessFinishLine();
    ++frames;
  }
  EXPECT_GE(frames, 180);
  EXPECT_LE(frames, 182);
  EXPECT_EQ(w.human[0].trickScore, 1200u);
}

TEST(TrickMode, TwoPlayersArePlacedByScore) {
  struct Case {
    uint32_t a, b;
    int rankA, rankB;
  } cases[] = {{500, 400, 1, 2}, {400, 500, 2, 1}, {300, 300, 1, 1}};
  for (const Case& c : cases) {
    World w(2, 0);
    auto mode = w.Mode<HyTrick>(2);
    mode->osdScore[0].score = c.a;
    mode->osdScore[1].score = c.b;
    EXPECT_EQ(mode->GetRank(0), c.rankA);
    EXPECT_EQ(mode->GetRank(1), c.rankB);
    // Index 2 is past the two players and gets rank 0, while equal scores share rank 1.
    EXPECT_EQ(mode->GetRank(2), 0);
  }
}

TEST(TrickMode, MultiplierGates) {
  struct Case {
    float misc;
    const char* text;
    int sound;  // -1: none
  } cases[] = {{1.5f, "SCORE x1", -1},
               {2.0f, "SCORE x2", Modes::cSndMultiplier_x2},
               {4.0f, "SCORE x4", Modes::cSndMultiplier_x3},
               {5.0f, "SCORE x5", Modes::cSndMultiplier_x5}};
  for (const Case& c : cases) {
    World w(1, 0);
    auto mode = w.Mode<HyTrick>();
    Region gate(c.misc);
    mode->ProcessMultiplier(&w.human[0], gate.get());
    EXPECT_STREQ(mode->osdMessage[0].message, c.text);
    // The boost keeps the gate's fraction, though the text drops it: 1.5 shows as x1.
    EXPECT_EQ(mode->osdTrickPanel[0].multiplierBoost, c.misc);
    EXPECT_EQ(w.sound.played, c.sound < 0 ? std::vector<int>{} : std::vector<int>{c.sound}) << c.misc;
  }
}

}  // namespace
