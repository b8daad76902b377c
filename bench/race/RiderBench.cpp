// Six animated riders a frame: each rider's Process (state machine, clip
// steps, the riding pose's five samples and three blends, sub-animations)
// and SetupDisplay (the skeleton built from the pose), with the race's
// rider database and team models written from assets/riders. The craft run
// a circle with waves and a jump every four seconds; the riders trick on
// chords in the air, half of them landing inside the trick, so riding, tricks,
// transitions and falls all take their share. Figures and
// the command: docs/RACE.md.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/ZModel.h"
#include "game/race/AnimatingRider.h"
#include "platform/mem/Memory.h"
#include "riderwriter/RiderWriter.h"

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

  void* Place(const std::vector<uint8_t>& bytes) {
    void* p = alloc.zmallocAligned(unsigned(bytes.size()), 6);
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
  }

  bool Build(std::string* error) {
    heap.SetHeap(Host::Mem::MainMemory() + 0x01000000u, 0x02000000);
    alloc.Init(&heap);
    RiderWriter::Sources sources;
    RiderWriter::Content content;
    RiderWriter::Output out;
    if (!RiderWriter::ReadSources(KYR_SOURCE_DIR "/assets/riders", &sources, error) ||
        !RiderWriter::Parse(sources, &content, error) || !RiderWriter::Build(content, &out, error))
      return false;
    WrapDB* db = nullptr;
    for (const auto& [name, image] : out.databases)
      if (name == "HyAnimG") db = WrapDB::Relocate(Place(image), uint32_t(image.size()), "HyAnimG.AS");
    if (!db || out.teams.empty()) {
      *error = "no race database or no team model";
      return false;
    }
    for (int r = 0; r < kRiders; ++r) {
      const std::vector<uint8_t>& kmi = out.teams[size_t(r) % out.teams.size()].loResKmi;
      auto* model = static_cast<KyrEngine::ZModel*>(Place(kmi));
      if (!model->Relocate(uint32_t(kmi.size()))) {
        *error = "a rider model was refused";
        return false;
      }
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
      static const int kChords[] = {HyTrickAni::kChordL1, HyTrickAni::kChordR2, HyTrickAni::kChordR1,
                                    HyTrickAni::kChordL2 | HyTrickAni::kChordR2, HyTrickAni::kChordL1 | HyTrickAni::kChordL2,
                                    HyTrickAni::kChordL2};
      // Odd riders hold the chord to the landing, even ones let go early.
      a->buttonPressIndex = air > 1.0f && (r % 2 == 1 || phase < 0.35f) ? kChords[(r + frame / 120) % 6] : 0;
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
