// The rescue mode on a hand-made rescue world (no load, no water): the
// starting line and the wait before the start, the free ride that never
// ends, the count-down's end with its messages and the 6 s wait, places by
// rescue score, the handlers it shares with the race, the struck victim, and
// the pick-up, tow and dock of the course's victims to the end and a
// restart.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/audio/Audio.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Ondel/WaterCraft.h"
#include "common/fw/UxApp.h"
#include "common/fw/UxGameMgr.h"
#include "game/modes/Rescue.h"
#include "game/race/AnimatingRider.h"
#include "game/race/Players.h"
#include "game/world/AnimatedObjects.h"
#include "game/race/RaceApp.h"
#include "game/world/Triggers.h"
#include "platform/mem/Memory.h"

using KyrMath::Vector3;

namespace {

// Writes down the sounds played and the end of the race audio.
struct RecordingSound : Sound {
  void Play(int id, float, float, float, float) override { played.push_back(id); }
  void ProcessGame() override { ++frames; }
  void ExitRace() override { ++exits; }
  std::vector<int> played;
  int frames = 0, exits = 0;
};

struct RescueRig : testing::Test {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  HyRescueWorld world;
  RecordingSound sound;
  KyrGame::ZGameTimeManager clock;
  RaceApp::Services services{};
  UxApp app{};
  UxApp* savedApp = gApp;
  std::vector<std::unique_ptr<OndelEngine::WaterCraft>> crafts;
  std::vector<std::unique_ptr<BasePlayer>> players;
  std::vector<std::unique_ptr<CollisionRegionParams>> params;
  std::vector<std::unique_ptr<CollisionRegion>> regions;
  std::vector<CollisionRegion*> triggers;
  std::unique_ptr<HyRescue> mode;

  RescueRig() {
    heap.SetHeap(Host::Mem::MainMemory() + 0x03000000u, 0x00100000);
    heap.SetName("rescue test heap");
    alloc.Init(&heap);
    world.allocator = &alloc;
    clock.Reset(30);
    services.clock = &clock;
    services.audio = &sound;
    RaceApp::Use(&services);
    gApp = &app;
  }
  ~RescueRig() override {
    RaceApp::Use(nullptr);
    gApp = savedApp;
    world.triggerRegions = nullptr;
    world.animObjs = nullptr;
  }

