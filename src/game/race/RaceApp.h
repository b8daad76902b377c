// What the race gameplay takes of the program: the game clock, the random
// generator and the audio. The application hands its own at start-up
// (HyApp::Init); tests and demos that run players without it hand theirs.
// Each is null until handed (or when handed none); callers pass over a null
// service.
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

// Uses these services from now on (the record is copied); null: none.
void Use(const Services* services);

KyrGame::ZGameTimeManager* GameClock();
KyrMath::PseudoRandomNumber* Random();
Sound* Audio();

}  // namespace RaceApp
