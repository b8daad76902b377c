// Six animated riders a frame: each rider's Process (state machine, clip
// steps, the riding pose's five samples and three blends, sub-animations)
// and SetupDisplay (the skeleton built from the pose), on the generated
// eleven-bone figure over a database of figure clips. The craft run a
// circle with bumps and jumps; the riders trick on chords in the air, so
// riding, tricks, transitions and falls all take their share. Figures and
// the command: docs/RACE.md.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "animwriter/Figure.h"
#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/ZModel.h"
#include "game/race/AnimatingRider.h"
#include "platform/mem/Memory.h"

namespace {

using KyrMath::Matrix33;
using KyrMath::Matrix44;
using KyrMath::Vector3;

constexpr int kRiders = 6;

struct Scene {
  KyrCore::StackHeap heap;
  KyrCore::ZStackAllocator alloc;
  AnimatingRider* riders[kRiders] = {};
  int frame = 0;

  template <class T>
  T* Place(const std::vector<uint8_t>& bytes) {
    void* p = alloc.zmallocAligned(unsigned(bytes.size()), 6);
    std::memcpy(p, bytes.data(), bytes.size());
    return static_cast<T*>(p);
  }
  char* Name(const char* s) {
    char* p = static_cast<char*>(alloc.zmalloc(unsigned(std::strlen(s) + 1)));
    std::strcpy(p, s);
    return p;
  }
  template <class R>
  WrapHyRecordDB<R>* Section(std::vector<R>& recs) {
    auto* s = static_cast<WrapHyRecordDB<R>*>(alloc.zmallocAligned(sizeof(WrapHyRecordDB<R>), 4));
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    s->sizeOfSingleClassHeader = int32_t(sizeof(R));
    s->numClassInstances = int32_t(recs.size());
    auto* r = static_cast<R*>(alloc.zmallocAligned(unsigned(recs.size() * sizeof(R)), 4));
    for (size_t i = 0; i < recs.size(); ++i) {
      r[i] = recs[i];
      r[i].uniqueId = int32_t(i);
    }
    s->objBp.set(r);
    return s;
  }

  bool Build(std::string* error) {
    heap.SetHeap(Host::Mem::MainMemory() + 0x01000000u, 0x01000000);
    alloc.Init(&heap);
    AnimTool::FigureFiles files;
    if (!AnimTool::BuildFigureFiles(0, &files, error)) return false;
    auto* model = Place<KyrEngine::ZModel>(files.kmi);
    if (!model->Relocate(uint32_t(files.kmi.size()))) {
      *error = "the figure model was refused";
      return false;
    }
    auto* walk = Place<KyrEngine::ZAniHeader>(files.walk);
    auto* wave = Place<KyrEngine::ZAniHeader>(files.wave);
    auto* squat = Place<KyrEngine::ZAniHeader>(files.squat);
    auto head = [&](Ani& a, KyrEngine::ZAniHeader* clip) {
      a.name.set(Name("figure"));
      a.frameSpeed = 30.0f;
      a.data.set(clip);
    };
    std::vector<HyAni> plain(8);
    KyrEngine::ZAniHeader* riding[6] = {walk, walk, squat, squat, walk, squat};
    for (int i = 0; i < 8; ++i) {
      head(plain[i], i < 6 ? riding[i] : wave);
      plain[i].riderId = -1;
      plain[i].animType = i < 6 ? 0 : (i == 6 ? HyAni::kTurbo : HyAni::kTaunt);
      plain[i].keypress = i == 7 ? HyTrickAni::kChordSquare : 0;
      plain[i].transSpeedIn = plain[i].transSpeedOut = 4;
    }
    std::vector<HyTrickAni> tricks(2);
    for (int i = 0; i < 2; ++i) {
      HyTrickAni& t = tricks[i];
      head(t, walk);
      t.keyPressChord = i == 0 ? HyTrickAni::kChordL1 : HyTrickAni::kChordR1;
      t.startAnimFm = 1;
      t.earliestGracefulEntryFm = 2;
      t.trickPointsStartFm = 3;
      t.animLoopStartFm = 6;
      t.animLoopEndFm = 12;
      t.secondsUntilAltLoop = 0.5f;
      t.animAltLoopStartFm = 12;
      t.animAltLoopEndFm = 16;
      t.earliestGracefulExitFm = 2;
      t.normalGracefulExitFm = i == 0 ? 3 : 14;
      t.loopSpeedMulitplierPercent = 100;
      t.transitionFmSpeed = 5;
      t.apexLoopExitFrameOffset = 1;
      t.fallOne = 1;
      t.fallOneStartFm = 1;
      t.fallOneEndFm = HyTrickAni::kToTheEnd;
      t.fallTwo = t.fallThree = HyTrickAni::kNoFall;
      t.specialPlayFlag = i == 0 ? HyTrickAni::kLoopingTrick : HyTrickAni::kPlayOnceTrick;
      t.pointsPerSecondApex = 100;
      t.riderSpecificTrickId = -1;
    }
    std::vector<HyFallAni> falls(2);
    for (int i = 0; i < 2; ++i) {
      head(falls[i], walk);
      falls[i].fallType = i;
      falls[i].fallAngleMin = 0.0f;
      falls[i].fallAngleMax = 360.0f;
      falls[i].maxHitMag = HyFallAni::kNoUpperBound;
      falls[i].transSpeedIn = falls[i].transSpeedOut = 4;
    }
    auto* db = static_cast<WrapDB*>(alloc.zmallocAligned(sizeof(WrapDB), 4));
    std::memset(static_cast<void*>(db), 0, sizeof *db);
    db->wrapHyAniDB.set(Section(plain));
    db->wrapHyTrickAniDB.set(Section(tricks));
    db->wrapHyFallAniDB.set(Section(falls));
    for (int r = 0; r < kRiders; ++r) {
      riders[r] = new (alloc.zmallocAligned(sizeof(AnimatingRider), 4)) AnimatingRider();
      riders[r]->Init(model, db, &alloc, r);
    }
    return true;
  }

