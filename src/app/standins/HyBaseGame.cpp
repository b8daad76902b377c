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

void LogTrigger(const char* handler, const BasePlayer* player) {
  KyrCore::zprintf("%s player %d\n", handler, player ? player->GetId() : -1);
}

}  // namespace

uint32_t HyStandinGame::raceFrames = kStandinRaceFrames;

void HyStandinGame::ProcessTurboGate(BasePlayer* p, CollisionRegion*) { LogTrigger("ProcessTurboGate", p); }
void HyStandinGame::ProcessStartLine(BasePlayer* p) { LogTrigger("ProcessStartLine", p); }
void HyStandinGame::ProcessFinishLine(BasePlayer* p) { LogTrigger("ProcessFinishLine", p); }
void HyStandinGame::ProcessOutOfBounds(BasePlayer* p) { LogTrigger("ProcessOutOfBounds", p); }
void HyStandinGame::ProcessTimedOutOfBounds(BasePlayer* p, CollisionRegion*) {
  LogTrigger("ProcessTimedOutOfBounds", p);
}
void HyStandinGame::ProcessMultiplier(BasePlayer* p, CollisionRegion*) { LogTrigger("ProcessMultiplier", p); }

void HyStandinGame::EnterStartingLine() {
  if (!world) return;
  world->SetupCamerasForGameView();
  world->WarpHumanPlayerCameras();
}

void HyStandinGame::Reset() {
  frames = 0;
  if (!world) return;
  world->ResetAnimatedObjects();
  EnterStartingLine();
}

void HyStandinGame::StartRace() {
  if (world) world->DeactivatePres();
}

void HyStandinGame::Process() {
  if (world) {
    if (frames == 0) world->DeactivatePres();
    world->ProcessControllers();
    world->Process();
  }
  if (++frames == raceFrames) FinishRace();
  if (frames >= raceFrames && gApp) gApp->gameOver = 1;
}

void HyStandinGame::Display() {
  if (world) world->DisplayWorld();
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