  // `humans` human players then `cpus` computer players, each with a craft;
  // one victim and one dock region; the mode built, Init and InitOSD run
  // (with the count-down running unless freeRide).
  void Build(int humans, int cpus, bool freeRide = true) {
    for (int i = 0; i < humans + cpus; ++i) {
      crafts.push_back(std::make_unique<OndelEngine::WaterCraft>());
      BasePlayer* p = nullptr;
      if (i < humans) {
        auto h = std::make_unique<HumanPlayer>();
        h->id_human = i;
        world.humanPlayers[world.numberHumanPlayers++] = h.get();
        p = h.get();
        players.push_back(std::move(h));
      } else {
        auto c = std::make_unique<CpuPlayer>();
        c->id_cpu = i - humans;
        world.cpuPlayers[world.numberCpuPlayers++] = c.get();
        p = c.get();
        players.push_back(std::move(c));
      }
      p->id_player = i;
      p->SetWaterCraft(crafts.back().get());
      p->SetWorld(&world);
      world.allPlayers[world.numberAllPlayers++] = p;
    }
    for (int type : {kTriggerVictim, kTriggerRescueDock}) {
      params.push_back(std::make_unique<CollisionRegionParams>(CollisionRegionParams{}));
      params.back()->type = uint16_t(type);
      regions.push_back(std::make_unique<CollisionRegion>(params.back().get()));
      triggers.push_back(regions.back().get());
    }
    world.AddTriggerRegions(triggers.data(), int(triggers.size()));
    mode = std::make_unique<HyRescue>(&world, &sound);
    for (auto& p : players) p->SetRace(mode.get());
    mode->Init();
    mode->freeRideFlag = freeRide;
    mode->InitOSD();
  }
  // Frames of the running mode until the game period ends (at most n);
  // how many ran.
  int RunUntilGameOver(int n) {
    int i = 0;
    while (i < n && !app.gameOver) {
      mode->Process();
      ++i;
    }
    return i;
  }
  OndelEngine::WaterCraft& Craft(int i) { return *crafts[size_t(i)]; }
  HumanPlayer* Human(int h) { return world.GetHumanPlayer(h); }
};

TEST_F(RescueRig, EveryoneStartsAboveTheOriginAndWaitsOnTheDiagonal) {
  Build(2, 2);
  for (auto& p : players) {
    p->crossedTrigger[0] = p->crossedTrigger[1] = true;
    p->boost.amount = 0.7f;
  }
  Craft(3).SetLinearVelocity(Vector3(3.0f, 0.0f, 0.0f));
  mode->EnterStartingLine();
  for (int i = 0; i < 4; ++i) {
    BasePlayer* p = world.GetPlayer(i);
    SCOPED_TRACE(i);
    // No water under the origin: the start is at height 0.
    EXPECT_EQ(Craft(i).position, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(p->resetPosition, Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(p->resetOrientation, 0.0f);
    EXPECT_FALSE(p->crossedTrigger[0] || p->crossedTrigger[1]);
    EXPECT_EQ(p->boost.amount, p->IsCpuPlayer() ? 0.0f : Boost::kMegaBoost);
  }
  EXPECT_FALSE(mode->Started());

  Craft(2).SetStuckTravelTime(2.0f);
  mode->ProcessStartingLine();
  const float heights[4] = {1.0f, 1.0f, 50.0f, 50.0f};  // humans low, computer craft high
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Craft(i).position, Vector3(5.0f * i, 5.0f * i, heights[i]));
    EXPECT_EQ(Craft(i).LinearVelocity(), Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Craft(i).GetStuckTravelTime(), 0.0f);
  }
  // A computer craft is told to hold the point below it.
  EXPECT_EQ(Craft(2).cpu_n_future_path, 1);
  EXPECT_EQ(Craft(2).cpu_future_path[0].x, 10.0f);
  EXPECT_EQ(Craft(2).cpu_future_path[0].y, 10.0f);
  EXPECT_EQ(Craft(1).cpu_n_future_path, 0);  // a human craft is only held
  EXPECT_EQ(sound.frames, 1);

  mode->StartRace();
  EXPECT_TRUE(mode->Started());
  EXPECT_STREQ(mode->osdStartMessage.message, "GO!");
  EXPECT_EQ(sound.played, std::vector<int>{8});
}

TEST_F(RescueRig, AFreeRideNeverEnds) {
  Build(1, 1);
  EXPECT_EQ(mode->TypeOfRace(), HyBaseGame::cRescue);
  EXPECT_EQ(RunUntilGameOver(30 * 200), 30 * 200);
  EXPECT_FALSE(mode->Finished());
  EXPECT_EQ(mode->GetSplitTime(0), 60.0f);
  EXPECT_EQ(mode->GetSplitTime(1), 0.0f);  // no second human
  EXPECT_EQ(sound.exits, 0);
  // A restart rides free again.
  mode->freeRideFlag = false;
  mode->Reset();
  EXPECT_TRUE(mode->freeRideFlag);
  EXPECT_TRUE(mode->osdTrickTime[0].stopTimeFlag);
}

// The time-attack rescue type runs the count-down from the start and again
// after a restart; the free ride (the default) stops it.
TEST_F(RescueRig, ATimeAttackRunsTheCountDown) {
  Build(1, 1);
  mode->timeAttack = true;
  mode->Init();
  mode->ResetOSD();
  EXPECT_FALSE(mode->freeRideFlag);
  EXPECT_FALSE(mode->osdTrickTime[0].stopTimeFlag);
  mode->Reset();
  EXPECT_FALSE(mode->freeRideFlag);
  EXPECT_FALSE(mode->osdTrickTime[0].stopTimeFlag);
  mode->timeAttack = false;
  mode->Reset();
  EXPECT_TRUE(mode->freeRideFlag);
  EXPECT_TRUE(mode->osdTrickTime[0].stopTimeFlag);
}

TEST_F(RescueRig, WhenTheTimeRunsOutTheRaceEndsSixSecondsLater) {
  Build(1, 1, /*freeRide=*/false);
  world.GetRescuePlayer(0)->rescueScore = 0;
  // 60 s of count-down, then 6 s of wait (with a frame of slack for the
  // float sums).
  const int frames = RunUntilGameOver(30 * 70);
  EXPECT_NEAR(frames, 30 * 66, 2);
  EXPECT_TRUE(mode->Finished());
  EXPECT_TRUE(mode->doneFlag[0]);
  EXPECT_EQ(mode->GetSplitTime(0), 0.0f);
  EXPECT_EQ(sound.exits, 1);
  EXPECT_STREQ(mode->osdFinishMessage[0].message, "YOU GOT 0");
  EXPECT_EQ(mode->osdFinishMessage[0].displayTime, 0.0f);  // stays
  // One player: no won or lost.
  EXPECT_STREQ(mode->osdFinishMessage[2].message, "");
}

TEST_F(RescueRig, PlacesByRescueScoreWithTies) {
  const struct {
    int score0, score1, cpuScore;
    int rank0, rank1;
    const char* text0;
    const char* text1;
  } cases[] = {
      {300, 300, 0, 1, 1, "YOU WIN", "YOU WIN"},
      {100, 400, 0, 2, 1, "YOU LOSE", "YOU WIN"},
      {200, 100, 500, 2, 3, "YOU LOSE", "YOU LOSE"},
  };
  Build(2, 1, /*freeRide=*/false);
  EXPECT_EQ(mode->GetSplitTime(1), 180.0f);  // two players' count-down
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text0) + " / " + c.text1);
    world.GetRescuePlayer(0)->rescueScore = c.score0;
    world.GetRescuePlayer(1)->rescueScore = c.score1;
    world.GetRescuePlayer(2)->rescueScore = c.cpuScore;
    EXPECT_EQ(mode->GetRank(0), c.rank0);
    EXPECT_EQ(mode->GetRank(1), c.rank1);
    mode->PostMessage();
    EXPECT_EQ(mode->osdFinishMessage[0].message, "YOU GOT " + std::to_string(c.score0));
    EXPECT_STREQ(mode->osdFinishMessage[2].message, c.text0);
    EXPECT_STREQ(mode->osdFinishMessage[3].message, c.text1);
    EXPECT_EQ(mode->osdFinishMessage[2].color.g, 255);
    EXPECT_EQ(mode->osdFinishMessage[2].color.b, c.rank0 == 1 ? 0 : 255);  // yellow for the winner
  }
  EXPECT_EQ(mode->GetRank(2), 0);  // no third human
  EXPECT_EQ(mode->GetPrevRank(0), 1);
}

