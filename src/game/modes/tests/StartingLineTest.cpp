/*
 * Checks how EnterStartingLine places the racers, with an AI race attached and without one, and
 * then takes the same mode on to a human finish. startPositions and the AI race's guys put the
 * human at 0 and the computer racer at 1, while w.human and w.cpu each count from 0.
 */
#include <gtest/gtest.h>

#include "ModeTestKit.h"

namespace {

using modetest::World;

TEST(StartingLine, RacersGoToTheirGridPlaces) {
  World w(1, 1);
  modetest::AiRace ai(1, 1);
  auto mode = w.Mode<HyRace>();
  mode->aiRace = ai.race;
  // The human's slot has no height (no water here: 0), the computer's has.
  ai.race->guys[0]->startingInfo.pos = {10.0f, 20.0f};
  ai.race->guys[0]->startingInfo.dir = {0.0f, 1.0f};
  ai.race->guys[0]->startingInfo.z = AI::unset;
  ai.race->guys[1]->startingInfo.pos = {-5.0f, 20.0f};
  ai.race->guys[1]->startingInfo.dir = {-1.0f, -1.0f};
  ai.race->guys[1]->startingInfo.z = 2.5f;
  // Boost, flags, raceStarted and justFinished start out set, so the zeros and falses checked
  // below can only come from EnterStartingLine.
  w.human[0].boost.amount = 0.7f;
  w.human[0].flags = BasePlayer::cCrossedFinishLine;
  mode->raceStarted = true;
  mode->justFinished[0] = true;

  mode->EnterStartingLine();
  EXPECT_EQ(mode->startPositions[0], KyrMath::Vector3(10.0f, 20.0f, 0.0f));
  EXPECT_EQ(mode->startPositions[1], KyrMath::Vector3(-5.0f, 20.0f, 2.5f));
  EXPECT_EQ(w.human[0].resetPosition, KyrMath::Vector3(10.0f, 20.0f, 0.0f));
  // The orientation is the angle of dir in degrees from the x axis: (0, 1) gives 90 and (-1, -1)
  // gives -135, so dir need not have unit length.
  EXPECT_EQ(w.human[0].resetOrientation, 90.0f);
  EXPECT_EQ(w.cpu[0].resetOrientation, -135.0f);
  EXPECT_EQ(w.human[0].boost.amount, 0.0f);
  EXPECT_EQ(w.human[0].flags, 0);
  EXPECT_FALSE(mode->raceStarted);
  EXPECT_FALSE(mode->justFinished[0]);
  EXPECT_EQ(mode->state, HyRace::cStartingLine);

  mode->StartRace();
  EXPECT_EQ(mode->state, HyRace::cRace);
  // A human finish is told to the AI race.
  mode->ProcessFinishLine(&w.human[0]);
  EXPECT_TRUE(ai.race->racers[0].finished);
  EXPECT_TRUE(mode->Finished(&w.human[0]));
}

TEST(StartingLine, WithoutAnAiRaceRacersKeepTheirResetPlaces) {
  World w(1, 1);
  auto mode = w.Mode<HyRace>();
  w.human[0].resetPosition = KyrMath::Vector3(1.0f, 2.0f, 3.0f);
  w.cpu[0].resetPosition = KyrMath::Vector3(4.0f, 5.0f, 6.0f);
  w.cpu[0].boost.amount = 0.5f;
  mode->EnterStartingLine();
  // With no grid to read, startPositions are taken from each racer's own resetPosition.
  EXPECT_EQ(mode->startPositions[0], w.human[0].resetPosition);
  EXPECT_EQ(mode->startPositions[1], w.cpu[0].resetPosition);
  EXPECT_EQ(w.cpu[0].boost.amount, 0.0f);
  EXPECT_EQ(mode->state, HyRace::cStartingLine);
  // A human finish without an AI race is still a finish.
  mode->ProcessFinishLine(&w.human[0]);
  EXPECT_TRUE(w.human[0].GetCrossedFinishLine());
  EXPECT_TRUE(mode->justFinished[0]);
}

}  // namespace
