/*
 * Stores matrix frames in memory from a stack allocator and hands them out by motion and frame
 * number. MotManager checks the motion number and passes the frame on to Mot, which wraps it; both
 * answer a default matrix when there is nothing to read.
 */
#include "game/world/Motions.h"

#include <cmath>
#include <new>

#include "common/KyrCore/Allocators.h"

Mot::Mot(int n, KyrCore::ZStackAllocator* alloc) {
  numFrames = n > 0 ? n : 0;
  if (numFrames > 0 && alloc) {
    void* p = alloc->zmallocAligned(static_cast<unsigned>(sizeof(KyrMath::Matrix43) * numFrames), 4);
    mtx = static_cast<KyrMath::Matrix43*>(p);
    for (int64_t i = 0; i < numFrames; ++i) new (&mtx[i]) KyrMath::Matrix43();
  } else {
    numFrames = 0;
  }
}

KyrMath::Matrix43 Mot::GetMtx43(int frame) const {
  if (!mtx || numFrames <= 0) return KyrMath::Matrix43();
  // The remainder keeps the sign of frame, so with 10 frames, -1 stays -1 until the next line
  // makes it 9.
  int64_t f = static_cast<int64_t>(frame) % numFrames;
  if (f < 0) f += numFrames;
  return mtx[f];
}

void Mot::SetMtx43(const KyrMath::Matrix43& m, int frame) {
  if (mtx && frame >= 0 && frame < numFrames) mtx[frame] = m;
}

void Mot::Reset() {
  numFrames = 0;
  mtx = nullptr;
  cachedZ = 0.0f;
  mass = 0.0f;
  bouyancy = 0.0f;
  zVelocity = 0.0f;
}

float Mot::GetSimpleBouyantZ(float waterZ) {
  if (cachedZ == 0.0f || std::fabs(static_cast<double>(cachedZ) - waterZ) > 5.0) {
    cachedZ = waterZ;
    return waterZ;
  }
  // With a remembered height of 10, water at 12, mass 75 and bouyancy 0.25 this gives 7.5 + 3 -
  // 0.25 = 10.25. The result feeds the next call, so over still water the height settles at
  // bouyancy * 100 / (100 - mass) below it, here 1.
  double z = static_cast<double>(cachedZ) * mass / 100.0 + static_cast<double>(waterZ) * (100.0 - mass) / 100.0 -
             bouyancy;
  cachedZ = static_cast<float>(z);
  return cachedZ;
}

void MotManager::Reset() {
  // Motions are emptied before their slots are dropped, and numMots is cleared last because it
  // bounds this loop.
  for (int i = 0; i < numMots; ++i) {
    if (Mots[i]) Mots[i]->Reset();
    Mots[i] = nullptr;
  }
  numMots = 0;
}

KyrMath::Matrix43 MotManager::GetMatrix43(int motion, long frame) const {
  if (motion < 0 || motion >= numMots || !Mots[motion]) return KyrMath::Matrix43();
  return Mots[motion]->GetMtx43(static_cast<int>(frame));
}