TEST_F(RescueRig, HandlersSharedWithTheRace) {
  Build(1, 1);
  HumanPlayer* h = Human(0);
  CollisionRegionParams gateParams{};
  gateParams.misc = 4.0f;
  CollisionRegion gate(&gateParams);

  mode->ProcessTurboGate(h, &gate);
  EXPECT_FLOAT_EQ(h->boost.amount, 0.2f);
  EXPECT_EQ(sound.played, std::vector<int>{41});

  // A timed zone entered starts its count; the HUD shows the seconds left.
  gateParams.misc = 2.5f;
  mode->ProcessTimedOutOfBounds(h, &gate);
  EXPECT_TRUE(h->isOutOfBounds());
  EXPECT_EQ(h->GetOutOfBoundsTimer(), 2.5f);
  mode->ProcessOSD();
  EXPECT_STREQ(mode->osdMessage[0].message, "3");

  // Out of bounds: back to the last reset place, the count cleared, the
  // trick dropped; the finished bit is not kept.
  h->resetPosition = Vector3(7.0f, 8.0f, 0.5f);
  h->flags = BasePlayer::cCrossedFinishLine;
  Craft(0).SetPosition(Vector3(100.0f, 0.0f, 0.0f));
  mode->osdTrickPanel[0].state = PlayerFETrickPanel::cDoingTrick;
  mode->ProcessOutOfBounds(h);
  EXPECT_EQ(Craft(0).position, Vector3(7.0f, 8.0f, 0.5f));
  EXPECT_FALSE(h->isOutOfBounds());
  EXPECT_EQ(h->GetOutOfBoundsTimer(), 0.0f);
  EXPECT_EQ(mode->osdTrickPanel[0].state, PlayerFETrickPanel::cNone);
  EXPECT_FALSE(h->GetCrossedFinishLine());
}

