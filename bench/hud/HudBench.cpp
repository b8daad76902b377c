// One frame of the HUD with every widget busy, over LAKE as the program loads
// it from the sample disc (its fonts, render context and turbo models): the
// place, score, speed and time, the trick panel flipping, landing and
// tallying in a loop, the turbo gauge spinning at mega boost and the map
// with seven racers within reach and the finish flag. Timed: each player's
// widgets' Process and DrawProc into the frame's display list, which is
// emptied after each frame; one player on the whole screen, two on halves.
// Figures and the command: docs/RACE.md.
#include <benchmark/benchmark.h>

#include "LakeRace.h"

#include "app/AppProcs.h"
#include "app/FrontEnd.h"
#include "app/core/HyApp.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/fw/UxGraphicsMgr.h"
#include "frontend/hud/Hud.h"
#include "game/modes/Modes.h"
#include "game/world/World.h"

namespace {

HyRace* LakeRace() {
  static HyRace* race = [] {
    auto* r = dynamic_cast<HyRace*>(StartLakeRace("hud_bench"));
    if (r) r->InitOSD();  // the mode's HUD links to the race
    return r;
  }();
  return race;
}

// The race as the widgets see it, kept busy: 7 racers near the player, the
// finish 300 ahead, a flip every second and a half, a mega boost.
class BusyGame : public HudGame {
 public:
  explicit BusyGame(HyRace* r) : race(r) {}
  HudOptions Options() override { return options; }
  HumanPlayer* Human(int) override { return race->hud.Human(0); }
  int NumberRacers() override { return 8; }
  bool Racer(int, HudRacer* out) override {
    *out = HudRacer{};
    out->placed = true;
    out->numberAhead = 3;
    out->distToFinish = 300.0f;
    HyWorld* w = race->world;
    for (int i = 0; i < 7; ++i) {
      BasePlayer* p = w->allPlayers[1 + i % (w->numberAllPlayers - 1)];
      if (i < 3) {
        out->ahead[out->nAhead] = p;
        out->aheadDelta[out->nAhead++] = 40.0f + 120.0f * float(i);
      } else {
        out->behind[out->nBehind] = p;
        out->behindDelta[out->nBehind++] = 30.0f + 110.0f * float(i - 3);
      }
    }
    return true;
  }
  bool Rider(int, HudRider* out) override {
    *out = HudRider{};
    return true;
  }
  bool Craft(int, HudCraft* out) override {
    const int t = frame % 45;
    *out = HudCraft{};
    out->speed = 17.0f;
    if (t < 20) {
      out->canSustainAirTrick = true;
      out->physicsFlags = HudCraft::cPhysicsIsFlipping;
      out->rollPitchYaw = KyrMath::Vector3(0.0f, float(t) * 0.35f, 0.0f);
    }
    return true;
  }
  KyrEngine::ZModel* TurboModel(int i) override { return race->hud.TurboModel(i); }

  HyRace* race;
  HudOptions options;
  int frame = 0;
};

struct Widgets {
  void Init(int player) {
    PlayerFEBounds b;
    PlayerFEObject::FindScreenBounds(&b, player);
    time.Init(player, &b);
    rank.Init(player, &b);
    score.Init(player, &b, nullptr);
    speed.Init(player, &b);
    panel.Init(&score, player, &b);
    map.Init(player, &b);
    turbo.Init(player, &b);
  }
  void Frame() {
    time.Process();
    rank.Process();
    panel.Process();
    time.DrawProc();
    rank.DrawProc();
    score.DrawProc();
    speed.DrawProc();
    panel.DrawProc();
    map.DrawProc();
    turbo.DrawProc();
  }
  PlayerFESplitTime time;
  PlayerFERank rank;
  PlayerFETrickScore score;
  PlayerFESpeedMeter speed;
  PlayerFETrickPanel panel;
  PlayerFEMap map;
  PlayerFETurboMeter turbo;
};

void EmptyLists(HyApp& app) {
  app.rc->GetConstructionVDC()->Reset();
  for (KyrEngine::VifDmaConstructor* vdc : app.doubleVDC)
    if (vdc) vdc->Reset();
}

void BM_HudFrame(benchmark::State& state) {
  HyRace* race = LakeRace();
  if (!race || !race->hud.Human(0)) {
    state.SkipWithError("the lake race did not load");
    return;
  }
  HyApp& app = *g_HyApp;
  const int players = static_cast<int>(state.range(0));
  BusyGame game(race);
  game.options.numPlayers = players;
  Hud::Use(&game);
  race->hud.Human(0)->boost.amount = 1.8f;
  static Widgets widgets[2];
  for (int p = 0; p < players; ++p) widgets[p].Init(p);
  EmptyLists(app);
  SetFERenderSettings();
  uint32_t listBytes = 0;
  for (auto _ : state) {
    for (int p = 0; p < players; ++p) widgets[p].Frame();
    state.PauseTiming();
    ++game.frame;
    listBytes = app.rc->GetConstructionVDC()->GetDmaSize();
    EmptyLists(app);
    SetFERenderSettings();
    state.ResumeTiming();
  }
  Hud::Use(nullptr);
  state.counters["list_bytes"] = listBytes;
  state.counters["tallies"] = widgets[0].score.score;
}
BENCHMARK(BM_HudFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
