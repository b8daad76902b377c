// The game's particle emitter over the engine's: a level emitter or a craft
// spray template, built from an emitter parameter record of the archives
// (HyGobs::ParticleEmitterParams). It adds a fixed bounding box, which
// Start puts back before starting.
//
// Who calls it: the world initializer builds the emitters (InitEmitters);
// the world starts the level emitters and copies the craft templates for
// every craft.
//
// What it owns: its particle groups and its start-position and
// start-velocity domains, taken 16-byte aligned from the allocator given to
// the constructor or to InitEmitters (never freed singly). The parameter
// records stay the archive's.
//
// How it fails: a group, emitter or domain the allocator cannot give is
// left out with an error line. Records that break their limits are cut
// with a "!! warning: " line: records beyond the output list are skipped,
// sub-emitters beyond the groups created are skipped, and a count-based
// rate whose fade lasts less than a tick divides by one.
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

  // One emitter for each record whose numberEmitters is above 0, stored in
  // record order; answers how many. At most maxParticleEmitters are built
  // (the level list holds 250, a craft item one). useParticleRate takes
  // each group's rate from its record (tenths of a particle a tick);
  // otherwise a group emits numParticles over the ticks its fade lasts
  // (the record's rate still when numParticles is 1).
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