TEST_F(RescueRig, AStruckComputerCraftIsCarriedOff) {
  Build(1, 2);
  mode->StartRace();
  sound.played.clear();
  Craft(1).SetPosition(Vector3(20.0f, 30.0f, 0.0f));
  Craft(2).SetPosition(Vector3(40.0f, 30.0f, 0.0f));
  mode->ProcessVictim();
  EXPECT_EQ(Craft(1).position, Vector3(20.0f, 30.0f, 0.0f));
  EXPECT_TRUE(sound.played.empty());

  // Only the first computer craft plays the victim.
  Craft(2).physicsFlags |= OndelEngine::cPhysicsJustCollidedCraft;
  mode->ProcessVictim();
  EXPECT_EQ(Craft(2).position, Vector3(40.0f, 30.0f, 0.0f));
  Craft(1).physicsFlags |= OndelEngine::cPhysicsJustCollidedCraft;
  mode->ProcessVictim();
  EXPECT_EQ(Craft(1).position, Vector3(0.0f, 0.0f, 50.0f));
  EXPECT_EQ(sound.played, std::vector<int>{9});
}

// The pick-up takes a ready player who is neither falling nor tricking,
// and a victim that needs help.
TEST_F(RescueRig, APickUpNeedsAReadyPlayerOnHisFeetAndAVictimInNeed) {
  Build(1, 1, /*freeRide=*/false);
  AnimatingRider rider;
  HumanPlayer* h = Human(0);
  h->rider = &rider;
  const struct {
    int riderState, recordStatus, victimStatus;
    bool picks;
  } cases[] = {
      {AnimatingRider::cRidingState, HyRescueWorld::cReady, HyRescueWorld::cNeedsHelp, true},
      {AnimatingRider::cTransitionFallingToRiding, HyRescueWorld::cReady, HyRescueWorld::cNeedsHelp, true},
      {AnimatingRider::cTrickState, HyRescueWorld::cReady, HyRescueWorld::cNeedsHelp, false},
      {AnimatingRider::cTransitionTrickToRiding, HyRescueWorld::cReady, HyRescueWorld::cNeedsHelp, false},
      {AnimatingRider::cFallingState, HyRescueWorld::cReady, HyRescueWorld::cNeedsHelp, false},
      {AnimatingRider::cTransitionRidingToFalling, HyRescueWorld::cReady, HyRescueWorld::cNeedsHelp, false},
      {AnimatingRider::cRidingState, HyRescueWorld::cHoldVictim, HyRescueWorld::cNeedsHelp, false},
      {AnimatingRider::cRidingState, HyRescueWorld::cReady, HyRescueWorld::cRescued, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.riderState) + " " + std::to_string(c.recordStatus) + " " +
                 std::to_string(c.victimStatus));
    world.ResetRescueObjects();
    sound.played.clear();
    rider.animationState = c.riderState;
    HyRescueWorld::RescuePlayer& record = *world.GetRescuePlayer(0);
    HyRescueWorld::Victim& victim = *world.GetVictim(0);
    record.status = c.recordStatus;
    victim.status = c.victimStatus;
    mode->ProcessVictim(h, 0);
    EXPECT_EQ(victim.status, c.picks ? HyRescueWorld::cPickedUp : c.victimStatus);
    EXPECT_EQ(record.status, c.picks ? HyRescueWorld::cRecoverVictim : c.recordStatus);
    EXPECT_EQ(record.curVictimID, c.picks ? 0 : -1);
    EXPECT_EQ(sound.played, c.picks ? std::vector<int>{9} : std::vector<int>{});
  }
  // The dock's region is no victim's.
  world.ResetRescueObjects();
  rider.animationState = AnimatingRider::cRidingState;
  mode->ProcessVictim(h, 1);
  EXPECT_EQ(world.GetRescuePlayer(0)->status, HyRescueWorld::cReady);
}

