// One AI tick of a race in full flow: LAKE with two humans (ghosts on the
// main line at 30 units/s) and six computer racers on simulated craft, timed
// between 5 s and 12 s after the start (every racer on the course, the trees
// choosing roles, branches and stitches). Only the race's run() is timed;
// the race is rebuilt, untimed, whenever it leaves that window. The budget is
// 0.3 ms a tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "aimapwriter/AiMapWriter.h"
#include "airacesim/KinematicCraft.h"
#include "common/KyrCore/Allocators.h"
#include "game/ai/AI.h"
#include "platform/mem/Memory.h"

namespace {

// Indexed by racer number: entries 0 and 1 are the humans', 2 to 7 the computer racers'. It must
// hold at least kHumans + kRacers names.
const char* const kNations[8] = {"USA", "France", "Sweden", "Spain", "Russia", "Italy", "Brazil", "Japan"};

// A human on the main line of each segment, the first way on at every node.
class Ghost : public AI::HumanBoat {
 public:
  // Needed again after each rebuild, because the cursor and segment still refer to the previous
  // race's map, whose heap has been started over.
  void start(const AI::StartingInfo& info) {
    segment_ = info.segment;
    cursor_.init(info.path, info.u0, info.s0);
    pos_ = info.pos;
  }
  void step(float dt) {
    KyrMath::Vector2 before = cursor_.pos;
    // A refused advance is taken as the end of the path. The ghost then enters the next segment at
    // its start, keeping its sideways offset u; the distance left over from this step is dropped.
    // With no way on, it keeps its segment.
    if (!cursor_.advance(30.0f * dt, 0.0f)) {
      AI::SegmentNode* end = segment_ ? segment_->getEndNode() : nullptr;
      AI::Segment* next = end && end->getNumberOut() > 0 ? end->getSegmentOut(0) : nullptr;
      if (next && next->getPath(0)) {
        cursor_.init(next->getPath(0), cursor_.u, 0.0f);
        segment_ = next;
      }
    }
    pos_ = cursor_.pos;
    // Velocity is the measured displacement, so a step that changes segment includes the jump
    // between the two paths. dt must not be zero.
    vel_ = {(pos_.x - before.x) / dt, (pos_.y - before.y) / dt};
  }
  void getPos(KyrMath::Vector2* out) override { *out = pos_; }
  void getVel(KyrMath::Vector2* out) override { *out = vel_; }
  float getSpeed() override { return vel_.Mag(); }
  void getAccel(KyrMath::Vector2* out) override { *out = {0.0f, 0.0f}; }

 private:
  AI::PathCursor cursor_;
  AI::Segment* segment_ = nullptr;
  KyrMath::Vector2 pos_{0.0f, 0.0f}, vel_{0.0f, 0.0f};
};

struct LakeRace {
  static constexpr int kHumans = 2, kRacers = 6;

