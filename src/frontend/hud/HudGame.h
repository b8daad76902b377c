// What the HUD widgets read of the running race, and the one place they go
// through to be heard. The game mode that holds the widgets implements
// HudGame over its world, players, craft, riders and AI race, and installs
// it (Hud::Use) before it sets the widgets up; tests install doubles. The
// widgets never own what they are given here.
//
// Without an installed game every widget draws and plays nothing it would
// need the race for: no human record, no racers, no AI race, no models.
// The sound and speech operations have defaults that play on the human
// player's UISound and raise the race speech on the application's audio
// (game/race/RaceApp.h); they do nothing without a human record or audio.
#pragma once

#include <cstdint>

#include "common/Math/La.h"

class BasePlayer;
class HumanPlayer;
namespace KyrEngine {
struct ZModel;
}

// The front end's choices the HUD lays itself out and formats by.
struct HudOptions {
  int32_t numPlayers = 1;       // human players, 1 or 2
  bool splitTopBottom = false;  // two players: top and bottom halves (else left and right)
  bool mph = false;             // speeds in miles per hour (else kilometres)
  int32_t difficulty = 0;       // 0 amateur, 1 pro, 2 expert
};

// One frame of the rider's trick animation.
struct HudRider {
  bool inTrick = false;               // AreWeInATrickState
  bool inFall = false;                // AreWeInAFallState
  bool requestingTransition = false;  // AreWeRequestingATrickTransition
  bool riderSpecific = false;         // IsCurrentTrickRiderSpecific
  bool lastTrickInterrupted = false;
  // The first trick animation.
  int32_t animDBIndex = -1;
  const char* animName = "";
  bool pastPointsStart = false;  // past its points start frame
  int32_t pointsPerSecondApex = 0;
};

// One frame of the craft's state.
struct HudCraft {
  enum PhysicsFlags : uint32_t {
    cPhysicsIsSubDiving = 32,
    cPhysicsIsRolling = 64,
    cPhysicsIsFlipping = 128,
    cPhysicsIsPoppingWheelie = 4096,
  };
  bool canSustainAirTrick = false;  // clean air height above 1.5
  uint32_t physicsFlags = 0;
  KyrMath::Vector3 rollPitchYaw{0.0f, 0.0f, 0.0f};  // radians: roll x, pitch y
  float speed = 0.0f;                                 // metres per second
};

// A player's racer in the AI race: its place and the racers near it.
struct HudRacer {
  static constexpr int kMaxRacers = 8;
  bool placed = false;       // inside a zone, or on the start zone node
  int32_t numberAhead = 0;   // racers ahead of it
  float distToFinish = 0.0f;
  int32_t nAhead = 0, nBehind = 0;
  BasePlayer* ahead[kMaxRacers] = {};
  float aheadDelta[kMaxRacers] = {};
  BasePlayer* behind[kMaxRacers] = {};
  float behindDelta[kMaxRacers] = {};
};

class HudGame {
 public:
  virtual ~HudGame() = default;

  virtual HudOptions Options() { return {}; }
  // Human player 0 or 1; null when there is none.
  virtual HumanPlayer* Human(int player) = 0;
  // Racers in the world (humans and computer players).
  virtual int NumberRacers() = 0;
  // The player's racer in the AI race; false without an AI race.
  virtual bool Racer(int /*player*/, HudRacer* /*out*/) { return false; }
  // The player's rider and craft this frame; false when it has none.
  virtual bool Rider(int player, HudRider* out) = 0;
  virtual bool Craft(int player, HudCraft* out) = 0;
  // The world's turbo-meter model i (0-11); null when it has none.
  virtual KyrEngine::ZModel* TurboModel(int /*i*/) { return nullptr; }

  // The player's UISound (an eUISounds index).
  virtual void PlayUISound(int player, int index, float volume, float pan, float pitchMod, float pitchBend);
  virtual void SetUISoundVolume(int player, int index, float volume);
  virtual void SetUISoundPitchBend(int player, int index, float bend);
  // Race speech.
  virtual void SpeechTrickLand(int player, int condition);
  virtual void SpeechTrickFall(int player);
  virtual void SpeechRepetitive(int player);
  virtual void SpeechTrickCustom(int player);
  virtual void SpeechMegaBoost(int condition);
};

namespace Hud {

// The game the widgets read from now on (null: none).
void Use(HudGame* game);
HudGame* Game();

// The game clock's frame time, its nominal frame time and the nominal time
// since the race began (0 without a clock).
float GameFrameTime();
float NominalFrameTime();
float NominalElapsedTime();

}  // namespace Hud