  // One frame: each craft on its own phase of a circle with waves under it
  // and a jump every four seconds, a chord held in the air.
  void Frame() {
    for (int r = 0; r < kRiders; ++r) {
      AnimatingRider* a = riders[r];
      const float t = float(frame + 23 * r) / 30.0f;
      const float phase = std::fmod(t, 4.0f);
      const float air = phase < 1.2f ? 4.0f * phase * (1.2f - phase) / 0.36f : 0.0f;
      Matrix44 m(Matrix33::RZ(0.3f * t));
      m.SetTranslation(Vector3(40.0f * std::cos(0.3f * t), 40.0f * std::sin(0.3f * t), air + 0.1f * std::sin(5.0f * t)));
      a->craftModelMTX = m;
      a->heightAboveWater = air;
      a->goingUp = phase < 0.6f;
      a->shiftX = 0.5f * std::sin(t);
      a->buttonPressIndex = air > 1.0f ? (r & 1 ? HyTrickAni::kChordL1 : HyTrickAni::kChordR1) : 0;
      if ((frame + r) % 90 == 0) a->SetTurbo();
      a->Process(1.0f / 30.0f);
      a->SetupDisplay();
    }
    ++frame;
  }
};

Scene* TheScene() {
  static Scene* scene = [] {
    Host::Mem::Init();
    auto* s = new Scene();
    std::string error;
    if (!s->Build(&error)) {
      std::fprintf(stderr, "race_bench: %s\n", error.c_str());
      return static_cast<Scene*>(nullptr);
    }
    for (int f = 0; f < 60; ++f) s->Frame();
    return s;
  }();
  return scene;
}

void BM_SixRidersProcessAndSetupDisplay(benchmark::State& state) {
  Scene* s = TheScene();
  if (!s) {
    state.SkipWithError("the riders were not built");
    return;
  }
  int states[9] = {};
  SetRiderStateTrace([](void* u, const AnimatingRider&, int, int to) { ++static_cast<int*>(u)[to]; }, states);
  for (auto _ : state) s->Frame();
  SetRiderStateTrace(nullptr, nullptr);
  // How often each kind of change happened, per frame: the mix measured.
  state.counters["toTrick"] = benchmark::Counter(double(states[3]), benchmark::Counter::kAvgIterations);
  state.counters["toFall"] = benchmark::Counter(double(states[6] + states[7]), benchmark::Counter::kAvgIterations);
  state.counters["toRiding"] = benchmark::Counter(double(states[0]), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SixRidersProcessAndSetupDisplay)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