// The world's animated objects with one victim's float ("Victim1" of the
// group "Victims"); null when it cannot be added.
std::unique_ptr<AnimatedObjects> OneVictimsFloat() {
  auto objects = std::make_unique<AnimatedObjects>();
  AnimatedObjects::AnimatedObject f;
  std::strcpy(f.animName, "Victim1");
  std::strcpy(f.animGroup, "Victims");
  if (!objects->AddAnimatedObject(f)) return nullptr;
  objects->PostInit();
  return objects;
}

// A victim picked up is held after the pick-up time, its float sliding
// behind the craft; the dock takes it for its points and 5 s more, the
// float disappears and the player is ready for the next one.
TEST_F(RescueRig, APickedUpVictimIsHeldThenDockedForItsPointsAndFiveSeconds) {
  auto objects = OneVictimsFloat();
  ASSERT_NE(objects, nullptr);
  world.animObjs = objects.get();
  Build(1, 1, /*freeRide=*/false);
  HumanPlayer* h = Human(0);
  HyRescueWorld::RescuePlayer& record = *world.GetRescuePlayer(0);
  HyRescueWorld::Victim& victim = *world.GetVictim(0);
  Craft(0).SetPosition(Vector3(20.0f, 10.0f, 1.0f));  // heading along x

  // A dock before any pick-up: nothing.
  mode->ProcessRescueDock(h, 1);
  EXPECT_EQ(record.status, HyRescueWorld::cReady);

  mode->ProcessVictim(h, 0);
  ASSERT_EQ(record.status, HyRescueWorld::cRecoverVictim);
  // A dock during the pick-up counts nothing.
  mode->ProcessRescueDock(h, 1);
  EXPECT_EQ(record.rescueScore, 0);
  const int frames = int(std::ceil(HyRescueWorld::cPickUpTime * 30.0f));
  for (int i = 1; i < frames; ++i) world.ProcessRescueObjects();
  EXPECT_EQ(record.status, HyRescueWorld::cRecoverVictim);
  const AnimatedObjects::AnimatedObject& floatObj = objects->animObj[0];
  EXPECT_GT(floatObj.currMtx.GetTranslationV3().x, 0.0f) << "on its way to the craft";
  world.ProcessRescueObjects();
  EXPECT_EQ(record.status, HyRescueWorld::cHoldVictim);
  // In tow: alongside the craft (heading along x: its left is +y), a little
  // lower, shown.
  const Vector3 tow(20.0f - HyRescueWorld::cTowBack, 10.0f + HyRescueWorld::cTowSide, 1.0f - HyRescueWorld::cTowDrop);
  EXPECT_NEAR((floatObj.currMtx.GetTranslationV3() - tow).Mag(), 0.0f, 1e-4f);
  EXPECT_TRUE(floatObj.drawObject);
  EXPECT_FALSE(floatObj.animating);

  mode->ProcessRescueDock(h, 1);
  EXPECT_EQ(victim.status, HyRescueWorld::cRescued);
  EXPECT_EQ(record.status, HyRescueWorld::cDockVictim);
  EXPECT_EQ(record.curVictimID, -1);
  EXPECT_EQ(record.rescueScore, HyRescueWorld::cDefaultVictimPoints);
  EXPECT_EQ(mode->numVictimsRescued, 1);
  EXPECT_EQ(mode->osdRescueScore[0].score, HyRescueWorld::cDefaultVictimPoints);
  EXPECT_EQ(mode->GetSplitTime(0), 65.0f);  // a lone player's extra 5 s
  EXPECT_STREQ(mode->osdMessage[0].message, "+5 sec");
  world.ProcessRescueObjects();
  EXPECT_EQ(record.status, HyRescueWorld::cReady);
  EXPECT_FALSE(floatObj.drawObject) << "a rescued victim's float is gone";

  // Once the race is over a dock counts nothing.
  record.status = HyRescueWorld::cHoldVictim;
  record.curVictimID = 0;
  mode->raceFinished = true;
  mode->ProcessRescueDock(h, 1);
  EXPECT_EQ(record.rescueScore, HyRescueWorld::cDefaultVictimPoints);
}

