// What the race gameplay takes of the application object: its game clock,
// its random generator and its audio. By default these are the application's
// (g_HyApp); a program or test that runs players without the application
// hands its own with Use. Each is null when there is none (no application,
// or no audio made yet); callers pass over a null service.
#pragma once

namespace KyrGame {
class ZGameTimeManager;
}
namespace KyrMath {
class PseudoRandomNumber;
}
class Sound;

namespace RaceApp {

struct Services {
  KyrGame::ZGameTimeManager* clock;
  KyrMath::PseudoRandomNumber* random;
  Sound* audio;
};

// Uses these services instead of the application's; null goes back to the
// application's. The record is copied.
void Use(const Services* services);

KyrGame::ZGameTimeManager* GameClock();
KyrMath::PseudoRandomNumber* Random();
Sound* Audio();

}  // namespace RaceApp
