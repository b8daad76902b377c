// The world's frame pass and resets: the automatic reset of stuck and
// sinking craft, the out-of-bounds penalty, the pads' vibration with its
// decay and its clamp, the cameras the level particles are moved for, the
// animated objects' regions, and the resets the application and the modes
// call between races.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "common/Ondel/WaterCraft.h"
#include "common/fw/PadMgr.h"
#include "game/race/AnimatingRider.h"
#include "game/race/CraftController.h"
#include "game/race/HyCamera.h"
#include "game/race/Players.h"
#include "game/race/RaceApp.h"
#include "game/race/Replay.h"
#include "game/world/HyGobs.h"
#include "game/world/HyWorld.h"
#include "game/world/ParticleEmitter.h"
#include "game/world/WorldApp.h"
#include "platform/vu/Vu.h"

using KyrMath::Vector3;

namespace {

int g_vibration[2] = {0, 0};
int g_preRaceState = 0;

// A world without a load: players 0 and 1 are human (pads 0 and 4), player
// 2 a computer racer, each with a bare craft; a 30 frames a second clock.
struct ProcessRig : ::testing::Test {
  void SetUp() override {
    clock.Reset(30);
    clock.gameFrameTime = 1.0f / 30.0f;
    const RaceApp::Services race{&clock, nullptr, nullptr};
    RaceApp::Use(&race);
    g_vibration[0] = g_vibration[1] = 0;
    g_preRaceState = 0;
    const WorldApp::Services services{nullptr, {nullptr, nullptr}, nullptr, nullptr,
                                      [](int h) { return g_vibration[h]; }, [] { return g_preRaceState; }};
    WorldApp::Use(&services);

    for (int i = 0; i < 3; ++i) crafts[i] = std::make_unique<OndelEngine::WaterCraft>();
    for (int i = 0; i < 2; ++i) {
      humans[i] = std::make_unique<HumanPlayer>();
      controllers[i] = std::make_unique<HyGame::CraftController>(&clock, &gPadMgr, i == 0 ? 0 : 4);
      humans[i]->craftController = controllers[i].get();
      world.humanPlayers[i] = humans[i].get();
    }
    world.numberHumanPlayers = 2;
    cpu = std::make_unique<CpuPlayer>();
    world.cpuPlayers[0] = cpu.get();
    world.numberCpuPlayers = 1;
    BasePlayer* players[3] = {humans[0].get(), humans[1].get(), cpu.get()};
    for (int i = 0; i < 3; ++i) {
      players[i]->id_player = i;
      players[i]->SetWaterCraft(crafts[i].get());
      players[i]->ResetCraft(Vector3(0.0f, 10.0f * float(i), 0.0f), 90.0f);
      world.allPlayers[i] = players[i];
    }
    world.numberAllPlayers = 3;
    world.presentation.active = false;
    world.presEnabled = false;
  }
  void TearDown() override {
    RaceApp::Use(nullptr);
    WorldApp::Use(nullptr);
    for (int pad : {0, 4}) {
      gPadMgr._padFeedbackTimer[pad] = 0;
      gPadMgr._padFeedback[pad] = FeedbackState{};
      if (!saved[pad]) continue;
      gPadMgr._controllers[pad] = savedController[pad];
      gPadMgr._padCanShockFlag[pad] = savedCanShock[pad];
    }
  }

  // A mark that only a reset clears.
  static void Mark(BasePlayer& p) { p.flags = BasePlayer::cCrossedStartLine; }
  static bool WasReset(const BasePlayer& p) { return p.flags == 0; }

  // Pad pad is present, can vibrate and is idle (the pad manager's state is
  // put back afterwards).
  void ReadyPad(int pad) {
    if (!saved[pad]) {
      saved[pad] = true;
      savedController[pad] = gPadMgr._controllers[pad];
      savedCanShock[pad] = gPadMgr._padCanShockFlag[pad];
    }
    if (!gPadMgr._controllers[pad]) gPadMgr._controllers[pad] = &padBuffer[pad];
    gPadMgr._padCanShockFlag[pad] = 1;
    gPadMgr._padFeedbackTimer[pad] = 0;
    gPadMgr._padFeedback[pad] = FeedbackState{};
  }

