// The presentation rider: its clip order, its states through a one-shot
// clip and back, explicit variations, and the requests it ignores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/presentation/PresentationRider.h"
#include "game/presentation/tests/PresTestKit.h"

namespace {

using PresTest::ClipName;
using PresTest::RunUntil;
using R = PresentationRider;

// The select clip added with 1 comes first in the database, so a rider set up with 0 that took it
// would count four clips and play it first. The lose and arrive types get no clips, which the
// ignored-request test relies on.
struct Posing : testing::Test {
  PresTest::Db db;
  R rider;
  void SetUp() override {
    db.Add("idle", 0, R::cIdleLoopAnim, 20);
    db.Add("other_rider_select", 1, R::cSelectAnim);
    for (const char* n : {"select1", "select2", "select3"}) db.Add(n, 0, R::cSelectAnim, 12);
    for (const char* n : {"win1", "win2", "win3"}) db.Add(n, 0, R::cFinishLineWinAnim);
    ASSERT_TRUE(rider.InitClips(db.BuildPres(), &db.alloc, 0));
  }
};

TEST_F(Posing, ClipsOfATypeComeInDatabaseOrderAndTheCounterIsNeverReset) {
  EXPECT_EQ(rider.NumAnimsOfType(R::cSelectAnim), 3);
  std::vector<std::string> played;
  // Five plays over three clips show the wrap (0, 1, 2, 0, 1), and the return to idle in every
  // round would expose a counter that restarts there.
  for (int i = 0; i < 5; ++i) {
    rider.PlayAnimType(R::cSelectAnim);
    ASSERT_TRUE(RunUntil(rider, R::cSelectState)) << i;
    played.push_back(ClipName(*rider.GetPresAnim(R::cActiveAnimIndex)));
    ASSERT_TRUE(RunUntil(rider, R::cIdleLoopState)) << i;
  }
  EXPECT_EQ(played, (std::vector<std::string>{"select1", "select2", "select3", "select1", "select2"}));
}

TEST_F(Posing, AOneShotClipBlendsInPlaysOnceAndReturnsToIdleSpendingTheRequest) {
  char buf[32] = "";
  rider.Process(1.0f / 30.0f);
  EXPECT_EQ(rider.GetAnimState(), R::cIdleLoopState);
  EXPECT_FALSE(rider.AnimStateChanged());

  rider.PlayAnimType(R::cSelectAnim);
  std::vector<int> states;
  int blendFrames = 0;
  for (int f = 0; f < 150; ++f) {
    rider.Process(1.0f / 30.0f);
    // Recorded only on frames that report a change, so a state held for many frames appears once
    // in the list.
    if (rider.AnimStateChanged()) states.push_back(rider.GetAnimState());
    // The size test limits the count to the first blend, its starting frame included; by the blend
    // back to idle the list holds three states.
    if (states.size() == 1 && rider.GetAnimState() == R::cTransitionState) ++blendFrames;
    if (f == 0) {
      rider.GetAnimStateBuf(buf);
      EXPECT_STREQ(buf, "cTransitionState");
    }
  }
  EXPECT_EQ(states, (std::vector<int>{R::cTransitionState, R::cSelectState, R::cTransitionState, R::cIdleLoopState}));
  // The blend advances a tenth a frame (and may wait a step for the
  // outgoing clip).
  EXPECT_GE(blendFrames, 9);
  EXPECT_LE(blendFrames, 12);
  EXPECT_EQ(rider.animStateJitMngr.currentState, R::cIdleLoopState);
  EXPECT_EQ(ClipName(*rider.GetPresAnim(R::cActiveAnimIndex)), "idle");
}

TEST_F(Posing, AnExplicitVariationWrapsAndIsUsedByTheNextTransition) {
  // Variations count from zero and wrap by the number of clips: 7 of 3 leaves 1, the second win
  // clip.
  rider.PlayAnimTypeAndVariation(R::cFinishLineWinAnim, 7);
  ASSERT_TRUE(RunUntil(rider, R::cFinishLineWinState));
  EXPECT_EQ(ClipName(*rider.GetPresAnim(R::cActiveAnimIndex)), "win2");
  // The variation is spent by the transition that used it, so the flag must be down before the
  // next request.
  EXPECT_FALSE(rider.explicitMode);
  ASSERT_TRUE(RunUntil(rider, R::cIdleLoopState));
  // A negative variation wraps the other way: -1 of 3 is the third.
  rider.PlayAnimTypeAndVariation(R::cFinishLineWinAnim, -1);
  ASSERT_TRUE(RunUntil(rider, R::cFinishLineWinState));
  EXPECT_EQ(ClipName(*rider.GetPresAnim(R::cActiveAnimIndex)), "win3");
}

TEST_F(Posing, RequestsForTypesWithoutClipsOrOutsideTheTableAreIgnored) {
  for (int type : {int(R::cFinishLineLoseAnim), int(R::cArriveAnim), -1, 6, 7}) {
    rider.PlayAnimType(type);
    rider.PlayAnimTypeAndVariation(type, 1);
    // Twenty frames give a wrongly accepted request time to leave idle before the state is
    // checked.
    for (int f = 0; f < 20; ++f) rider.Process(1.0f / 30.0f);
    EXPECT_EQ(rider.GetAnimState(), R::cIdleLoopState) << type;
    EXPECT_FALSE(rider.explicitMode) << type;
  }
  EXPECT_EQ(rider.ChooseSequentialPresAni(6), nullptr);
  EXPECT_EQ(rider.ChooseSequentialPresAni(R::cFinishLineLoseAnim), nullptr);
  // The idle request while idle changes nothing.
  rider.PlayAnimType(R::cIdleLoopAnim);
  rider.Process(1.0f / 30.0f);
  EXPECT_FALSE(rider.AnimStateChanged());
}

TEST(PresentationRider, WithoutAnIdleClipTheRiderIsNotSetUp) {
  PresTest::Db db;
  db.Add("select", 0, R::cSelectAnim);
  R rider;
  CamTest::Log log;
  EXPECT_FALSE(rider.InitClips(db.BuildPres(), &db.alloc, 0));
  EXPECT_TRUE(log.Has("no idle clip"));
  // A rider whose setup failed must still take requests and frames without leaving the idle state.
  rider.PlayAnimType(R::cSelectAnim);
  for (int f = 0; f < 5; ++f) rider.Process(1.0f / 30.0f);
  EXPECT_EQ(rider.GetAnimState(), R::cIdleLoopState);
  EXPECT_FALSE(rider.IsSetUp());
}

}  // namespace
