// The craft sounds against the recording driver: the slots each mode gets,
// the engine model (rpm, idle, throttle shots), landing splashes and the
// hit and scrape choices.

#include <gtest/gtest.h>

#include <string>

#include "AudioTestKit.h"
#include "game/audio/CraftSound.h"

namespace audio_test {

using KyrMath::Vector3;

// Joins a craft sound object to the rig's craft and engine. Tests change fields of the craft, call
// Frame and then read the slots or the driver's record.
class CraftSounds : public AudioRig {
 protected:
  // Init hands out the slots and StartSounds sets the sounds going. The default track 1 is not the
  // Arctic one, so a test of the ice and snow sounds must pass its track.
  void Make(int mode, int listener, int type = CraftSound::cCraftTypeUSA, int track = 1) {
    cs.Init(&engine, &craft, 1, listener, type, mode, track);
    cs.StartSounds();
  }
  // The craft goes first, so the values it sets on its emitters reach the driver in the same
  // frame.
  void Frame() {
    cs.Process();
    engine.Process();
  }
  CraftSound cs;
};

// Compares the slots filled in each mode with a string of 20 flags. One player alone gets all 20,
// a player in a two-player race 15, and a computer craft 3.
TEST_F(CraftSounds, EachModeGetsItsSlotsWithTheEngineTypesSounds) {
  struct Case {
    int mode;
    int listener;
    const char* slots;  // '1' where the slot has an emitter
    int idle;
    float minDist;
    const char* idleLabel;
  };
  const Case cases[] = {
      {CraftSound::c1P, 0, "11111111111111111111", cSndCraftEngUSAIdle, 10.0f, "CS0_Idle"},
      {CraftSound::c2P, 1, "11001110111001111111", cSndCraftEngUSAIdle, 10.0f, "CS1_Idle"},
      {CraftSound::cCpu, -1, "11000010000000000000", cSndCraftAiUSAIdle, 0.0f, "CS-1_Idle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Gives back the previous case's emitters before Init takes new ones for the same object.
    engine.FreeAllBankEmitters();
    cs.Init(&engine, &craft, 2, c.listener, CraftSound::cCraftTypeUSA, c.mode);
    std::string got;
    for (int s = 0; s < CraftSound::cNumCraftSounds; ++s) got += cs.sounds[s] ? '1' : '0';
    EXPECT_EQ(got, c.slots);
    EXPECT_EQ(cs.Slot(CraftSound::cEngIdle)->GetSound(), c.idle);
    // The rev sound's id must directly follow the idle's id in the sound list.
    EXPECT_EQ(cs.Slot(CraftSound::cEngRev)->GetSound(), c.idle + 1);
    EXPECT_EQ(cs.Slot(CraftSound::cEngIdle)->min_dist, c.minDist);
    EXPECT_EQ(cs.Slot(CraftSound::cEngIdle)->max_dist, 150.0f);
    EXPECT_STREQ(cs.Slot(CraftSound::cEngIdle)->GetLabel(), c.idleLabel);
  }
  // An unknown engine type plays the first generic engine (here the
  // computer's, the last case's).
  cs.SetEngineType(42);
  EXPECT_EQ(cs.Slot(CraftSound::cEngIdle)->GetSound(), cSndCraftAiBasic1Idle);
}

TEST_F(CraftSounds, AComputerCraftMakesNoCarveWindOrCollisionSounds) {
  Make(CraftSound::cCpu, -1);
  craft.steeringAmount = 1.0f;
  craft.clean_air_Z = 5.0f;
  craft.collisionType[3] = true;
  craft.collisionMaxImpulse[3] = 40000.0f;
  craft.speed = 10.0f;
  for (int i = 0; i < 3; ++i) Frame();
  for (int s : {cSndCraftWaterCarveS, cSndCraftWind, cSndCraftHitStoneH}) EXPECT_TRUE(Plays(s).empty()) << s;
  EXPECT_NEAR(cs.Slot(CraftSound::cEngIdle)->GetPan(), 0.0f, 1.0f);  // heard through the closest listener
}

// Follows the engine model through a full rise, a full fall and a second rise in the air. The
// frame limits of 20 and 60 end the loops if rpm never gets there.
TEST_F(CraftSounds, RpmRisesInAboutSevenFramesOnTheWaterAndFallsToExactlyZero) {
  Make(CraftSound::c1P, 0);
  Frame();
  EXPECT_EQ(cs.rpm, 0.0f);
  EXPECT_EQ(cs.Slot(CraftSound::cEngIdle)->GetVolume(), 1.0f);
  EXPECT_EQ(cs.Slot(CraftSound::cEngRev)->GetVolume(), 0.0f);

  craft.throttle = 1.0f;
  int frames = 0;
  while (cs.rpm < 1.0f && frames < 20) {
    Frame();
    ++frames;
    EXPECT_EQ(cs.Slot(CraftSound::cEngIdle)->GetVolume(), 0.0f) << "any rpm silences the idle";
  }
  // The root of rpm rises by 0.14 a frame: seven steps give 0.98 and the eighth passes 1. The
  // range allows for either count.
  EXPECT_GE(frames, 7);
  EXPECT_LE(frames, 8);
  EXPECT_FLOAT_EQ(cs.Slot(CraftSound::cEngRev)->pitch_bend, 1.0f);

  craft.throttle = 0.0f;
  for (frames = 0; cs.rpm > 0.0f && frames < 60; ++frames) Frame();
  // The zero must be exact, because even a tiny remaining rpm would keep the idle silent.
  EXPECT_EQ(cs.rpm, 0.0f);
  EXPECT_EQ(cs.Slot(CraftSound::cEngIdle)->GetVolume(), 1.0f);
  EXPECT_EQ(cs.Slot(CraftSound::cEngRev)->GetVolume(), 0.0f);

  // Out of the water the rpm rises faster (0.24 a frame in the root).
  craft.craftVsWater = OndelEngine::cWS_FullyOverWater;
  craft.throttle = 1.0f;
  for (frames = 0; cs.rpm < 1.0f && frames < 20; ++frames) Frame();
  // Starting from rpm 0, four steps of 0.24 give 0.96 and the fifth reaches full.
  EXPECT_EQ(frames, 5);
  EXPECT_EQ(cs.Slot(CraftSound::cEngRevOutOfWater)->GetVolume(), 1.0f);
}

// The craft's own throttle is left alone, so the full throttle seen after the first frame comes
// from rev_time. Once that has run out, cs.throttle falls back to 0.
TEST_F(CraftSounds, RevTimeForcesFullThrottleForItsSeconds) {
  Make(CraftSound::cCpu, -1);
  cs.rev_time = 0.1f;
  Frame();
  EXPECT_EQ(cs.throttle, 1.0f);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_LE(cs.rev_time, 0.0f);
  EXPECT_EQ(cs.throttle, 0.0f);
}

// Opening the throttle with the craft in the water plays two shots, and over the water none. At
// depth 2.5, a = 1 - 2.5 x 0.2 = 0.5, so the second shot has 0.5 x 0.9804 = 0.4902.
TEST_F(CraftSounds, OpeningTheThrottlePlaysShotsByTheWaterState) {
  struct Case {
    OndelEngine::CraftStateRelativeToWater water;
    float depth;
    std::vector<float> shots;
  };
  const Case cases[] = {
      // 1 - rpm, rpm having risen once (0.14 squared); under water also a x
      // (1 - rpm), a = 1 - depth x 0.2.
      {OndelEngine::cWS_PartiallySubmerged, 0.0f, {0.9804f, 0.9804f}},
      {OndelEngine::cWS_FullySubmerged, 2.5f, {0.9804f, 0.4902f}},
      {OndelEngine::cWS_PartiallyOverWater, 0.0f, {}},
      {OndelEngine::cWS_FullyOverWater, 0.0f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.water);
    engine.FreeAllBankEmitters();
    Make(CraftSound::c1P, 0);
    craft.craftVsWater = c.water;
    SetDepth(c.depth);
    engine.GetListener(0)->SetPosition(Vector3(0, -5, 0));  // inside the near range: full volume
    craft.throttle = 0.0f;
    // A frame with the throttle closed is needed first, because a shot is played on the change
    // from closed to open.
    Frame();
    // Called only to empty the driver's record, so the list read below holds just the shots of the
    // opening frame.
    Plays(cSndThrottleShot);
    craft.throttle = 1.0f;
    Frame();
    const std::vector<float> shots = Plays(cSndThrottleShot);
    // This must stop the test on a mismatch, since the next loop indexes both lists.
    ASSERT_EQ(shots.size(), c.shots.size());
    for (size_t k = 0; k < shots.size(); ++k) EXPECT_NEAR(shots[k], c.shots[k], 0.003f) << k;
    Frame();
    EXPECT_TRUE(Plays(cSndThrottleShot).empty()) << "held open: no further shot";
    craft.throttle = 0.0f;
  }
}

// Lifts the craft out of the water for one frame, then puts it back with a downward speed. The
// size of the splash follows that speed: 12 is large, 7 medium, 2 small and 0.4 makes none.
TEST_F(CraftSounds, ALandingSplashesByFallSpeed) {
  struct Case {
    float fall;
    int splash;
  };
  const Case cases[] = {{12.0f, cSndCraftWaterSplashL},
                        {7.0f, cSndCraftWaterSplashM},
                        {2.0f, cSndCraftWaterSplashS},
                        {0.4f, cSndNone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fall);
    engine.FreeAllBankEmitters();
    Make(CraftSound::cCpu, -1);
    // A negative depth puts the buoyancy points above the surface. The frame run in that state is
    // what makes the next one a landing.
    SetDepth(-2.0f);
    Frame();
    SetDepth(0.0f);
    craft.linearVelocity = Vector3(0, 0, -c.fall);
    Frame();
    const bool played = cs.Slot(CraftSound::cWaterSplash)->Active();
    EXPECT_EQ(played, c.splash != cSndNone);
    if (played) {
      EXPECT_EQ(cs.Slot(CraftSound::cWaterSplash)->GetSound(), c.splash);
    }
    // Clears the fall speed so that the next case starts from rest.
    craft.linearVelocity = Vector3(0, 0, 0);
  }
}

// Checks the sound choices as plain functions, without a craft or an engine. For hits, the impulse
// picks the L, M or H version, which start above 1000, 5000 and 35000. The number w picks a
// variant within a material, as with wood, where -1, 0 and 1 give break, post and solid.
TEST(CraftSoundTables, HitSoundsByMaterialWeightAndImpulse) {
  struct Case {
    int k;
    float w, impulse;
    bool arctic;
    int hit;
  };
  const Case cases[] = {
      {0, 0.0f, 1000.0f, false, cSndNone},  // 1000 exactly is no hit
      {0, 0.0f, 1001.0f, false, cSndCraftHitGenericL},
      {0, 0.0f, 5001.0f, false, cSndCraftHitGenericM},
      {0, 0.0f, 35001.0f, false, cSndCraftHitGenericH},
      {0, 0.5f, 6000.0f, true, cSndLvArcticHitSnowM},
      {0, 1.0f, 40000.0f, true, cSndLvArcticHitIceH},
      {0, 0.5f, 6000.0f, false, cSndCraftHitGenericM},
      {1, 0.0f, 2000.0f, false, cSndCraftHitDirtL},
      {2, -1.0f, 2000.0f, false, cSndCraftHitWoodBreakL},
      {2, 0.0f, 2000.0f, false, cSndCraftHitWoodPostL},
      {2, 1.0f, 2000.0f, false, cSndCraftHitWoodSolidL},
      {3, -1.0f, 2000.0f, true, cSndCraftHitStoneL},
      {3, 0.0f, 2000.0f, true, cSndLvArcticHitIceL},
      {3, 0.0f, 2000.0f, false, cSndCraftHitStoneL},
      {3, 1.0f, 9000.0f, false, cSndCraftHitConcreteM},
      {4, -1.0f, 2000.0f, false, cSndCraftHitMetalPostL},
      {4, -0.5f, 2000.0f, false, cSndCraftHitMetalHollowL},
      {4, 0.0f, 2000.0f, false, cSndCraftHitMetalL},
      {4, 0.5f, 2000.0f, false, cSndCraftHitMetalCarL},
      {4, 1.0f, 2000.0f, false, cSndCraftHitMetalSolidL},
      {5, 1.0f, 2000.0f, false, cSndCraftHitPlasticFiberGlassL},
      {5, 0.0f, 50000.0f, false, cSndCraftHitPlasticBuoyH},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CraftSound::GetHitSound(c.k, c.w, c.impulse, c.arctic), c.hit)
        << "material " << c.k << " w " << c.w << " impulse " << c.impulse << " arctic " << c.arctic;

  struct Scrape {
    int k;
    float w;
    bool arctic;
    int sound;
  };
  // The Arctic changes fewer scrapes than hits: stone with w 0 gives an ice hit there but keeps
  // the stone scrape.
  const Scrape scrapes[] = {
      {0, 0.5f, true, cSndLvArcticScrapeSnow},   {0, 1.0f, true, cSndLvArcticScrapeIce},
      {0, 1.0f, false, cSndCraftScrapeGeneric},  {1, -1.0f, false, cSndCraftScrapeSand},
      {1, 0.0f, false, cSndCraftScrapeDirt},     {2, 0.0f, false, cSndCraftScrapeWood},
      {3, 1.0f, false, cSndCraftScrapeConcrete}, {3, 0.0f, true, cSndCraftScrapeStone},
      {4, -0.5f, false, cSndCraftScrapeMetalHollow}, {4, 0.5f, false, cSndCraftScrapeMetal},
      {5, 1.0f, false, cSndCraftScrapePlasticFiberGlass}, {5, 0.0f, false, cSndCraftScrapePlastic},
  };
  for (const Scrape& s : scrapes)
    EXPECT_EQ(CraftSound::GetScrapeSound(s.k, s.w, s.arctic), s.sound) << "material " << s.k << " w " << s.w;

  // Hits between craft have lower limits: the impulse must be above 500 for L, and 2501 and 8001
  // already give M and H.
  EXPECT_EQ(CraftSound::GetCraftHitSound(500.0f), cSndNone);
  EXPECT_EQ(CraftSound::GetCraftHitSound(501.0f), cSndCraftHitCraftL);
  EXPECT_EQ(CraftSound::GetCraftHitSound(2501.0f), cSndCraftHitCraftM);
  EXPECT_EQ(CraftSound::GetCraftHitSound(8001.0f), cSndCraftHitCraftH);
}

// Drives one craft through a contact at the limit, a light one, a heavy one and a lighter one that
// follows it, with a single collide slot shared by all the hits.
TEST_F(CraftSounds, CollisionsPlayHitsScrapeWhileInContactAndKeepTheHeavierHit) {
  Make(CraftSound::c1P, 0, CraftSound::cCraftTypeUSA, CraftSound::kArcticTrack);
  craft.speedScale = 0.5f;
  craft.speed = 10.0f;  // impulse = the craft's largest impulse x 10
  SndBankEmitter* collide = cs.Slot(CraftSound::cCollide);
  SndBankEmitter* stoneScrape = cs.Slot(CraftSound::cScrapeStone);

  // Impulse 1000 exactly: neither a hit nor a scrape.
  craft.collisionType[3] = true;
  craft.collisionMaxImpulse[3] = 100.0f;
  Frame();
  EXPECT_FALSE(collide->Active());
  EXPECT_EQ(stoneScrape->GetVolume(), 0.0f);

  // A light stone contact scrapes while it lasts.
  craft.collisionMaxImpulse[3] = 50.0f;
  // The impulse is 50 x 10 = 500, too little for a hit but enough to scrape.
  Frame();
  EXPECT_EQ(stoneScrape->GetSound(), cSndCraftScrapeStone);
  EXPECT_EQ(stoneScrape->GetVolume(), 1.0f);
  craft.collisionType[3] = false;
  Frame();
  EXPECT_EQ(stoneScrape->GetVolume(), 0.0f);

  // A heavy ice hit (stone, w 0, on the Arctic), then a lighter hit while
  // it sounds: dropped.
  craft.collisionType[3] = true;
  craft.collisionMaxImpulse[3] = 4000.0f;
  // 4000 x 10 = 40000 is above 35000, which selects the heavy version.
  Frame();
  EXPECT_EQ(Plays(cSndLvArcticHitIceH).size(), 1u);
  EXPECT_EQ(collide->GetSound(), cSndLvArcticHitIceH);
  craft.collisionType[3] = false;
  craft.collisionType[CraftSound::kCraftCollision] = true;
  craft.collisionMaxImpulse[CraftSound::kCraftCollision] = 100.0f;
  // The craft contact gives 100 x 10 = 1000, which alone would play the light craft hit. The slot
  // must keep the ice sound, and no play of the craft hit may reach the driver.
  Frame();
  EXPECT_EQ(collide->GetSound(), cSndLvArcticHitIceH);
  EXPECT_TRUE(Plays(cSndCraftHitCraftL).empty());
}

// Gives the engine only 3 emitters for a mode that asks for 20, so 17 slots stay null. Process
// then has to run past them without failing.
TEST_F(CraftSounds, APoolThatRunsDryLeavesSlotsSilentAndProcessGoesOn) {
  engine.Shutdown();
  SndEngine small;
  small.InitSoundSystem(3, 1, 1);
  small.InitSoundBankMap(sSndBankMap, cSndNumSounds);
  cs.Init(&small, &craft, 1, 0, CraftSound::cCraftTypeUSA, CraftSound::c1P);
  int used = 0;
  for (SndBankEmNode* n : cs.sounds) used += n != nullptr;
  EXPECT_EQ(used, 3);
  // Throttle, steering and a strong contact are all set, so that Process has engine, carving and
  // hit sounds to deal with while most slots are empty.
  craft.throttle = 1.0f;
  craft.steeringAmount = 1.0f;
  craft.collisionType[0] = true;
  craft.collisionMaxImpulse[0] = 10000.0f;
  craft.speed = 1.0f;
  for (int i = 0; i < 3; ++i) {
    cs.Process();
    small.Process();
  }
  // The small engine is local to this test while cs belongs to the fixture and lives longer.
  // Closing here keeps cs from holding nodes of an engine that is gone.
  cs.Close();
  for (SndBankEmNode* n : cs.sounds) EXPECT_EQ(n, nullptr);
}

}  // namespace audio_test