  KyrGame::ZGameTimeManager clock;
  HyWorld world;
  std::unique_ptr<OndelEngine::WaterCraft> crafts[3];
  std::unique_ptr<HumanPlayer> humans[2];
  std::unique_ptr<HyGame::CraftController> controllers[2];
  std::unique_ptr<CpuPlayer> cpu;
  DualShockController padBuffer[8]{};
  bool saved[8] = {};
  DualShockController* savedController[8] = {};
  int32_t savedCanShock[8] = {};
};

TEST_F(ProcessRig, StuckOrSinkingHumanCraftAreResetButNeverAComputerCraftNorWhilePresenting) {
  struct Case {
    float travel, throttle, outOfWater;
    bool sinking, presenting, expected;
  };
  const Case cases[] = {
      {3.1f, 3.1f, 0.0f, false, false, true},   // stuck under throttle
      {2.5f, 0.0f, 2.5f, false, false, true},   // stuck out of the water
      {2.5f, 5.0f, 0.0f, false, false, false},  // travel too short for the throttle rule
      {3.0f, 3.0f, 0.0f, false, false, false},  // the limits themselves do not count
      {2.0f, 0.0f, 2.0f, false, false, false},
      {0.0f, 0.0f, 0.0f, true, false, true},    // sinking
      {3.1f, 3.1f, 3.1f, true, true, false},    // presenting: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.travel << " " << c.throttle << " " << c.outOfWater << " sinking "
                                    << c.sinking << " presenting " << c.presenting);
    world.presentation.active = c.presenting;
    for (int i = 0; i < 3; ++i) {
      OndelEngine::WaterCraft& craft = *crafts[i];
      Mark(*world.allPlayers[i]);
      craft.SetStuckTravelTime(c.travel);
      craft.SetStuckThrottleTime(c.throttle);
      craft.SetStuckOutOfWaterTime(c.outOfWater);
      craft.pf_hkp_FoundWater = c.sinking;
      craft.pf_hkp_WaterRelativeZ = c.sinking ? -6.0f : 1000000.0f;
      craft.rollAngle = c.sinking ? KyrMath::Vector2(0.0f, 1.0f) : KyrMath::Vector2(1.0f, 0.0f);
    }
    world.ProcessWater();
    EXPECT_EQ(WasReset(*humans[0]), c.expected);
    EXPECT_EQ(WasReset(*humans[1]), c.expected);
    EXPECT_FALSE(WasReset(*cpu));
  }
}

TEST_F(ProcessRig, ThreeSecondsOutOfBoundsResetTheCraftOnTheNinetiethFrame) {
  humans[0]->resetPosition = Vector3(5.0f, 6.0f, 0.0f);
  crafts[0]->SetPosition(Vector3(50.0f, 50.0f, 0.0f));
  for (BasePlayer* p : {static_cast<BasePlayer*>(humans[0].get()), static_cast<BasePlayer*>(cpu.get())}) {
    p->outOfBounds = true;
    p->outOfBoundsTimer = 3.0f;
  }
  int frame = 0;
  while (humans[0]->outOfBounds && frame < 200) {
    ++frame;
    world.ProcessTimedOutOfBounds();
  }
  EXPECT_NEAR(frame, 90, 1);
  EXPECT_EQ(humans[0]->outOfBoundsTimer, 0.0f);
  EXPECT_TRUE(crafts[0]->Position().Equals(Vector3(5.0f, 6.0f, 0.0f), 1e-5f));
  // A computer racer's penalty is the mode's business.
  EXPECT_TRUE(cpu->outOfBounds);
  EXPECT_EQ(cpu->outOfBoundsTimer, 3.0f);
}

