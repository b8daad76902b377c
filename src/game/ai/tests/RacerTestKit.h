// Test kit of the racers' behaviour tests: pools, a profiles database, craft
// controllers that count what the AI asks of them, and races on courses
// written by the map writer.
#pragma once

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "AiTestKit.h"
#include "MapTestKit.h"
#include "game/ai/AI.h"
#include "game/ai/RaceScript.h"

namespace racertest {

// Stays where the AI puts it; counts spring and reset requests.
struct CountingBoat : AI::BoatController {
  explicit CountingBoat(AI::BoatInfo* info) : AI::BoatController(info) {}
  void breakSpring() override { ++breaks; }
  void unbreakSpring() override { ++unbreaks; }
  // Notes where the craft was asked to go and reports success without moving anything. Tests
  // compare lastReset with the position they expect.
  bool resetCraft(float x, float y) override {
    ++resets;
    lastReset = {x, y};
    return true;
  }
  // Tests set landed by hand to decide when a fall is over.
  bool hasCraftLandedInWater() override { return landed; }
  void fixStraightAhead() override { ++straightAhead; }
  int breaks = 0, unbreaks = 0, resets = 0, straightAhead = 0;
  bool landed = false;
  KyrMath::Vector2 lastReset{0.0f, 0.0f};
};

// A human who stands at p with no speed or acceleration, so a racer's behaviour follows from what
// the test sets and not from the human's movement.
struct StillHuman : AI::HumanBoat {
  KyrMath::Vector2 p{0.0f, 0.0f};
  void getPos(KyrMath::Vector2* out) override { *out = p; }
  void getVel(KyrMath::Vector2* out) override { *out = {0.0f, 0.0f}; }
  float getSpeed() override { return 0.0f; }
  void getAccel(KyrMath::Vector2* out) override { *out = {0.0f, 0.0f}; }
};

// Two routes from a fork whose branches are never drawn (frequency 0).
inline const char kZeroFork[] = R"(
map ZERO
grid 2.5 0 0
runout 20
node ainodestart
node a
node fork
node join
node ainodefinish
segment lead ainodestart a
path lead 10 10
point 0 0
point 0 40
segment mid a fork frequency 50
path mid 10 10
point 0 40
point 0 80
segment zero1 fork join frequency 0
path zero1 10 10
point 0 80
point -20 110
point 0 140
segment zero2 fork join frequency 0
path zero2 10 10
point 0 80
point 20 110
point 0 140
segment home join ainodefinish
path home 10 10
point 0 140
point 0 180
)";

// Tests call MakeRace after SetUp, then reach a racer through Ai and its root script through Tree.
// The arrays below limit a race to two humans and eight racers in all; MakeRace does not check
// this.
class RacerKit : public aitest::AiPools {
 protected:
  // Indexed by racer id, so racer 0 is USA and racer 1 is France in a race built here.
  static constexpr const char* kNations[8] = {"USA", "France", "Sweden", "Spain", "Russia", "Italy", "Brazil", "Japan"};

  void SetUp() override {
    AiPools::SetUp();
    AI::SetRacerAutopilot(false);
    // Placed in memory from the kit's allocator, so TearDown has no delete for it, unlike the
    // boats made with new below.
    db = new (alloc.zmallocAligned(sizeof(AI::GuyInfoDb), 4)) AI::GuyInfoDb(alloc);
    for (int i = 0; i < 8; ++i) boats.emplace_back(new CountingBoat(&boatInfo));
  }
  void TearDown() override {
    // The boats go before the pools. Clearing the list matters because some tests run TearDown by
    // hand and the framework then runs it again: the second run finds nothing to delete.
    for (CountingBoat* b : boats) delete b;
    boats.clear();
    AiPools::TearDown();
  }

  // A race of `humans` + `cpus` on `course` (path and zone map), reinitialised.
  AI::Race* MakeRace(int humans, int cpus, const char* course = maptest::kFork, const char* difficulty = "Medium") {
    std::vector<uint8_t> mp, mpz;
    maptest::Build(course, &mp, &mpz);
    paths = maptest::Load(mp, 0);
    zones = maptest::Load(mpz, 1);
    for (int i = 0; i < humans + cpus; ++i) {
      db->playerInfo[i] = PlayerInfo(kNations[i]);
      db->playerInfo[i].id = i;
      db->boatInfo[i] = AI::BoatInfo(kNations[i]);
    }
    db->numberPlayerInfo = db->numberBoatInfo = humans + cpus;
    // The personalities are made before LoadGuyInfo puts the racers together for the given
    // difficulty. Its result must equal the number of racers asked for.
    db->CreatePersonality(0);
    EXPECT_EQ(db->LoadGuyInfo(humans, cpus, difficulty), humans + cpus);
    for (int k = 0; k < humans; ++k) db->AddHumanBoat(&humanCraft[k]);
    // Controllers are dealt out by computer racer, not by id: with two humans, racer 2 gets
    // boats[0] and tricks[0].
    for (int k = 0; k < cpus; ++k) {
      db->AddBoatController(boats[k]);
      db->AddTrickController(&tricks[k]);
    }
    AI::Race* race = new (alloc) AI::Race(alloc, paths, zones, difficulty);
    EXPECT_EQ(race->addGuys(db, paths), humans + cpus);
    race->reinit();
    return race;
  }
  // The cast is unchecked, so id must be that of a computer racer, which means not below the
  // number of humans. Tree has the same condition.
  static AI::AIGuy* Ai(AI::Race& r, int id) { return static_cast<AI::AIGuy*>(r.guys[id]); }
  static AI::ScriptRace* Tree(AI::Race& r, int id) { return static_cast<AI::ScriptRace*>(Ai(r, id)->head); }

  AI::GuyInfoDb* db = nullptr;
  AI::BoatInfo boatInfo;
  std::vector<CountingBoat*> boats;
  AI::AITrickController tricks[8];
  StillHuman humanCraft[2];
  AI::Map* paths = nullptr;
  AI::Map* zones = nullptr;
};

}  // namespace racertest
