/*
 * Checks the race rules by calling the mode's handlers directly on small worlds, with no game
 * loop: time texts and score tables, turbo gates, the finish line, zones, messages and standings.
 * A race ends in steps: ProcessFinishLine with a player stamps that racer, DetectFinish sees that
 * the humans are done and posts the result, and ProcessFinishLine without arguments counts out the
 * wait before the game is over. The EndScores tests add an AI race, which the mode uses once its
 * aiRace pointer is set. A World installs its services globally and removes them when destroyed,
 * so two must not overlap in a test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ModeTestKit.h"
#include "frontend/save/SaveRules.h"

namespace {

using modetest::Region;
using modetest::World;

// Times clamp at both ends: -4 s reads as zero, and 6000 s, which would be 100 minutes and a ninth
// character, stops at 99:59.99.
TEST(FormatTime, MinutesSecondsAndHundredthsWithinEightCharacters) {
  struct Case {
    float seconds;
    const char* text;
  } cases[] = {
      {65.5f, "1:05.50"},   {9.25f, "0:09.25"},     {600.0f, "10:00.00"}, {3599.99f, "59:59.99"},
      {0.0f, "0:00.00"},    {-4.0f, "0:00.00"},     {6000.0f, "99:59.99"}, {1e9f, "99:59.99"},
  };
  for (const Case& c : cases) {
    char out[16];
    // Filling the buffer with 'x' makes the comparison below depend on the terminator that
    // FormatTime itself writes.
    std::memset(out, 'x', sizeof out);
    const int n = Modes::FormatTime(out, sizeof out, c.seconds);
    EXPECT_STREQ(out, c.text) << c.seconds;
    EXPECT_EQ(n, static_cast<int>(std::strlen(c.text)));
    EXPECT_LE(n, 8);
  }
  // Four bytes hold three characters and the terminator, so "1:05.50" is cut to "1:0".
  char small[4];
  Modes::FormatTime(small, sizeof small, 65.5f);
  EXPECT_STREQ(small, "1:0");
}

// The difficulty is range-checked like the track: 3 and -1 give 0 even on a track that has a row.
TEST(RaceTables, RowsOutsideTracksOneToEightGiveZero) {
  EXPECT_EQ(Modes::TrackScoreTarget(1, cDiffAmateur), 25000);
  EXPECT_EQ(Modes::TrackScoreTarget(4, cDiffExpert), 230000);
  EXPECT_EQ(Modes::TrackScoreTarget(0, cDiffPro), 0);
  EXPECT_EQ(Modes::TrackScoreTarget(9, cDiffPro), 0);
  EXPECT_EQ(Modes::TrackScoreTarget(2, 3), 0);
  EXPECT_EQ(Modes::TrickStartTime(4, cDiffExpert), 30.0f);
  EXPECT_EQ(Modes::TrickStartTime(1, cDiffAmateur), 150.0f);
  EXPECT_EQ(Modes::TrickStartTime(0, cDiffAmateur), 0.0f);
  EXPECT_EQ(Modes::TrickStartTime(3, -1), 0.0f);
}

TEST(RaceTables, CpuEndScoreSpreadsTheTarget) {
  // base 25000: spread 3750.
  EXPECT_EQ(Modes::CpuEndScore(25000, 0.5f, 0.5f), 25000u);
  // The draw counts as 2 x (r - 0.5) and the ability as a quarter of its distance from 0.5. A draw
  // of 0 at ability 0.5 thus takes off one whole spread: 25000 - 3750.
  EXPECT_EQ(Modes::CpuEndScore(25000, 0.0f, 0.5f), 21250u);
  EXPECT_EQ(Modes::CpuEndScore(25000, 0.75f, 0.9f), 27250u);  // (0.5 + 0.1) x 3750
  EXPECT_EQ(Modes::CpuEndScore(0, 0.99f, 1.0f), 0u);
  EXPECT_EQ(Modes::CpuEndScore(100, 0.0f, -20.0f), 9u);   // 100 - trunc(6.125 x 15)
  // Here the factor is -1 - 10.125 = -11.125, and 15 times that exceeds the base of 100. The
  // result is unsigned, so it has to stop at 0 instead of wrapping.
  EXPECT_EQ(Modes::CpuEndScore(100, 0.0f, -40.0f), 0u);  // never negative
}

TEST(TurboGate, ComboAndTimeRaces) {
  struct Case {
    bool time;
    int humans;
    float crosser, other;  // turbo after a gate of misc 4, the other starting at 0.3
  } cases[] = {
      {false, 1, 0.2f, 0.3f},
      {true, 1, 0.2f, 0.3f},
      {true, 2, 0.4f, 0.1f},
      {false, 2, 0.2f, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "time " << c.time << " humans " << c.humans);
    // Both humans exist in every case; only the number chosen in the mode varies. The third case
    // shows that a time race takes 0.2 from the other player only when two are chosen.
    World w(2, 0);
    w.human[1].boost.amount = 0.3f;
    Region gate(4.0f);
    std::unique_ptr<HyRace> mode = c.time ? std::unique_ptr<HyRace>(w.Mode<HyTime>(c.humans)) : w.Mode<HyRace>(c.humans);
    mode->ProcessTurboGate(&w.human[0], gate.get());
    EXPECT_NEAR(w.human[0].boost.amount, c.crosser, 1e-6f);
    EXPECT_NEAR(w.human[1].boost.amount, c.other, 1e-6f);
    EXPECT_EQ(w.sound.played, std::vector<int>{Modes::cSndTurboGateActivated});
  }
  // The loser's turbo never goes below 0.
  World w(2, 0);
  Region gate(4.0f);
  auto mode = w.Mode<HyTime>(2);
  // The second human crosses this time, so the loss falls on the first, whose turbo starts at 0.
  mode->ProcessTurboGate(&w.human[1], gate.get());
  EXPECT_NEAR(w.human[1].boost.amount, 0.4f, 1e-6f);
  EXPECT_EQ(w.human[0].boost.amount, 0.0f);
}

TEST(FinishLine, TimeCappedOnceAndHumansMarked) {
  World w(1, 1);
  auto mode = w.Mode<HyRace>();
  w.SetClock(3700.0f);
  mode->ProcessFinishLine(&w.human[0]);
  EXPECT_FLOAT_EQ(w.human[0].raceTime, 3599.99f);
  EXPECT_TRUE(w.human[0].GetCrossedFinishLine());
  EXPECT_TRUE(mode->justFinished[0]);
  w.SetClock(3800.0f);
  mode->ProcessFinishLine(&w.human[0]);  // a second crossing changes nothing
  EXPECT_FLOAT_EQ(w.human[0].raceTime, 3599.99f);

  w.SetClock(65.5f);
  // A computer player gets its time too, but justFinished is kept for humans only: this racer has
  // player id 1 and slot 1 stays false.
  mode->ProcessFinishLine(&w.cpu[0]);
  EXPECT_FLOAT_EQ(w.cpu[0].raceTime, 65.5f);
  EXPECT_FALSE(mode->justFinished[1]);
}

TEST(OutOfBounds, ResetKeepsTheFinishedBitNotTheStartBit) {
  World w(1, 0);
  auto mode = w.Mode<HyRace>();
  w.human[0].flags = BasePlayer::cCrossedStartLine | BasePlayer::cCrossedFinishLine;
  w.human[0].outOfBounds = true;
  w.human[0].outOfBoundsTimer = 1.5f;
  w.human[0].resetPosition = KyrMath::Vector3(5.0f, 6.0f, 0.0f);
  mode->ProcessOutOfBounds(&w.human[0]);
  EXPECT_EQ(w.human[0].flags, BasePlayer::cCrossedFinishLine);
  EXPECT_FALSE(w.human[0].outOfBounds);
  EXPECT_EQ(w.human[0].outOfBoundsTimer, 0.0f);

  // Without the finished bit beforehand the flags end at 0, so the reset preserves that bit and
  // does not set it.
  w.human[0].flags = BasePlayer::cCrossedStartLine;
  mode->ProcessOutOfBounds(&w.human[0]);
  EXPECT_EQ(w.human[0].flags, 0);
}

TEST(TimedOutOfBounds, EnteringStartsTheCountAndLeavingClearsIt) {
  World w(1, 0);
  auto mode = w.Mode<HyRace>();
  Region zone(3.0f);
  mode->ProcessTimedOutOfBounds(&w.human[0], zone.get());
  EXPECT_TRUE(w.human[0].outOfBounds);
  EXPECT_EQ(w.human[0].outOfBoundsTimer, 3.0f);
  mode->ProcessOSD();
  // The display is the whole seconds left plus one, so a count of exactly 3.0 reads "4".
  EXPECT_STREQ(mode->osdMessage[0].message, "4");
  // The same call both enters and leaves: it flips the state on each crossing, so it must run once
  // per crossing and not on every frame spent inside.
  mode->ProcessTimedOutOfBounds(&w.human[0], zone.get());
  EXPECT_FALSE(w.human[0].outOfBounds);
  EXPECT_EQ(w.human[0].outOfBoundsTimer, 0.0f);
}

TEST(PostRace, MessageWaitsForTheTrickPanelAndTheScore) {
  World w(1, 0);
  auto mode = w.Mode<HyRace>();
  w.SetClock(65.5f);
  mode->ProcessFinishLine(&w.human[0]);
  // With no AI race to supply a standing, the rank is set by hand; a rank of 0 would give no place
  // text.
  mode->osdRank[0].playerRank.rank = 1;
  mode->osdTrickPanel[0].state = 1;
  mode->DetectFinish();
  EXPECT_TRUE(mode->raceFinished);
  EXPECT_STREQ(mode->osdFinishMessage[0].message, "");
  mode->osdTrickPanel[0].state = 0;
  mode->osdScore[0].active = true;
  mode->DetectFinish();
  EXPECT_STREQ(mode->osdFinishMessage[0].message, "");
  mode->osdScore[0].active = false;
  mode->DetectFinish();
  EXPECT_STREQ(mode->osdFinishMessage[0].message, "1ST PLACE");
  EXPECT_EQ(mode->osdFinishMessage[0].color.b, 0);  // yellow
  EXPECT_STREQ(mode->osdFinishMessage[2].message, "1:05.50");
  EXPECT_FALSE(mode->justFinished[0]);
  EXPECT_TRUE(mode->osdSplitTime[0].fadeOut);
  EXPECT_TRUE(mode->osdTurboMeter[0].fadeOut);
}

// The place text follows the HUD rank alone, so a world with one player can show all seven places.
TEST(PostRace, PlaceTextsForEveryRankOfSevenRacers) {
  struct Case {
    int rank;
    const char* text;  // "" = none shown
  } cases[] = {{1, "1ST PLACE"}, {2, "2ND PLACE"}, {6, "6TH PLACE"}, {7, "7TH PLACE"}, {0, ""}, {8, ""}};
  for (const Case& c : cases) {
    World w(1, 0);
    auto mode = w.Mode<HyRace>();
    w.human[0].raceTime = 9.25f;
    mode->osdRank[0].playerRank.rank = c.rank;
    mode->PostRaceMessage(0);
    EXPECT_STREQ(mode->osdFinishMessage[0].message, c.text) << c.rank;
    EXPECT_EQ(mode->osdFinishMessage[0].message[0] != 0, c.text[0] != '\0');
    if (c.rank > 1 && c.rank <= 7) {
      EXPECT_EQ(mode->osdFinishMessage[0].color.b, 255);
    }
    // The time line is written for every rank, even for 0 and 8 where the place line stays empty.
    EXPECT_STREQ(mode->osdFinishMessage[2].message, "0:09.25");
  }
}

TEST(PostRace, NewPersonalRecordOnlyInSeasonAndStrictlyBelow) {
  HyPlayerFile* file = TmpGetTempPlayerFile();
  // The player file outlives this test, so its first best time is put back at the end for whatever
  // runs later in the process.
  const float kept = file->bestTimes[0];
  file->bestTimes[0] = 70.0f;
  struct Case {
    ModeID mode;
    float time;
    bool record;
  } cases[] = {{cModeSeason, 65.0f, true}, {cModeSeason, 70.0f, false}, {cModeSingle, 65.0f, false}};
  for (const Case& c : cases) {
    World w(1, 0);
    auto mode = w.Mode<HyRace>();
    mode->choices.mode = c.mode;
    w.human[0].raceTime = c.time;
    mode->osdRank[0].playerRank.rank = 1;
    mode->PostRaceMessage(0);
    EXPECT_EQ(std::string(mode->osdMessage[0].message) == "NEW PERSONAL TIME RECORD", c.record) << c.time;
  }
  file->bestTimes[0] = kept;
}

TEST(EndOfRace, SixSecondsAfterTheLastHuman) {
  World w(2, 0);
  auto mode = w.Mode<HyRace>(2);
  mode->ProcessFinishLine(&w.human[0]);
  mode->DetectFinish();
  EXPECT_FALSE(mode->raceFinished);  // the second human still races
  mode->ProcessFinishLine(&w.human[1]);
  mode->DetectFinish();
  ASSERT_TRUE(mode->raceFinished);
  int frames = 0;
  // The frame limit turns a wait that never ends into a failed check instead of a hang.
  while (!mode->gameOver && frames < 400) {
    mode->ProcessFinishLine();
    ++frames;
  }
  // 180 frames of 1/30 s reach 6.0 s; the end comes on the next one (one
  // frame of rounding either way).
  EXPECT_GE(frames, 180);
  EXPECT_LE(frames, 182);
  EXPECT_EQ(w.sound.exits, 1);
}

// A world and an AI race of the same three racers, matched by index: 0 is the human, 1 and 2 the
// computers, so racers[2] stands for w.cpu[1].
class EndScores : public testing::Test {
 protected:
  EndScores() : w(1, 2), ai(1, 2) {}
  World w;
  modetest::AiRace ai;
};

TEST_F(EndScores, UnfinishedComputerTimeIsClockPlusEstimate) {
  auto mode = w.Mode<HyRace>();
  mode->aiRace = ai.race;
  // Racer 2 has 100 to go at a top speed of 20: 5 s.
  static_cast<AI::AIGuy*>(ai.race->guys[2])->maxSpeed = 20.0f;
  ai.race->racers[2].zone.distToFinish = 100.0f;
  ai.race->racers[1].finished = true;
  w.SetClock(42.0f);
  mode->DetectFinish();  // racer 1 finished: its time is the clock's
  EXPECT_FLOAT_EQ(w.cpu[0].raceTime, 42.0f);
  EXPECT_TRUE(w.cpu[0].GetCrossedFinishLine());
  w.SetClock(50.0f);
  // EndRace fills in only the missing time: the racer stamped at 42 keeps it, and the other gets
  // 50 + 100 / 20 = 55.
  mode->EndRace();
  EXPECT_FLOAT_EQ(w.cpu[0].raceTime, 42.0f);
  EXPECT_FLOAT_EQ(w.cpu[1].raceTime, 55.0f);
  EXPECT_TRUE(mode->gameOver);
}

TEST_F(EndScores, ComputerScoresForAFixedDraw) {
  auto mode = w.Mode<HyRace>();
  mode->aiRace = ai.race;
  mode->choices.track = cTrackSwamp;
  mode->choices.difficulty = cDiffPro;  // target 60000
  mode->osdScore[0].score = 1234;
  // The copy must be taken before EndRace draws, so that it yields the same numbers in the same
  // order, one for each computer player.
  KyrMath::PseudoRandomNumber twin = w.random;
  mode->EndRace();
  for (int i = 0; i < 2; ++i) {
    // Scales the 32-bit draw by 2^-32 into the range from 0 up to 1.
    const float r = static_cast<float>(twin.IFast() * (1.0 / 4294967296.0));
    float ability = 0.0f;
    // The match is by exact, case-sensitive name, so the kit's player names must equal the table's
    // keys; without a match the ability would stay 0.
    for (const RiderAbstractAttr& a : g_riderAbstractAttr)
      if (std::strcmp(a.name, w.cpu[i].playerInfo.name) == 0) ability = a.trickAbility;
    EXPECT_EQ(w.cpu[i].trickScore, Modes::CpuEndScore(60000, r, ability)) << i;
    EXPECT_GT(w.cpu[i].trickScore, 0u);
  }
  EXPECT_EQ(w.human[0].trickScore, 1234u);

  mode->choices.track = cTrackFE;  // no row: no score
  // A second EndRace overwrites the scores of the first: a target of 0 has no spread either, so
  // both computers drop to 0.
  mode->EndRace();
  EXPECT_EQ(w.cpu[0].trickScore, 0u);
  EXPECT_EQ(w.cpu[1].trickScore, 0u);
}

TEST_F(EndScores, PlacementFromTheAiRace) {
  auto mode = w.Mode<HyRace>();
  mode->aiRace = ai.race;
  ai.race->order[0] = &ai.race->racers[2];
  ai.race->order[1] = &ai.race->racers[0];
  ai.race->order[2] = &ai.race->racers[1];
  // Kept in step with the order above, where one racer stands before the human.
  ai.race->racers[0].numberAhead = 1;
  BasePlayer* out[8] = {};
  ASSERT_EQ(mode->GetPlacment(out), 3);
  EXPECT_EQ(out[0], &w.cpu[1]);
  EXPECT_EQ(out[1], &w.human[0]);
  EXPECT_EQ(mode->GetPlacment(&w.human[0]), 1);
  mode->ProcessOSD();
  // Ranks count from 1 while places count from 0, so place 1 is rank 2. GetRank takes a human's
  // index, and with no second human index 1 answers 0.
  EXPECT_EQ(mode->GetRank(0), 2);
  EXPECT_EQ(mode->GetRank(1), 0);
  EXPECT_EQ(mode->NumberRacing(), 3);
}

// Ties are broken rather than shared, so each player has a place of his own and the filled list
// has no gaps: players 1 and 2 both hold 300, and player 2 comes first.
TEST(ScorePlacement, TiesRankTheHigherIndexFirst) {
  World w(1, 3);
  auto mode = w.Mode<HyRace>();
  const uint32_t scores[4] = {100, 300, 300, 50};
  for (int i = 0; i < 4; ++i) w.world.allPlayers[i]->trickScore = scores[i];
  EXPECT_EQ(mode->GetScorePlacement(w.world.allPlayers[2]), 0);
  EXPECT_EQ(mode->GetScorePlacement(w.world.allPlayers[1]), 1);
  EXPECT_EQ(mode->GetScorePlacement(w.world.allPlayers[0]), 2);
  EXPECT_EQ(mode->GetScorePlacement(w.world.allPlayers[3]), 3);
  BasePlayer* out[8] = {};
  ASSERT_EQ(mode->GetScorePlacement(out), 4);
  EXPECT_EQ(out[0], w.world.allPlayers[2]);
  EXPECT_EQ(out[3], w.world.allPlayers[3]);
}

TEST(NoAiRace, QueriesAnswerNothingAndTheStartLeavesTheState) {
  World w(1, 1);
  auto mode = w.Mode<HyRace>();
  KyrMath::Vector2 pos, dir;
  EXPECT_FALSE(mode->GetResetPos(&w.human[0], &pos, &dir));
  // Left uninitialised on purpose of the count: with 0 returned, no entry may be read.
  BasePlayer* out[8];
  EXPECT_EQ(mode->GetPlacment(out), 0);
  EXPECT_EQ(mode->NumberFinished(), 0);
  EXPECT_FALSE(mode->Finished(&w.human[0]));
  // The start still marks the race as started and shows its message; only the state stays unset
  // without an AI race.
  mode->StartRace();
  EXPECT_EQ(mode->state, HyRace::cUnset);
  EXPECT_TRUE(mode->raceStarted);
  EXPECT_STREQ(mode->osdStartMessage.message, "GO!");
}

}  // namespace