TEST(PadVibration, SettingsLevelsDecayAndTheClampAt255) {
  struct Case {
    int setting, feedback;
    bool collided;
    int level, duration, strength, next;
  };
  const Case cases[] = {
      {3, 100, false, 100, 6, 200, 88},  // long and double
      {1, 1, false, 1, 2, 0, 0},         // short and half: strength 0, the level ends
      {1, 40, false, 40, 2, 20, 20},
      {2, 40, false, 40, 3, 40, 30},
      {7, 40, false, 40, 3, 40, 30},     // an unknown setting is medium
      {2, 0, true, 8, 3, 8, 0},          // the collision bonus only strengthens this frame
      {2, 0, false, 0, 3, 0, 0},
      {2, 6, false, 6, 3, 6, 5},         // 6 - 6/4 = 5 is not below the divisor 4
      {2, 3, false, 3, 3, 3, 0},         // below the divisor: 0
      {3, 200, false, 200, 6, 255, 175}, // double of 200 clamps, it does not wrap to 144
      {2, 250, true, 255, 3, 255, 188},  // 258 clamps, it does not wrap to 2
      {3, 250, true, 255, 6, 255, 219},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting << " level " << c.feedback << " hit " << c.collided);
    const PadVibration v = PadVibrationFor(c.setting, c.feedback, c.collided);
    EXPECT_EQ(v.level, c.level);
    EXPECT_EQ(v.duration, c.duration);
    EXPECT_EQ(v.strength, c.strength);
    EXPECT_EQ(v.nextLevel, c.next);
  }
}

TEST_F(ProcessRig, ThePadVibratesByThePlayersSettingAndTheLevelDecays) {
  ReadyPad(0);
  ReadyPad(4);
  g_vibration[0] = 3;
  g_vibration[1] = 0;  // off: the second player's level is left alone
  humans[0]->feedbackLevel = 100;
  humans[1]->feedbackLevel = 100;
  world.ProcessControllerFeedback();
  EXPECT_EQ(gPadMgr._padFeedback[0].Motor1, 200);
  EXPECT_EQ(gPadMgr._padFeedbackTimer[0], 6);
  EXPECT_EQ(humans[0]->feedbackLevel, 88);
  EXPECT_EQ(gPadMgr._padFeedbackTimer[4], 0);
  EXPECT_EQ(humans[1]->feedbackLevel, 100);

  // A hard knock adds 8 to this frame only; a soft one counts only with the
  // last collision class.
  struct Knock {
    float impulse;
    bool lastClass;
    int strength;
  };
  for (const Knock& k : {Knock{9.0f, false, 2 * (88 + 8)}, Knock{0.5f, true, 2 * (88 + 8)},
                         Knock{0.5f, false, 2 * 88}, Knock{0.05f, true, 2 * 88}}) {
    SCOPED_TRACE(k.impulse);
    ReadyPad(0);
    humans[0]->feedbackLevel = 88;
    crafts[0]->SetPhysicsFlag(OndelEngine::cPhysicsJustCollided, true);
    crafts[0]->maxFrameImpulseLinearVelocityMag = k.impulse;
    crafts[0]->collisionType[6] = k.lastClass;
    world.ProcessControllerFeedback();
    EXPECT_EQ(gPadMgr._padFeedback[0].Motor1, k.strength);
    EXPECT_EQ(humans[0]->feedbackLevel, 77);
  }

  // Presenting: no pad vibrates and no level falls.
  ReadyPad(0);
  world.presentation.active = true;
  humans[0]->feedbackLevel = 100;
  world.ProcessControllerFeedback();
  EXPECT_EQ(gPadMgr._padFeedbackTimer[0], 0);
  EXPECT_EQ(humans[0]->feedbackLevel, 100);
}

// Counts the cameras it is moved for.
struct CountingEmitter : ParticleEmitter {
  CountingEmitter() : ParticleEmitter(nullptr, nullptr, KyrMath::Box3(-1, -1, -1, 1, 1, 1), 0, 0, 0, 0) {}
  int Move(int, int, const KyrEngine::EssentialCamera**, int nCameras) override {
    cameras = nCameras;
    return 5;
  }
  int cameras = -1;
};

