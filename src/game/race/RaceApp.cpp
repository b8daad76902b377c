/*
 * Holds one copy of the race services for the whole program, which Use replaces and the getters
 * read.
 */
#include "game/race/RaceApp.h"

namespace RaceApp {

namespace {
Services g_services{};
}  // namespace

void Use(const Services* services) { g_services = services ? *services : Services{}; }

KyrGame::ZGameTimeManager* GameClock() { return g_services.clock; }
KyrMath::PseudoRandomNumber* Random() { return g_services.random; }
Sound* Audio() { return g_services.audio; }

}  // namespace RaceApp
