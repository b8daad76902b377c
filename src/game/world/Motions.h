// The motions of placed models: a motion is a run of 4x3 matrices, one a
// frame, that moves a placed model of the course; for a floating model it
// also smooths the model's height over the water.
//
// Who calls it: the world holds one MotManager (built empty, reset by the
// world's destructor); its display asks GetMatrix43 for a placed model's
// motion at the world's motion frame. Nothing in the running game loads a
// motion, so the manager stays empty and every lookup gives the identity.
// Owns: the slots; the motions and their frames come from the stack
// allocator given (not owned, never given back: it is cleared as a whole).
// Fails: an unknown motion number gives the identity, silently.
#pragma once

#include <cstdint>

#include "common/Math/Matrix.h"

namespace KyrCore {
class ZStackAllocator;
}

class Mot {
 public:
  // numFrames identity frames (16-byte aligned from alloc); no height yet.
  Mot(int numFrames, KyrCore::ZStackAllocator* alloc);

  // The matrix of frame (frame mod numFrames): frames wrap around. frame
  // is not negative.
  KyrMath::Matrix43 GetMtx43(int frame) const;
  // Stores m as frame `frame` when the motion has that frame.
  void SetMtx43(const KyrMath::Matrix43& m, int frame);
  // Every field 0, no frames.
  void Reset();
  // The model's height over water at waterZ: follows the water with a lag
  // of `mass` percent a call, `bouyancy` below it; snaps to the water on the
  // first call (or after a remembered height of exactly 0) and after a jump
  // of more than 5 units.
  float GetSimpleBouyantZ(float waterZ);

  int64_t numFrames = 0;
  KyrMath::Matrix43* mtx = nullptr;
  float cachedZ = 0.0f;    // last height given; 0 means none yet
  float mass = 0.0f;       // percent of the previous height kept
  float bouyancy = 0.0f;   // subtracted from the smoothed height
  float zVelocity = 0.0f;  // cleared, not otherwise used
};

class MotManager {
 public:
  static constexpr int kMaxMots = 256;

  MotManager() = default;
  explicit MotManager(KyrCore::ZStackAllocator* a) : alloc(a) {}
  virtual ~MotManager() { Reset(); }
  MotManager(const MotManager&) = delete;
  MotManager& operator=(const MotManager&) = delete;

  void SetAlloc(KyrCore::ZStackAllocator* a) { alloc = a; }
  // Forgets every motion (their storage stays with the allocator).
  void Reset();
  // The world's destructor name for Reset.
  void Destroy() { Reset(); }
  // Frame `frame` of motion `motion` when it is loaded, else the identity.
  KyrMath::Matrix43 GetMatrix43(int motion, long frame) const;

  int numMots = 0;
  Mot* Mots[kMaxMots] = {};
  KyrCore::ZStackAllocator* alloc = nullptr;
};