TEST_F(ProcessRig, LevelParticlesMoveForBothViewsInThePreRaceAndForTheFirstOtherwise) {
  KyrEngine::EssentialCamera views[2] = {{640.0f, 1.0f, 600.0f, 320.0f, 112.0f},
                                         {640.0f, 1.0f, 600.0f, 320.0f, 336.0f}};
  HyGame::HyCamera cams[2];
  for (int i = 0; i < 2; ++i) {
    cams[i].eCam = &views[i];
    humans[i]->cameraMan = &cams[i];
  }
  CountingEmitter emitters[2];
  world.particleEmitters[0] = &emitters[0];
  world.particleEmitters[1] = &emitters[1];
  world.numberParticleEmitters = 2;

  g_preRaceState = 0;
  world.ProcessParticles();
  EXPECT_EQ(emitters[0].cameras, 1);
  EXPECT_EQ(world.numberParticlesDrawn, 10);
  g_preRaceState = 2;
  world.ProcessParticles();
  EXPECT_EQ(emitters[1].cameras, 2);
  EXPECT_EQ(world.numberParticlesDrawn, 10);

  for (HumanPlayer* h : {humans[0].get(), humans[1].get()}) h->cameraMan = nullptr;
  for (auto*& e : world.particleEmitters) e = nullptr;
}

TEST_F(ProcessRig, RidersTakeTheirCraftsStateAndFarComputerRidersRunMinimally) {
  // The cameras' box test runs on VU0.
  Host::Vu::ClearPrograms();
  OndelEngine::RegisterOndelVu0MicroCode();
  KyrEngine::VU0_MPG_Manager::ForceInvalidate();
  KyrEngine::VU0_MPG_Manager::Download_MPG(OndelEngine::GetOndelVu0MicroCode());
  KyrEngine::EssentialCamera view(640.0f, 1.0f, 800.0f, 320.0f, 224.0f);
  view.SetShot(Vector3(0.0f, 0.0f, 2.0f), Vector3(100.0f, 0.0f, 2.0f), Vector3(0.0f, 0.0f, 1.0f));
  view.Update();
  HyGame::HyCamera cam;
  cam.eCam = &view;
  humans[0]->cameraMan = &cam;
  AnimatingRider riders[3];
  for (int i = 0; i < 3; ++i) world.allPlayers[i]->rider = &riders[i];
  world.numberHumanPlayers = 1;

  OndelEngine::WaterCraft& craft = *crafts[2];
  craft.clean_air_Z = 1.25f;
  craft.riderShiftX = 0.5f;
  craft.riderShiftY = -0.25f;
  craft.SetLinearVelocity(Vector3(3.0f, 0.0f, 0.5f));
  craft.SetThrottleModulation(0.2f);
  craft.SetUseExplicitRiderMass(true);
  cpu->boost.amount = 1.8f;  // a mega boost

  struct Case {
    float x;
    bool minimal;
  };
  for (const Case& c : {Case{9.0f, false}, Case{60.0f, true}}) {
    SCOPED_TRACE(c.x);
    craft.SetPosition(Vector3(c.x, 0.0f, 0.0f));
    craft.clean_air_Z = 1.25f;
    craft.modelMTX = KyrMath::Matrix43();
    craft.modelMTX.SetTranslation(Vector3(c.x, 0.0f, 0.0f));
    world.ProcessAnimatingRiders();
    const AnimatingRider& r = riders[2];
    EXPECT_EQ(r.minimalRiderProcessing, c.minimal);
    EXPECT_EQ(r.ridingAnim.minimalRiderProcessing, c.minimal);
    EXPECT_NEAR(r.racerBaseGuy.GetClosestCameraDistance(), c.x, 2.5f);
    EXPECT_TRUE(r.craftModelMTX.GetTranslationV3().Equals(Vector3(c.x, 0.0f, 0.0f), 1e-5f));
    EXPECT_EQ(r.craftModelMTX.m[3][3], 1.0f);
    EXPECT_EQ(r.heightAboveWater, 1.25f);
    EXPECT_TRUE(r.goingUp);
    EXPECT_EQ(r.shiftX, 0.5f);
    EXPECT_EQ(r.shiftY, -0.25f);
    EXPECT_TRUE(r.riderSpecTricksEnabled);
    // Riding upright: the craft carries no explicit rider mass at full throttle.
    EXPECT_FALSE(craft.GetUseExplicitRiderMass());
    EXPECT_EQ(craft.throttleModulation, 1.0f);
  }
  // A human rider is always seen, whatever the cameras.
  EXPECT_EQ(riders[0].racerBaseGuy.GetClosestCameraDistance(), 0.0f);
  EXPECT_FALSE(riders[0].riderSpecTricksEnabled);

  humans[0]->cameraMan = nullptr;
  for (int i = 0; i < 3; ++i) world.allPlayers[i]->rider = nullptr;
}