  bool build(const std::vector<uint8_t>& pathImage, const std::vector<uint8_t>& zoneImage) {
    // Starting the heap over at the same address discards the previous race as a block, without
    // destructors. Pointers into it are stale until set again below.
    heap = KyrCore::StackHeap();
    heap.SetHeap(Host::Mem::MainMemory() + 0xC00000, 16 << 20);
    alloc.Init(&heap);
    ZAI::AIHeapParams params = ZAI::kLoaderHeapParams;
    if (ZAI::aiHeapsInit(alloc, params) <= 0) return false;
    AI::Map* maps[2] = {};
    const std::vector<uint8_t>* images[2] = {&pathImage, &zoneImage};
    for (int i = 0; i < 2; ++i) {
      void* at = alloc.zmallocAligned(static_cast<unsigned>(images[i]->size()), 4);
      if (!at) return false;
      // Each build inflates its own copy, so the caller's images stay unchanged for the next
      // rebuild.
      std::memcpy(at, images[i]->data(), images[i]->size());
      AI::MapCheck check;
      maps[i] = AI::InflateMapImage(at, static_cast<uint32_t>(images[i]->size()), check);
      if (!maps[i]) return false;
    }
    auto* db = new (alloc.zmallocAligned(sizeof(AI::GuyInfoDb), 4)) AI::GuyInfoDb(alloc);
    for (int i = 0; i < kHumans + kRacers; ++i) {
      db->playerInfo[i] = PlayerInfo(kNations[i]);
      db->playerInfo[i].id = i;
      db->boatInfo[i] = AI::BoatInfo(kNations[i]);
    }
    db->numberPlayerInfo = db->numberBoatInfo = kHumans + kRacers;
    db->CreatePersonality(0);
    db->LoadGuyInfo(kHumans, kRacers, "Medium");
    // The world holds raw craft pointers, so it is emptied before the craft are freed.
    world = AiraceSim::SimWorld();
    craft.clear();
    controllers.clear();
    for (int h = 0; h < kHumans; ++h) db->AddHumanBoat(&ghosts[h]);
    for (int k = 0; k < kRacers; ++k) {
      craft.emplace_back(new AiraceSim::KinematicCraft());
      // Computer racers follow the humans in the tables: k = 0 takes boatInfo[2], Sweden.
      controllers.emplace_back(new AiraceSim::SimBoatController(&db->boatInfo[kHumans + k], craft.back().get()));
      db->AddBoatController(controllers.back().get());
      db->AddTrickController(&tricks[k]);
      world.add(craft.back().get());
    }
    race = new (alloc) AI::Race(alloc, maps[0], maps[1], "Medium");
    race->setActive(false);
    if (race->addGuys(db, maps[0]) != kHumans + kRacers) return false;
    race->reinit();
    // Starting places are read only once addGuys and reinit have run, and everyone is placed
    // before the race starts.
    for (int h = 0; h < kHumans; ++h) ghosts[h].start(race->humanGuys[h]->startingInfo);
    for (int k = 0; k < race->numberAiGuys; ++k)
      craft[k]->place(race->aiGuys[k]->startingInfo.pos, race->aiGuys[k]->startingInfo.dir);
    race->start();
    tick = 0;
    return true;
  }
  // Everything but the race's tick.
  void moveCraft() {
    // The craft step with the tick number before it is advanced.
    world.step(tick, AI::AiParams::defaultDT);
    ++tick;
    for (Ghost& g : ghosts) g.step(AI::AiParams::defaultDT);
  }

  KyrCore::StackHeap heap;
  // Keeps a pointer to heap, so a built LakeRace must not be copied or moved.
  KyrCore::ZStackAllocator alloc;
  AI::Race* race = nullptr;
  Ghost ghosts[kHumans];
  AI::AITrickController tricks[kRacers];
  AiraceSim::SimWorld world;
  // Held by pointer so that addresses given to the world and controllers survive the vector's
  // growth.
  std::vector<std::unique_ptr<AiraceSim::KinematicCraft>> craft;
  std::vector<std::unique_ptr<AiraceSim::SimBoatController>> controllers;
  int tick = 0;
};

void BM_RaceRunMidRace(benchmark::State& state) {
  std::ifstream in(LAKE_AIMAP_PATH);
  std::stringstream source;
  source << in.rdbuf();
  AiMapWriter::Course course;
  std::string error;
  std::vector<uint8_t> paths, zones;
  if (!AiMapWriter::ParseCourse(source.str(), &course, &error) ||
      !AiMapWriter::BuildMaps(course, &paths, &zones, &error)) {
    state.SkipWithError(("LAKE: " + error).c_str());
    return;
  }
  // Static, so when the library calls this function again to settle the iteration count, the race
  // goes on from its last tick.
  static LakeRace lake;
  // At 30 ticks a second, 150 is 5 s and 360 is 12 s. Ticks 150 to 359 are timed, 210 for each
  // build.
  constexpr int kFrom = 150, kTo = 360;
  for (auto _ : state) {
    if (lake.tick == 0 || lake.tick >= kTo) {
      if (!lake.build(paths, zones)) {
        state.SkipWithError("the race could not be built");
        return;
      }
      // The warm-up alternates run and moveCraft just as the timed loop does, so the race reaches
      // the window in the same state.
      while (lake.tick < kFrom) {
        lake.race->run();
        lake.moveCraft();
      }
    }
    auto t0 = std::chrono::steady_clock::now();
    lake.race->run();
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    lake.moveCraft();
  }
  // Counts finishers in the current race only, not over all rebuilds.
  state.counters["finished"] = lake.race ? lake.race->numberFinished : 0;
}
// Manual time makes the library use the SetIterationTime values, which leave out rebuilding,
// warm-up and craft movement.
BENCHMARK(BM_RaceRunMidRace)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
