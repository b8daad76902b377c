// The sound of one animated level object (a kicker ramp, a door, a gate):
// three procedures (play when its animation starts, process every frame it
// animates, stop when a run that does not loop ends), each taking the sound
// and the object's position, and the bank emitter they play through.
//
// Callers: every animated object of the world (game/world's AnimatedObjects)
// holds one, calls Init once after loading with its group and own names and
// the procedures through Play, Process and Stop. Owns its emitter node,
// taken from the game audio's engine; it goes back when the engine frees
// every bank emitter (Sound::ExitGamePlay).
//
// Failures: names that map to no sound are reported to the diagnostic log
// and leave the object silent; without the game's audio object, or outside
// game play, the procedures do nothing.
#pragma once

#include "common/Math/La.h"

struct SndBankEmNode;

class AnimatedObjectSound {
 public:
  using Proc = void (*)(AnimatedObjectSound& sound, const KyrMath::Vector3& position);

  AnimatedObjectSound() = default;

  // Picks the procedures for these names (the first row of the name table
  // whose prefix begins the group name, else the object name) and takes an
  // emitter labelled with the row's prefix; without a match writes
  // "AnimatedObjectSound: ... don't map to any sounds" and stays silent.
  void Init(const char* groupName, const char* objName);
  void Play(const KyrMath::Vector3& pos) {
    if (playProc) playProc(*this, pos);
  }
  void Process(const KyrMath::Vector3& pos) {
    if (processProc) processProc(*this, pos);
  }
  void Stop(const KyrMath::Vector3& pos) {
    if (stopProc) stopProc(*this, pos);
  }

  Proc playProc = nullptr;
  Proc processProc = nullptr;
  Proc stopProc = nullptr;
  SndBankEmNode* sound = nullptr;  // its emitter; null when none
};

// The procedures of the name table.
void AOS_PlayKicker(AnimatedObjectSound& aos, const KyrMath::Vector3& pos);
void AOS_StopKicker(AnimatedObjectSound& aos, const KyrMath::Vector3& pos);
void AOS_PlayDoor(AnimatedObjectSound& aos, const KyrMath::Vector3& pos);
void AOS_StopDoor(AnimatedObjectSound& aos, const KyrMath::Vector3& pos);