TEST_F(ProcessRig, NothingRunsBeforeTheLevelIsLoaded) {
  humans[0]->outOfBounds = true;
  humans[0]->outOfBoundsTimer = 0.01f;
  world.levelLoaded = false;
  world.Process();
  EXPECT_TRUE(humans[0]->outOfBounds);
  world.levelLoaded = true;
  world.Process();
  EXPECT_FALSE(humans[0]->outOfBounds);
}

TEST_F(ProcessRig, ResetsPutPlayersWaypointsReplaysLevelsAndCamerasBack) {
  // Players at their start places, facing +y.
  for (int i = 0; i < 3; ++i) crafts[i]->SetPosition(Vector3(99.0f, 99.0f, 9.0f));
  world.ResetAllPlayersAndCraft();
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(crafts[i]->Position().Equals(Vector3(0.0f, 10.0f * float(i), 0.0f), 1e-5f)) << i;
    EXPECT_EQ(world.allPlayers[i]->resetOrientation, 90.0f);
  }

  // Waypoints from the start.
  HyGobs::VectorArray wp{};
  wp.count = 3;
  wp.currentIndex = 2;
  world.wayPoints = &wp;
  world.wayPointIndex = 2;
  world.ResetWayPoints();
  EXPECT_EQ(wp.currentIndex, 0);
  EXPECT_EQ(world.wayPointIndex, 0);
  world.wayPoints = nullptr;

  // Replay: read back from the start, or record afresh; the controllers
  // take the mode.
  HyGame::PackedPadData samples[4]{};
  HyGame::Replay replay(samples, 4);
  replay.count = 3;
  replay.next = 2;
  humans[0]->replay = &replay;
  world.ResetReplay(HyGame::CraftController::cModeReplay);
  EXPECT_EQ(replay.next, 0);
  EXPECT_EQ(replay.count, 3);
  EXPECT_EQ(controllers[0]->streamingMode, HyGame::CraftController::cModeReplay);
  EXPECT_EQ(controllers[1]->streamingMode, HyGame::CraftController::cModeReplay);
  world.ResetReplay(HyGame::CraftController::cModePad);
  EXPECT_EQ(replay.count, 0);
  EXPECT_EQ(controllers[0]->streamingMode, HyGame::CraftController::cModePad);
  humans[0]->replay = nullptr;

  // Vibration levels.
  for (int i = 0; i < 3; ++i) world.allPlayers[i]->feedbackLevel = 50;
  world.ResetFeedback();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(world.allPlayers[i]->feedbackLevel, 0) << i;

  // Cameras follow their craft again.
  HyGame::HyCamera cam;
  cam.SetMode(HyGame::HyCamera::cModeExplicit);
  humans[1]->cameraMan = &cam;
  world.WarpHumanPlayerCameras();
  EXPECT_EQ(cam.GetMode(), HyGame::HyCamera::cModeFollowCraft);
  humans[1]->cameraMan = nullptr;
}

}  // namespace
