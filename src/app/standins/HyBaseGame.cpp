#include "app/standins/HyBaseGame.h"

#include <algorithm>

#include "common/KyrCore/ZLog.h"
#include "common/fw/UxGameMgr.h"
#include "game/world/World.h"

namespace {

// The world's racers in their order; their number.
int Racers(const HyWorld* world, BasePlayer** out) {
  if (!world) return 0;
  const int n = std::clamp(world->numberAllPlayers, 0, 8);
  int count = 0;
  for (int i = 0; i < n; ++i)
    if (world->allPlayers[i]) out[count++] = world->allPlayers[i];
  return count;
}

}  // namespace

void HyStandinGame::Process() {
  if (++frames == kStandinRaceFrames) FinishRace();
  if (frames >= kStandinRaceFrames && gApp) gApp->gameOver = 1;
}

void HyStandinGame::FinishRace() {
  if (!world) return;
  const int n = std::clamp(world->numberAllPlayers, 0, 8);
  int results = 0;
  for (int i = 0; i < n; ++i) {
    BasePlayer* p = world->allPlayers[i];
    if (!p) continue;
    p->raceTime = kStandinRaceTimes[i];
    p->trickScore = kStandinTrickScores[i];
    ++results;
  }
  KyrCore::zprintf("race over: %d results\n", results);
}

int HyRace::GetPlacment(BasePlayer** players) {
  const int n = Racers(world, players);
  std::stable_sort(players, players + n,
                   [](const BasePlayer* a, const BasePlayer* b) { return a->raceTime < b->raceTime; });
  return n;
}

int HyRace::GetScorePlacement(BasePlayer** players) {
  const int n = Racers(world, players);
  std::stable_sort(players, players + n,
                   [](const BasePlayer* a, const BasePlayer* b) { return a->trickScore > b->trickScore; });
  return n;
}
