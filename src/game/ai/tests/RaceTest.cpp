/*
 * Tests the race around the drivers: who is admitted and under which id, how racers are ordered
 * and finish, how far computer racers may stray from the humans, and which roles they take. The
 * fixture fills the profile database and registers craft, then an arena or race builds its guys
 * from it. Most tests write distances, timers or classes straight into the racers and run a single
 * step. The last two load a small forked course, one to run a whole race and one to check the
 * choice at a fork.
 */
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "AiTestKit.h"
#include "MapTestKit.h"
#include "game/ai/AI.h"

namespace {

using aitest::AiPools;

// A human craft whose position and velocity the tests set directly. Its reported speed stays 0
// whatever the velocity, so a moving human's speed in the results must come from the velocity.
struct StubHuman : AI::HumanBoat {
  KyrMath::Vector2 p{0.0f, 0.0f}, v{0.0f, 0.0f};
  void getPos(KyrMath::Vector2* out) override { *out = p; }
  void getVel(KyrMath::Vector2* out) override { *out = v; }
  float getSpeed() override { return 0.0f; }
  void getAccel(KyrMath::Vector2* out) override { *out = {0.0f, 0.0f}; }
};

// The index doubles as the profile id, so a lookup of Sweden should give guy 2.
const char* const kNations[8] = {"USA", "France", "Sweden", "Spain", "Russia", "Italy", "Brazil", "Japan"};

// Pools, a profiles database filled as the race loader fills it, and the
// craft interfaces it registers.
class RaceKit : public AiPools {
 protected:
  void SetUp() override {
    AiPools::SetUp();
    db = new (alloc.zmallocAligned(sizeof(AI::GuyInfoDb), 4)) AI::GuyInfoDb(alloc);
    // These live on the heap, outside the pool, and one is made for each of the eight profile
    // places.
    for (int i = 0; i < 8; ++i) controllers.emplace_back(new AI::BoatController(&boatInfo));
  }
  void TearDown() override {
    for (AI::BoatController* c : controllers) delete c;
    // Some tests run SetUp and TearDown again inside a loop, and the framework calls TearDown once
    // more at the end. Emptying the list keeps that last call from deleting the controllers twice.
    controllers.clear();
    AiPools::TearDown();
  }
  // humans + cpus profiles; `humanBoats` human boats and `cpuControllers`
  // controllers registered. Returns what LoadGuyInfo returned.
  int Load(int humans, int cpus, int humanBoats = -1, int cpuControllers = -1) {
    // A negative count means a matching craft for each profile. Tests pass a smaller number to
    // leave a racer without one, or a larger one when a human has to borrow a controller.
    if (humanBoats < 0) humanBoats = humans;
    if (cpuControllers < 0) cpuControllers = cpus;
    for (int i = 0; i < humans + cpus && i < 8; ++i) {
      db->playerInfo[i] = PlayerInfo(kNations[i]);
      db->playerInfo[i].id = i;
      db->boatInfo[i] = AI::BoatInfo(kNations[i]);
    }
    // The counts are not limited as the loop above is, so humans + cpus must not exceed 8.
    db->numberPlayerInfo = db->numberBoatInfo = humans + cpus;
    db->CreatePersonality(0);
    int n = db->LoadGuyInfo(humans, cpus, "Medium");
    for (int k = 0; k < humanBoats; ++k) db->AddHumanBoat(&humanCraft[k]);
    for (int k = 0; k < cpuControllers && k < 8; ++k) {
      db->AddBoatController(controllers[k]);
      db->AddTrickController(&tricks[k]);
    }
    return n;
  }
  AI::Race* MakeRace(AI::Map* paths = nullptr, AI::Map* zones = nullptr, const char* difficulty = "Medium") {
    return new (alloc) AI::Race(alloc, paths, zones, difficulty);
  }
  // The cast is unchecked, so the id must belong to a computer racer. Humans take the lowest ids,
  // which makes the first valid id the number of humans.
  AI::AIGuy* Ai(AI::Race& r, int id) { return static_cast<AI::AIGuy*>(r.guys[id]); }