TEST_F(RescueRig, WithTwoPlayersADockGivesNoExtraTime) {
  Build(2, 0, /*freeRide=*/false);
  HyRescueWorld::RescuePlayer& record = *world.GetRescuePlayer(1);
  record.status = HyRescueWorld::cHoldVictim;
  record.curVictimID = 0;
  mode->ProcessRescueDock(Human(1), 1);
  EXPECT_EQ(mode->osdRescueScore[1].score, HyRescueWorld::cDefaultVictimPoints);
  EXPECT_EQ(mode->GetSplitTime(0), 180.0f);
  EXPECT_EQ(mode->GetSplitTime(1), 180.0f);
  EXPECT_STREQ(mode->osdMessage[0].message, "");
}

// The rescue ends when every victim the course holds (one here, not the
// 30 records) is docked; a restart brings every victim and float back.
TEST_F(RescueRig, RescuingEveryVictimEndsTheRescueAndARestartBringsThemBack) {
  auto objects = OneVictimsFloat();
  ASSERT_NE(objects, nullptr);
  world.animObjs = objects.get();
  Build(1, 1, /*freeRide=*/false);
  ASSERT_EQ(world.GetNumVictims(), 1);
  HumanPlayer* h = Human(0);
  mode->StartRace();
  mode->Process();
  mode->ProcessVictim(h, 0);
  for (int i = 0; i < 30 && world.GetRescuePlayer(0)->status != HyRescueWorld::cHoldVictim; ++i) mode->Process();
  mode->ProcessRescueDock(h, 1);
  EXPECT_FALSE(mode->Finished());
  mode->Process();
  EXPECT_TRUE(mode->Finished());
  EXPECT_GT(mode->GetSplitTime(0), 0.0f) << "ended by the rescue, not the time";
  EXPECT_STREQ(mode->osdFinishMessage[0].message, "YOU GOT 100");
  EXPECT_FALSE(objects->animObj[0].drawObject);

  mode->Reset();
  EXPECT_FALSE(mode->Finished());
  EXPECT_EQ(mode->numVictimsRescued, 0);
  EXPECT_EQ(world.GetVictim(0)->status, HyRescueWorld::cNeedsHelp);
  EXPECT_EQ(world.GetVictim(0)->inactiveTime, 0.0f);
  const HyRescueWorld::RescuePlayer& record = *world.GetRescuePlayer(0);
  EXPECT_EQ(record.status, HyRescueWorld::cReady);
  EXPECT_EQ(record.curVictimID, -1);
  EXPECT_EQ(record.rescueScore, 0);
  EXPECT_EQ(mode->osdRescueScore[0].score, 0);
  EXPECT_TRUE(objects->animObj[0].drawObject);
  EXPECT_EQ(objects->animObj[0].currMtx.GetTranslationV3(), Vector3(0.0f, 0.0f, 0.0f)) << "back at its place";
  // The same victim can be rescued again.
  mode->ProcessVictim(h, 0);
  EXPECT_EQ(world.GetVictim(0)->status, HyRescueWorld::cPickedUp);
}

TEST_F(RescueRig, OnAWorldThatIsNoRescueWorldTheRulesFindNothing) {
  HyWorld plain;
  HumanPlayer human;
  OndelEngine::WaterCraft craft;
  human.SetWaterCraft(&craft);
  plain.humanPlayers[0] = &human;
  plain.allPlayers[0] = &human;
  plain.numberHumanPlayers = plain.numberAllPlayers = 1;
  HyRescue onPlain(&plain, &sound);
  human.SetRace(&onPlain);
  onPlain.Init();
  onPlain.freeRideFlag = false;
  onPlain.InitOSD();
  EXPECT_EQ(onPlain.RescueWorld(), nullptr);
  // No victims is not "all rescued": the count-down still runs.
  onPlain.Process();
  EXPECT_FALSE(onPlain.Finished());
  onPlain.ProcessVictim(&human, 0);
  onPlain.ProcessRescueDock(&human, 0);
  EXPECT_EQ(onPlain.numVictimsRescued, 0);
  EXPECT_EQ(onPlain.GetRank(0), 0);
}

}  // namespace
