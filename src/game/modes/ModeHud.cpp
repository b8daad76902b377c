/*
 * Hands the HUD widgets read-only views of a running race, copied out of the world, its players
 * and the AI race on each call. The player queries first go through Human, which turns a player
 * index into a player or null. A false or null answer means there is nothing to show, and the
 * output record is then left as the caller passed it.
 */
#include "game/modes/ModeHud.h"

#include <cstring>

#include "common/Ondel/WaterCraft.h"
#include "game/ai/AI.h"
#include "game/modes/HyRace.h"
#include "game/world/HyGobs.h"
#include "game/race/AnimatingRider.h"
#include "game/race/Players.h"
#include "game/world/HyWorld.h"

// Uninstalls itself only while it is still the installed one, so destroying an old mode after a
// new one has called Use leaves the new one in place.
ModeHud::~ModeHud() {
  if (Hud::Game() == this) Hud::Use(nullptr);
}

void ModeHud::Use() { Hud::Use(this); }

HumanPlayer* ModeHud::Human(int player) {
  // An index has to pass the mode's count, the world's count and the fixed limit of two. With
  // humans at 2 and one human in the world, player 1 gives null.
  if (world == nullptr || player < 0 || player >= humans || player >= world->numberHumanPlayers || player >= 2)
    return nullptr;
  return world->humanPlayers[player];
}

int ModeHud::NumberRacers() { return world != nullptr ? world->numberAllPlayers : 0; }

bool ModeHud::Racer(int player, HudRacer* out) {
  HumanPlayer* p = Human(player);
  if (race == nullptr || p == nullptr) return false;
  const AI::Racer* r = race->RacerOf(p);
  if (r == nullptr) return false;
  *out = HudRacer{};
  const char* node = r->zoneNode != nullptr ? r->zoneNode->getName() : nullptr;
  // The name has to match exactly, case included. A racer without a node counts as placed only
  // through inZone.
  out->placed = r->inZone || (node != nullptr && std::strcmp(node, "zonenodestart") == 0);
  out->numberAhead = r->numberAhead;
  out->distToFinish = r->distToFinish();
  race->GetPlacement(p, &out->nBehind, out->behind, out->behindDelta, &out->nAhead, out->ahead, out->aheadDelta);
  return true;
}

bool ModeHud::Rider(int player, HudRider* out) {
  HumanPlayer* p = Human(player);
  if (p == nullptr || p->rider == nullptr) return false;
  const AnimatingRider& r = *p->rider;
  const TrickAnim& t = r.trickAnim[0];
  out->inTrick = r.AreWeInATrickState();
  out->inFall = r.AreWeInAFallState();
  out->requestingTransition = r.AreWeRequestingATrickTransition();
  out->riderSpecific = r.IsCurrentTrickRiderSpecific();
  out->lastTrickInterrupted = r.lastTrickWasInterupted;
  out->animDBIndex = t.animDBIndex;
  out->animName = t.animName;
  out->pastPointsStart = t.pastPointsStFm;
  out->pointsPerSecondApex = t.pointsPerSecondApex;
  return true;
}

bool ModeHud::Craft(int player, HudCraft* out) {
  HumanPlayer* p = Human(player);
  if (p == nullptr || p->waterCraft == nullptr) return false;
  const OndelEngine::WaterCraft& c = *p->waterCraft;
  out->canSustainAirTrick = c.CanSustainAirTrick();
  out->physicsFlags = c.physicsFlags;
  out->rollPitchYaw = c.Get_RPY_Accumulator();
  out->speed = c.Speed();
  return true;
}

KyrEngine::ZModel* ModeHud::TurboModel(int i) {
  if (world == nullptr || i < 0 || i >= world->GetNumberTurboKmis()) return nullptr;
  HyGobs::Kmi* k = world->GetTurboKmi(i);
  return k != nullptr ? k->kmi.get() : nullptr;
}
