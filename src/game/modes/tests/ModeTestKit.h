// Test kit of the game modes: a world with human and computer players
// (players only: no water, no scenes), the clock, generator and recording
// audio the modes take, trigger regions with a misc value, and an AI race of
// the same racers over pools in console memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "game/audio/Audio.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Math/Random.h"
#include "game/ai/AI.h"
#include "game/modes/Modes.h"
#include "game/race/Players.h"
#include "game/race/RaceApp.h"
#include "game/world/HyWorld.h"
#include "platform/mem/Memory.h"

namespace modetest {

// The audio as the modes use it: the sounds played, in order.
class RecordingSound : public Sound {
 public:
  void Play(int id, float, float, float, float) override { played.push_back(id); }
  void ExitRace() override { ++exits; }
  std::vector<int> played;
  int exits = 0;
};

// A trigger region with only a misc value.
struct Region {
  explicit Region(float misc) {
    params.misc = misc;
    region = std::make_unique<CollisionRegion>(&params);
  }
  CollisionRegion* get() { return region.get(); }
  CollisionRegionParams params{};
  std::unique_ptr<CollisionRegion> region;
};

// A world of `humans` human then `cpus` computer players (ids in that
// order, named after the riders' keys), the services installed for the
// test's life, the clock at 30 frames a second.
class World {
 public:
  World(int humans, int cpus, uint32_t seed = 77) {
    clock.Reset(30);
    random.SetMasterSeed(seed);
    const RaceApp::Services s{&clock, &random, &sound};
    RaceApp::Use(&s);
    static const char* const kRiders[8] = {"USA", "FRANCE", "SWEDEN", "SPAIN", "RUSSIA", "ITALY", "BRAZIL", "JAPAN"};
    for (int i = 0; i < humans + cpus; ++i) {
      BasePlayer* p = i < humans ? static_cast<BasePlayer*>(&human[i]) : &cpu[i - humans];
      p->id_player = i;
      std::snprintf(p->playerInfo.name, sizeof p->playerInfo.name, "%s", kRiders[i]);
      world.allPlayers[world.numberAllPlayers++] = p;
      if (i < humans) {
        human[i].id_human = i;
        world.humanPlayers[world.numberHumanPlayers++] = &human[i];
      } else {
        cpu[i - humans].id_cpu = i - humans;
        world.cpuPlayers[world.numberCpuPlayers++] = &cpu[i - humans];
      }
    }
  }
  ~World() { RaceApp::Use(nullptr); }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // A mode of type M over this world with `humans` human players chosen.
  template <typename M>
  std::unique_ptr<M> Mode(int humans = 1) {
    auto m = std::make_unique<M>(&world, &sound);
    m->choices.numPlayers = humans;
    m->InitOSD();
    return m;
  }
  void SetClock(float seconds) { clock.nominalEllapsedTime = seconds; }

  KyrGame::ZGameTimeManager clock;
  KyrMath::PseudoRandomNumber random;
  RecordingSound sound;
  HyWorld world;
  HumanPlayer human[2];
  CpuPlayer cpu[6];
};

// The AI's pools in console memory and a race over a profiles database of
// the world's racers (no maps: nobody moves).
class AiRace {
 public:
  AiRace(int humans, int cpus) {
    heap.SetHeap(Host::Mem::MainMemory() + 0x200000, 8 << 20);
    heap.SetName("modes test heap");
    alloc.Init(&heap);
    ZAI::AIHeapParams params = ZAI::kLoaderHeapParams;
    ZAI::aiHeapsInit(alloc, params);
    static const char* const kNations[8] = {"USA", "France", "Sweden", "Spain", "Russia", "Italy", "Brazil", "Japan"};
    db = new (alloc.zmallocAligned(sizeof(AI::GuyInfoDb), 4)) AI::GuyInfoDb(alloc);
    for (int i = 0; i < humans + cpus; ++i) {
      db->playerInfo[i] = PlayerInfo(kNations[i]);
      db->playerInfo[i].id = i;
      db->boatInfo[i] = AI::BoatInfo(kNations[i]);
    }
    db->numberPlayerInfo = db->numberBoatInfo = humans + cpus;
    db->CreatePersonality(0);
    db->LoadGuyInfo(humans, cpus, const_cast<char*>("Medium"));
    for (int k = 0; k < humans; ++k) db->AddHumanBoat(&humanBoat[k]);
    for (int k = 0; k < cpus; ++k) {
      boats.emplace_back(std::make_unique<AI::BoatController>(&boatInfo));
      db->AddBoatController(boats.back().get());
      db->AddTrickController(&tricks[k]);
    }
    race = new (alloc) AI::Race(alloc, nullptr, nullptr, "Medium");
    race->addGuys(db, nullptr);
  }
  ~AiRace() {
    ZAI::Unit::setAIHeapMgr(nullptr);
    ZEvent::Broadcaster::setEventHeapMgr(nullptr);
  }
  AiRace(const AiRace&) = delete;
  AiRace& operator=(const AiRace&) = delete;

  struct StillBoat : AI::HumanBoat {
    void getPos(KyrMath::Vector2* out) override { *out = {0.0f, 0.0f}; }
    void getVel(KyrMath::Vector2* out) override { *out = {0.0f, 0.0f}; }
    float getSpeed() override { return 0.0f; }
    void getAccel(KyrMath::Vector2* out) override { *out = {0.0f, 0.0f}; }
  };

  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  AI::GuyInfoDb* db = nullptr;
  AI::BoatInfo boatInfo;
  std::vector<std::unique_ptr<AI::BoatController>> boats;
  AI::AITrickController tricks[8];
  StillBoat humanBoat[2];
  AI::Race* race = nullptr;
};

}  // namespace modetest
