#include "game/world/ParticleEmitter.h"

#include <new>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"

ParticleEmitter::ParticleEmitter(KyrCore::ZAllocator* allocator, KyrEngine::TextureManager* txMan,
                                 KyrMath::Box3 box, int numParticles0, int numParticles1, int numParticles2,
                                 int numParticles3)
    : KyrEngine::ZParticleEmitter(), bounds(box), sprayVel(KyrMath::Box3::cEmpty) {
  boundingBox = KyrMath::Box3(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
  const int counts[4] = {numParticles0, numParticles1, numParticles2, numParticles3};
  KyrEngine::ZParticleGroup* groups[cMaxGroups] = {};
  for (int i = 0; i < 4; ++i) {
    if (counts[i] <= 0) continue;
    void* mem = allocator ? allocator->zmallocAligned(sizeof(KyrEngine::ZParticleGroup), 4) : nullptr;
    if (!mem) {
      KyrCore::zprintf("<< err: ParticleEmitter: no memory for particle group %d\n", i);
      continue;
    }
    auto* g = new (mem) KyrEngine::ZParticleGroup();
    g->txMan = txMan;
    groups[i] = g;
  }
  SetParticles(groups, cMaxGroups);
}

void ParticleEmitter::Start(int startTime, int iFrame) {
  boundingBox = bounds;
  KyrEngine::ZParticleEmitter::Start(startTime, iFrame);
}
