// The game's particle emitter over the engine's: a level emitter or a craft
// spray template, built from an emitter parameter record of the archives
// (HyGobs::ParticleEmitterParams). It adds a fixed bounding box, which
// Start puts back before starting.
//
// Who calls it: the world initializer builds the emitters (InitEmitters);
// the world starts the level emitters and copies the craft templates for
// every craft.
//
// What it owns: its particle groups, taken 16-byte aligned from the
// allocator given to the constructor (never freed singly). A group that the
// allocator cannot give is left out.
#pragma once

#include <cstdint>

#include "common/KyrEngine/ZParticle.h"
#include "common/Math/La.h"

namespace KyrCore {
class ZAllocator;
}
namespace KyrEngine {
class TextureManager;
}
namespace HyGobs {
struct ParticleEmitterParams;
}

class ParticleEmitter : public KyrEngine::ZParticleEmitter {
 public:
  // The engine emitter's default state with the unit box, then box as
  // bounds, and one particle group with the engine's defaults for each
  // positive count, in order.
  ParticleEmitter(KyrCore::ZAllocator* allocator, KyrEngine::TextureManager* txMan, KyrMath::Box3 box,
                  int numParticles0, int numParticles1, int numParticles2, int numParticles3);

  // The bounding box back to bounds, then the engine's start.
  void Start(int startTime, int iFrame) override;
  using KyrEngine::ZParticleEmitter::Start;

  // One emitter for each record whose numberEmitters is not 0, stored in
  // record order; answers how many (built with the level particle
  // handler).
  static int InitEmitters(HyGobs::ParticleEmitterParams** params, int numberEmitterParams,
                          KyrCore::ZAllocator* allocator, KyrEngine::TextureManager* txMan,
                          ParticleEmitter** particleEmitters, int maxParticleEmitters, bool useParticleRate);

  // Fields added, in order.
  bool draw = true;
  float ticksPerSec = 60.0f;
  KyrMath::Vector3 position{0.0f, 0.0f, 0.0f};
  KyrMath::Vector3 left{0.0f, 0.0f, 0.0f};   // the start line's ends, when the
  KyrMath::Vector3 right{0.0f, 0.0f, 0.0f};  // start-position domain is a line
  KyrMath::Box3 bounds;
  KyrMath::Box3 sprayVel;
};
