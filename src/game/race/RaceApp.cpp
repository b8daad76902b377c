#include "game/race/RaceApp.h"

#include "app/core/HyApp.h"

namespace RaceApp {

namespace {
bool g_own = false;
Services g_services{};
}  // namespace

void Use(const Services* services) {
  g_own = services != nullptr;
  g_services = services ? *services : Services{};
}

KyrGame::ZGameTimeManager* GameClock() {
  if (g_own) return g_services.clock;
  return g_HyApp ? &g_HyApp->gameTimeMan : nullptr;
}

KyrMath::PseudoRandomNumber* Random() {
  if (g_own) return g_services.random;
  return g_HyApp ? &g_HyApp->prand : nullptr;
}

Sound* Audio() {
  if (g_own) return g_services.audio;
  return g_HyApp ? g_HyApp->sound : nullptr;
}

}  // namespace RaceApp