  AI::GuyInfoDb* db = nullptr;
  AI::BoatInfo boatInfo;
  std::vector<AI::BoatController*> controllers;
  AI::AITrickController tricks[8];
  StubHuman humanCraft[2];
};

TEST_F(RaceKit, ArenaGivesIdsInProfileOrder) {
  ASSERT_EQ(Load(2, 5), 7);
  AI::Arena arena(alloc, nullptr);
  EXPECT_EQ(arena.addGuys(db), 7);
  EXPECT_EQ(arena.numberGuys, 7);
  EXPECT_EQ(arena.numberHumanGuys, 2);
  EXPECT_EQ(arena.numberAiGuys, 5);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(arena.guys[i]->id(), i);
  EXPECT_EQ(arena.getAsHuman(0), arena.guys[0]);
  EXPECT_EQ(arena.getAsHuman(1), arena.guys[1]);
  EXPECT_EQ(arena.getAsHuman(2), nullptr);
  EXPECT_EQ(arena.lookupGuy("Sweden"), arena.guys[2]);
  EXPECT_EQ(arena.lookupGuy("Nowhere"), nullptr);
  // Controllers go to computer guys in the order they were registered, so the first one belongs to
  // guy 2 and the two humans use none.
  EXPECT_EQ(arena.aiGuys[0]->boatController, controllers[0]);
  EXPECT_EQ(arena.trackerMgr.numberAiTrackers, 10);
}

TEST_F(RaceKit, ArenaRefusals) {
  struct Case {
    int humans, cpus, humanBoats, controllers;
    // A refusal gives 0 for the whole line-up and not the number admitted so far. A human without
    // a boat uses up a controller, so one human and five computer racers need six; with five, the
    // line-up fails.
    int expected;
    const char* what;
  } cases[] = {
      {1, 7, 1, 7, 8, "seven computer racers and a human fit"},
      {0, 8, 0, 8, 0, "an eighth computer racer is refused"},
      {1, 5, 0, 6, 6, "a human without a boat pretends, on a controller"},
      {1, 5, 0, 5, 0, "the pretending human's controller is missing"},
      {0, 3, 0, 2, 0, "a computer racer without a controller is refused"},
      {3, 1, 0, 4, 0, "a third pretending human is refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs an empty database and pool, because registered craft and profiles would add
    // up across cases.
    SetUp();
    ASSERT_EQ(Load(c.humans, c.cpus, c.humanBoats, c.controllers), c.humans + c.cpus);
    AI::Arena arena(alloc, nullptr);
    EXPECT_EQ(arena.addGuys(db), c.expected);
    TearDown();
  }
}

TEST_F(RaceKit, PretendHumanIsAComputerGuy) {
  ASSERT_EQ(Load(1, 2, 0, 3), 3);
  AI::Arena arena(alloc, nullptr);
  ASSERT_EQ(arena.addGuys(db), 3);
  EXPECT_EQ(arena.numberHumanGuys, 0);
  EXPECT_EQ(arena.numberAiGuys, 3);
  EXPECT_TRUE(arena.aiGuys[0]->pretendHuman);
  // Still found by its human index, although the counts above list it with the computer racers.
  EXPECT_EQ(arena.getAsHuman(0), arena.guys[0]);
}

TEST_F(RaceKit, ArenaResolvesWhenEveryComputerGuyHas) {
  ASSERT_EQ(Load(0, 2), 2);
  AI::Arena arena(alloc, nullptr);
  ASSERT_EQ(arena.addGuys(db), 2);
  // The first script resolves on its first tick, the second waits one tick and then resolves. The
  // arena therefore reports none with one guy resolved, and true a tick later.
  aitest::ScriptedUnit a("a", "T"), b("b", "NT");
  arena.aiGuys[0]->setScript(&a);
  arena.aiGuys[1]->setScript(&b);
  EXPECT_EQ(arena.run(), ZAI::_none_);
  EXPECT_EQ(arena.numberAiGuysResolved, 1);
  EXPECT_EQ(arena.run(), ZAI::_true_);
}

TEST_F(RaceKit, NullMapsOnlyHumansStep) {
  ASSERT_EQ(Load(1, 5), 6);
  AI::Race* race = MakeRace();
  ASSERT_EQ(race->addGuys(db, nullptr), 6);
  // An inactive race ignores run, which holds the clock at 0 until start is called.
  race->setActive(false);
  race->reinit();
  EXPECT_EQ(race->run(), ZAI::_none_);
  EXPECT_EQ(race->tick, 0);  // inactive on the starting line
  race->start();
  humanCraft[0].p = {3.0f, 4.0f};
  humanCraft[0].v = {0.0f, 2.0f};
  for (int i = 0; i < 30; ++i) race->run();
  EXPECT_EQ(race->tick, 30);
  EXPECT_EQ(race->guys[0]->pos, (KyrMath::Vector2{3.0f, 4.0f}));
  // The length of the velocity (0, 2), since the craft itself reports 0.
  EXPECT_FLOAT_EQ(race->guys[0]->speed, 2.0f);
  for (int i = 1; i < 6; ++i) {
    // Without a path map a computer racer gets no place on a path, and so stays at the origin for
    // the whole second.
    EXPECT_EQ(Ai(*race, i)->head, nullptr);
    EXPECT_EQ(Ai(*race, i)->pos, (KyrMath::Vector2{0.0f, 0.0f}));
    EXPECT_EQ(race->order[i], &race->racers[i]);  // no zones, no sorting
  }
}

TEST_F(RaceKit, SetFinishedRefusesBadIndexComputerAndRepeat) {
  ASSERT_EQ(Load(2, 2), 4);
  AI::Race* race = MakeRace();
  ASSERT_EQ(race->addGuys(db, nullptr), 4);
  race->reinit();
  // Valid indices here are 0 to 3: -1 lies below them, 4 is one past the last guy and 8 is further
  // out.
  EXPECT_FALSE(race->setFinished(-1));
  EXPECT_FALSE(race->setFinished(4));
  EXPECT_FALSE(race->setFinished(8));
  EXPECT_FALSE(race->setFinished(2));  // computer racer
  EXPECT_TRUE(race->setFinished(1));
  EXPECT_FALSE(race->setFinished(1));  // already finished
  EXPECT_TRUE(race->setFinished(0));
  EXPECT_EQ(race->numberFinished, 2);
  // Places follow the order of the calls and not the index, so racer 1 is first and racer 0
  // second.
  EXPECT_EQ(race->racers[1].finishPlace, 1);
  EXPECT_EQ(race->racers[0].finishPlace, 2);
  race->aiGuyFinished(Ai(*race, 3));
  // The second report for the same racer changes nothing: the count stays at 3 and so does his
  // place.
  race->aiGuyFinished(Ai(*race, 3));
  EXPECT_EQ(race->numberFinished, 3);
  EXPECT_EQ(race->racers[3].finishPlace, 3);
}

TEST_F(RaceKit, OrderPutsFinishersFirstAndEveryRacerOnce) {
  ASSERT_EQ(Load(1, 4), 5);
  AI::Map zones;
  AI::Race* race = MakeRace();
  ASSERT_EQ(race->addGuys(db, nullptr), 5);
  race->reinit();
  race->zoneMap.map = &zones;  // sorting needs a zone map; no zone is read here
  // Racer 2 is farthest away and racers 1 and 4 are level, so the result shows whether finishing
  // outranks distance and whether a tie keeps index order.
  const float dist[5] = {300.0f, 100.0f, 500.0f, 200.0f, 100.0f};
  for (int i = 0; i < 5; ++i) race->racers[i].zone.distToFinish = dist[i];
  race->aiGuyFinished(Ai(*race, 2));  // finished, though farther than anyone now
  race->setFinished(0);
  race->updateOrder();
  // Runs after the sort because the neighbours and counts checked below follow the places in the
  // new order.
  race->updateAheadBehind();
  // Finishers in finishing order, then by distance (ties in racer order).
  AI::Racer* expected[5] = {&race->racers[2], &race->racers[0], &race->racers[1], &race->racers[4], &race->racers[3]};
  for (int p = 0; p < 5; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(race->order[p], expected[p]);
    EXPECT_EQ(race->order[p]->numberAhead, p);
    EXPECT_EQ(race->order[p]->numberBehind, 4 - p);
  }
  EXPECT_EQ(race->racers[1].ahead[0], &race->racers[0]);
  // The finisher directly ahead is at 300 and this racer at 100, a gap of 200. Neighbour lists
  // start with the nearest place, so entry 0 is racer 0 and entry 1 the winner.
  EXPECT_FLOAT_EQ(race->racers[1].aheadDelta[0], 200.0f);
  EXPECT_EQ(race->racers[1].ahead[1], &race->racers[2]);
  EXPECT_EQ(race->racers[1].behind[0], &race->racers[4]);
  EXPECT_FLOAT_EQ(race->racers[1].behindDelta[0], 0.0f);
}

TEST_F(RaceKit, DistanceClasses) {
  ASSERT_EQ(Load(2, 1), 3);
  AI::Race* race = MakeRace();
  ASSERT_EQ(race->addGuys(db, nullptr), 3);
  AI::AIGuy* g = Ai(*race, 2);
  g->guyInfo.personality.catchup.maxCatchUpDist = -150;
  struct Case {
    // Distances are to the finish, and -1 stands for a human who is not there. The lead is the
    // human's distance minus the racer's: 600 - 500 = 100 gives class 3, or class 4 once only 50
    // is allowed, and 300 - 500 = -200 is past the catch-up limit of -150 and gives class 0.
    float h1, h2, a;
    int maxAllow;
    int expected;
  } cases[] = {
      {600.0f, -1.0f, 500.0f, 150, 3},   // 100 ahead of one human
      {600.0f, -1.0f, 500.0f, 50, 4},    // beyond what it may lead by
      {500.0f, -1.0f, 500.0f, 150, 2},   // level
      {400.0f, -1.0f, 500.0f, 150, 1},   // 100 behind
      {300.0f, -1.0f, 500.0f, 150, 0},   // beyond catching up
      {560.0f, 560.0f, 500.0f, 150, 3},  // 60 ahead of each of two humans
      {-1.0f, -1.0f, 500.0f, 150, 2},    // no human
  };
  for (const Case& c : cases) {
    g->guyInfo.personality.catchup.maxAllowCatchUpDist = c.maxAllow;
    race->racers[2].zone.distToFinish = c.a;
    race->racers[2].setRelativeDistanceToHumans(c.h1, c.h2);
    EXPECT_EQ(g->distanceRelativeToHuman, c.expected) << c.h1 << " " << c.h2 << " " << c.a;
  }
  // The same band keeps the class and counts the give-up timer up.
  g->guyInfo.personality.catchup.maxAllowCatchUpDist = 150;
  race->racers[2].setRelativeDistanceToHumans(600.0f, -1.0f);
  int timer = g->giveUpTimer;
  // 590 - 500 = 90 is still class 3, so this call only adds a tick to the timer.
  race->racers[2].setRelativeDistanceToHumans(590.0f, -1.0f);
  EXPECT_EQ(g->distanceRelativeToHuman, 3);
  EXPECT_EQ(g->giveUpTimer, timer + 1);
  // Drawing level moves the racer to another class, and the timer starts again from 0.
  race->racers[2].setRelativeDistanceToHumans(500.0f, -1.0f);
  EXPECT_EQ(g->giveUpTimer, 0);
}

TEST_F(RaceKit, RoleQuotas) {
  // Every racer asks for the same role on the choosing tick; the quotas
  // (leaders n - 2, followers n / 2, cruisers 2) move the rest, in racer order.
  struct Case {
    // Class 4 racers ask to lead and class 0 racers to follow. With six of class 4, 6 - 2 = 4 lead
    // and the other two follow. With six of class 0, 6 / 2 = 3 follow and the other three lead.
    // With one racer neither quota allows a place, so he cruises.
    int cpus, cls;
    int leaders, followers, cruisers;
  } cases[] = {
      {1, 4, 0, 0, 1}, {2, 4, 0, 1, 1}, {3, 4, 1, 1, 1}, {4, 4, 2, 2, 0}, {5, 4, 3, 2, 0}, {6, 4, 4, 2, 0},
      {1, 0, 0, 0, 1}, {2, 0, 0, 1, 1}, {3, 0, 1, 1, 1}, {4, 0, 2, 2, 0}, {5, 0, 3, 2, 0}, {6, 0, 3, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cpus << " racers of class " << c.cls);
    SetUp();
    ASSERT_EQ(Load(1, c.cpus), 1 + c.cpus);
    AI::Race* race = MakeRace();
    ASSERT_EQ(race->addGuys(db, nullptr), 1 + c.cpus);
    race->reinit();
    for (int i = 1; i <= c.cpus; ++i) {
      Ai(*race, i)->distanceRelativeToHuman = c.cls;
      // Puts each timer on the choosing tick, so the single call below makes the choice for the
      // whole field at once.
      race->racers[i].roleTimer = AI::Racer::kRoleChoiceTick;
    }
    race->evalRoles();
    int count[AI::Role::cNumRoles] = {};
    // Counting starts at 1 because racer 0 is the human.
    for (int i = 1; i <= c.cpus; ++i) ++count[race->racers[i].role.role];
    EXPECT_EQ(count[AI::Role::cLeader], c.leaders);
    EXPECT_EQ(count[AI::Role::cFollower], c.followers);
    EXPECT_EQ(count[AI::Role::cCruiser], c.cruisers);
    TearDown();
  }
}

TEST_F(RaceKit, RoleTimerChoosesOnTick60AndWrapsAfter301) {
  ASSERT_EQ(Load(1, 1), 2);
  AI::Race* race = MakeRace();
  ASSERT_EQ(race->addGuys(db, nullptr), 2);
  race->reinit();
  AI::Racer& r = race->racers[1];
  Ai(*race, 1)->distanceRelativeToHuman = 4;
  EXPECT_EQ(r.role.role, AI::Role::cCruiser);
  // These calls see timer values 0 to 59, so the role must not change yet; the next call sees 60
  // and chooses.
  for (int i = 0; i < 60; ++i) r.evalRole();
  EXPECT_EQ(r.role.role, AI::Role::cCruiser);
  r.evalRole();
  // A lone racer becomes leader here but cruiser in the quota test: evalRole on its own applies no
  // quota, evalRoles does.
  EXPECT_EQ(r.role.role, AI::Role::cLeader);
  // Jumps to the last value so that one call shows the wrap to 0 without running the whole cycle.
  r.roleTimer = AI::Racer::kRoleTimerLast;
  r.evalRole();
  EXPECT_EQ(r.roleTimer, 0);
  // The distances have one open end each: a leader aims for 15 up to but not including 25 ahead, a
  // follower for 10 up to but not including 25 behind.
  EXPECT_GE(r.role.leader.dist, 15.0f);
  EXPECT_LT(r.role.leader.dist, 25.0f);
  EXPECT_LE(r.role.follower.dist, -10.0f);
  EXPECT_GT(r.role.follower.dist, -25.0f);
}

TEST_F(RaceKit, StartingSlotsTimesAndDifficulty) {
  // Slots fill from the middle outwards, 3 and 4 first, then 2 and 5, and so on to 0 and 7. An
  // index past the eighth gives -1.
  const int slots[8] = {3, 4, 2, 5, 1, 6, 0, 7};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(AI::Race::guyIndexToStartingSlot(i), slots[i]);
  EXPECT_EQ(AI::Race::guyIndexToStartingSlot(8), -1);
  ASSERT_EQ(Load(1, 1), 2);
  AI::Race* race = MakeRace(nullptr, nullptr, "Easy");
  EXPECT_EQ(race->difficulty, 0);
  EXPECT_EQ(MakeRace(nullptr, nullptr, "Medium")->difficulty, 1);
  EXPECT_EQ(MakeRace(nullptr, nullptr, "Hard")->difficulty, 2);
  ASSERT_EQ(race->addGuys(db, nullptr), 2);
  race->racers[0].zone.distToFinish = 360.0f;
  race->racers[1].zone.distToFinish = 360.0f;
  // No estimate is made for a human, so the answer is 0 even with 360 left to go.
  EXPECT_EQ(race->racers[0].estimateTimeToFinish(), 0.0f);
  Ai(*race, 1)->maxSpeed = 0.0f;
  // A top speed of 0 falls back to 36, so 360 / 36 = 10 s and nothing is divided by zero. At 30
  // the same distance takes 12 s.
  EXPECT_FLOAT_EQ(race->racers[1].estimateTimeToFinish(), 10.0f);
  Ai(*race, 1)->maxSpeed = 30.0f;
  EXPECT_FLOAT_EQ(race->racers[1].estimateTimeToFinish(), 12.0f);
}

TEST_F(RaceKit, RandFactorSpansMinusPointOneToPointZeroNineEight) {
  ASSERT_EQ(Load(0, 1), 1);
  AI::Arena arena(alloc, nullptr);
  ASSERT_EQ(arena.addGuys(db), 1);
  AI::AIGuy* g = arena.aiGuys[0];
  for (int i = 0; i < 50; ++i) {
    // Returns the whole number that was drawn, which lets the test recompute the stored factor: 0
    // gives -0.1 and 99 gives 0.198 - 0.1 = 0.098.
    int r = g->computeRandFactor();
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 100);
    EXPECT_FLOAT_EQ(g->randFactor, static_cast<float>(r) / 100.0f * 0.2f - 0.1f);
  }
}

TEST_F(RaceKit, RaceOnACourse) {
  std::vector<uint8_t> pathImage, zoneImage;
  maptest::Build(maptest::kFork, &pathImage, &zoneImage);
  AI::Map* paths = maptest::Load(pathImage, 0);
  AI::Map* zones = maptest::Load(zoneImage, 1);
  ASSERT_TRUE(paths && zones);
  ASSERT_EQ(Load(1, 3), 4);
  AI::Race* race = MakeRace(paths, zones);
  ASSERT_EQ(race->addGuys(db, paths), 4);
  race->setActive(false);
  race->reinit();
  // Guy 0 (the human) starts in slot 3, guy 2 in slot 2.
  EXPECT_FLOAT_EQ(race->guys[0]->startingInfo.pos.x, paths->startingPositions[3][0]);
  // Shows that the grid uses the middle-out slots and not the index: guy 0 takes slot 3, while guy
  // 2 takes slot 2.
  EXPECT_FLOAT_EQ(race->guys[2]->startingInfo.pos.x, paths->startingPositions[2][0]);
  for (int i = 1; i < 4; ++i) EXPECT_NE(Ai(*race, i)->head, nullptr);
  // The human is left standing at his start, so he should be passed by each computer racer and
  // never finish by himself.
  humanCraft[0].p = race->guys[0]->startingInfo.pos;
  EXPECT_TRUE(race->racers[0].inZone);
  float startDist = race->racers[1].distToFinish();
  EXPECT_GT(startDist, 100.0f);

  race->start();
  // Stops once the three computer racers are home, or after 900 ticks, 30 s of race time, so that
  // a racer who gets stuck fails the count instead of hanging the test.
  for (int t = 0; t < 30 * 30 && race->numberFinished < 3; ++t) race->run();
  EXPECT_EQ(race->numberFinished, 3);
  // The computer racers finished, in front; the human, still on the grid, last.
  EXPECT_EQ(race->order[3], &race->racers[0]);
  EXPECT_EQ(race->racers[0].numberAhead, 3);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(race->order[p]->finishPlace, p + 1);
  // Finishing last gives the human the last place, so sorting again must leave him where he was.
  EXPECT_TRUE(race->setFinished(0));
  race->updateOrder();
  EXPECT_EQ(race->order[3], &race->racers[0]);
}

TEST_F(RaceKit, GuessNextZoneTakesTheWayMostNearlyAhead) {
  std::vector<uint8_t> pathImage, zoneImage;
  maptest::Build(maptest::kFork, &pathImage, &zoneImage);
  AI::Map* zones = maptest::Load(zoneImage, 1);
  ASSERT_NE(zones, nullptr);
  ASSERT_EQ(Load(1, 0), 1);
  AI::Race* race = MakeRace(nullptr, zones);
  ASSERT_EQ(race->addGuys(db, nullptr), 1);
  AI::Racer& r = race->racers[0];
  // Off any zone, the racer is known only by the node he last reached, here the fork at the end of
  // the approach.
  r.inZone = false;
  r.zoneNode = maptest::FindSegment(zones, "approach")->getEndNode();
  race->guys[0]->pos = {0.0f, 48.0f};
  // Straight up the course picks the middle way. The two headings after it are also of length 1,
  // turned about 37 degrees to either side, and each picks the way on that side.
  race->guys[0]->dir = {0.0f, 1.0f};
  EXPECT_STREQ(r.guessNextZone()->getName(), "cut");
  race->guys[0]->dir = {0.6f, 0.8f};
  EXPECT_STREQ(r.guessNextZone()->getName(), "right");
  race->guys[0]->dir = {-0.6f, 0.8f};
  EXPECT_STREQ(r.guessNextZone()->getName(), "left");
  r.zoneNode = maptest::FindSegment(zones, "home")->getStartNode();  // a single way on
  // The heading still points to the left, but with only one way on it makes no difference.
  EXPECT_STREQ(r.guessNextZone()->getName(), "home");
}

}  // namespace
