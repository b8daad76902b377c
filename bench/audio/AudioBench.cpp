// One race frame's sound step on LAKE as the program loads it from the
// sample disc: one human and five computer racers driving after "GO!", the
// level's environment sounds topped up to 75 placed loops around the course,
// the turbo gates, the race speech. Timed: the game audio's race frame
// (listeners, six craft sounds, the environment, the speech) and the
// engine's frame step that sends the commands to the sound driver; the
// driver's mix (at the vertical blank) is not part of it, nor the world's
// frame that moves the craft (run between the timed parts). The race starts
// again every 60 s of race time. Figures: docs/AUDIO.md.
#include <benchmark/benchmark.h>

#include "LakeRace.h"

#include <cmath>

#include "app/core/HyApp.h"
#include "common/Ondel/WaterCraft.h"
#include "game/audio/Audio.h"
#include "game/race/HyBaseGame.h"
#include "game/world/World.h"

namespace {

constexpr int kFramesPerRace = 1800;
constexpr int kPlacedSounds = 75;

// Placed loops the level's file does not give, spread over the course round
// the human's start so that some are heard and most are out of range.
int TopUpPlacedSounds(Sound& sound, HyWorld* world, int have) {
  const KyrMath::Vector3 centre = world->GetPlayer(0)->waterCraft->Position();
  int added = 0;
  for (int i = have; i < kPlacedSounds; ++i) {
    SndBankEmNode* node = sound.snd_engine.AllocBankEmitter();
    if (!node) break;
    SndBankEmitter* em = node->em;
    const float a = 0.61f * static_cast<float>(i), r = 20.0f + 9.0f * static_cast<float>(i);
    em->SetType(SndBankEmitter::c3DPoint);
    em->SetListener(sound.snd_engine.GetListener(0));
    em->SetPosition(centre + KyrMath::Vector3(r * std::cos(a), r * std::sin(a), 2.0f));
    em->SetMinMaxDist(20.0f, 200.0f);
    em->SetSound(i % 2 ? cSndLvLakeBirds : cSndLvLakeDucks);
    em->SetLabel("bench");
    em->Play(1.0f, 0);
    ++added;
  }
  return added;
}

struct Race {
  HyBaseGame* game = nullptr;
  Sound* sound = nullptr;
};

Race LakeRace() {
  static Race race = [] {
    Race r;
    r.game = StartLakeRace("audio_bench");
    if (!r.game) return r;
    r.sound = g_HyApp->sound;
    r.sound->EnterRace();
    r.sound->StartCraftSounds();
    TopUpPlacedSounds(*r.sound, r.game->world, r.sound->env_sound.nSounds);
    return r;
  }();
  return race;
}

void BM_RaceFrameSound(benchmark::State& state) {
  const Race race = LakeRace();
  if (!race.game || !race.sound) {
    state.SkipWithError("the lake race did not load");
    return;
  }
  HyWorld* world = race.game->world;
  int frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    world->ProcessControllers();
    world->Process();
    if (++frames >= kFramesPerRace) {
      frames = 0;
      race.game->Reset();
      race.game->StartRace();
    }
    state.ResumeTiming();
    race.sound->ProcessGame();
    race.sound->Process();
  }
  int active = 0;
  for (int i = 0; i < race.sound->snd_engine.nBankEms; ++i) active += !race.sound->snd_engine.bankEms[i].free;
  state.counters["bank_emitters"] = active;
  state.counters["placed"] = kPlacedSounds;  // the course's own and the top-up
  state.counters["gates"] = race.sound->env_sound.nTurboGates;
}
BENCHMARK(BM_RaceFrameSound)->Unit(benchmark::kMicrosecond)->Iterations(1500);

}  // namespace
