/*
 * Turns emitter records into configured particle emitters. InitEmitters builds one emitter for
 * each usable record while the output list has room; the constructor creates its groups, DomainOf
 * turns the record's geometry into start domains, and Configure fills in each group's look and
 * rate. Memory comes from the caller's allocator throughout: a group or domain that cannot be had
 * is logged and left out, while a missing emitter ends the run.
 */
#include "game/world/ParticleEmitter.h"

#include <new>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/ZParticleDomain.h"
#include "game/world/HyGobs.h"

ParticleEmitter::ParticleEmitter(KyrCore::ZAllocator* allocator, KyrEngine::TextureManager* txMan,
                                 KyrMath::Box3 box, int numParticles0, int numParticles1, int numParticles2,
                                 int numParticles3)
    : KyrEngine::ZParticleEmitter(), bounds(box), sprayVel(KyrMath::Box3::cEmpty) {
  // The unit box stands only until Start, which replaces it with the box kept in bounds.
  boundingBox = KyrMath::Box3(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f);
  const int counts[4] = {numParticles0, numParticles1, numParticles2, numParticles3};
  KyrEngine::ZParticleGroup* groups[cMaxGroups] = {};
  for (int i = 0; i < 4; ++i) {
    // The counts only decide whether a group exists; their values are not stored here. A skipped
    // or failed group leaves a null in its place in the array.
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
  // The box is restored before the engine's start runs, so that start already works with the
  // emitter's own bounds.
  boundingBox = bounds;
  KyrEngine::ZParticleEmitter::Start(startTime, iFrame);
}

namespace {

using HyGobs::ParticleEmitterParams;
using KyrMath::Vector3;

Vector3 V3(const float v[3]) { return Vector3(v[0], v[1], v[2]); }

// A domain of type T built in 16-byte aligned memory from the allocator;
// null (reported) when there is none.
template <class T, class... A>
T* NewDomain(KyrCore::ZAllocator* allocator, A&&... args) {
  T* domain = KyrCore::NewAligned<T>(allocator, static_cast<A&&>(args)...);
  if (!domain) KyrCore::zprintf("<< err: ParticleEmitter: no memory for a particle domain\n");
  return domain;
}

// The domain a geometry record describes; null for none or an unknown kind.
KyrEngine::ZParticleDomain* DomainOf(const ParticleEmitterParams::EmitterGeometry* geo,
                                     KyrCore::ZAllocator* allocator) {
  if (!geo) return nullptr;
  // The type field alone decides the cast, so it must match the record's real layout. An unknown
  // kind gives null without a log line, whereas a failed allocation is reported by NewDomain.
  switch (geo->type) {
    case ParticleEmitterParams::cLineEmitter: {
      const auto* l = static_cast<const ParticleEmitterParams::LineEmitter*>(geo);
      return NewDomain<KyrEngine::ZPDLine>(allocator, V3(l->start), V3(l->end));
    }
    case ParticleEmitterParams::cSphereEmitter: {
      const auto* s = static_cast<const ParticleEmitterParams::SphereEmitter*>(geo);
      return NewDomain<KyrEngine::ZPDSphereShell>(allocator, V3(s->origin), 0.0f, s->rad, true);
    }
    case ParticleEmitterParams::cBoxEmitter: {
      const auto* b = static_cast<const ParticleEmitterParams::BoxEmitter*>(geo);
      return NewDomain<KyrEngine::ZPDBox>(allocator, V3(b->origin), V3(b->axes[0]), V3(b->axes[1]), V3(b->axes[2]));
    }
    default:
      return nullptr;
  }
}

// One group's look and rate from its sub-emitter record.
void Configure(KyrEngine::ZParticleGroup* g, const ParticleEmitterParams::Emitter& r, KyrEngine::TextureManager* txMan,
               bool useParticleRate) {
  // Keeps the low 8 bits, so a value outside 0 to 255 wraps instead of being clamped.
  const auto byte = [](int32_t v) { return static_cast<uint8_t>(v); };
  // n: the ticks the fade takes to bring alpha to 0 (a positive fade) or to
  // 255 (a negative one), at most the particle's lifetime.
  const float a = float(r.fade >= 0.0f ? r.alpha : r.alpha - 255);
  // Without a fade n stays the full lifetime, which also avoids dividing by zero. With alpha 200,
  // fade 4 and maxAge 100, ticks is 50 and n becomes 50; with maxAge 30 the fade is cut short and
  // n stays 30.
  int n = r.maxAge;
  if (r.fade != 0.0f) {
    const float ticks = a / r.fade;
    if (ticks < float(r.maxAge)) n = static_cast<int>(ticks);
  }
  g->params.color = KyrEngine::RGBA8{byte(r.col[0]), byte(r.col[1]), byte(r.col[2]), byte(r.alpha)};
  // The alpha reached after n ticks: 200 - 4 * 50 = 0 for a full fade, or 200 - 4 * 30 = 80 for
  // one cut off by a lifetime of 30. A negative fade raises alpha: 55 with fade -4 reaches 255
  // after 50 ticks.
  g->params.fadeColor = KyrEngine::RGBA8{byte(r.col[0]), byte(r.col[1]), byte(r.col[2]),
                                         byte(r.alpha - static_cast<int32_t>(r.fade * float(n)))};
  g->params.size = KyrMath::Vector2(r.width, r.height);
  g->params.blur = r.blur;
  g->params.growth = r.growth / 1000.0f;
  g->params.maxAge = r.maxAge;
  g->textureIndex = r.textureIndex;
  g->txMan = txMan;
  if (useParticleRate || r.numParticles == 1) {
    // The record holds tenths, so 25 means 2.5 particles a tick.
    g->particlesPerTick = r.particlesPerTick / 10.0f;
  } else {
    // A fade shorter than a tick (n 0) counts as one tick.
    g->particlesPerTick = float(r.numParticles / (n < 1 ? 1 : n));
  }
}

}  // namespace

// Walks the records in order and returns how many emitters were stored, which are the first
// entries of particleEmitters; later entries are not touched. Null records and records without
// sub-emitters are passed over and do not count as refused.
int ParticleEmitter::InitEmitters(HyGobs::ParticleEmitterParams** params, int numberEmitterParams,
                                  KyrCore::ZAllocator* allocator, KyrEngine::TextureManager* txMan,
                                  ParticleEmitter** particleEmitters, int maxParticleEmitters, bool useParticleRate) {
  if (!params || !allocator || !particleEmitters) return 0;
  int built = 0, refused = 0;
  for (int i = 0; i < numberEmitterParams; ++i) {
    const ParticleEmitterParams* p = params[i];
    if (!p || p->numberEmitters <= 0) continue;
    if (built >= maxParticleEmitters) {
      // The loop goes on after the list is full only to count the remaining usable records for the
      // warning at the end.
      ++refused;
      continue;
    }
    void* mem = allocator->zmallocAligned(sizeof(ParticleEmitter), 4);
    if (!mem) {
      KyrCore::zprintf("<< err: ParticleEmitter: no memory for the emitter of record %d\n", i);
      // Emitters built so far stay in the list and are counted in the result.
      break;
    }
    auto* e = new (mem) ParticleEmitter(allocator, txMan, KyrMath::Box3(V3(p->bBoxLoRight), V3(p->bBoxUpLeft)),
                                        p->particleCounts[0], p->particleCounts[1], p->particleCounts[2],
                                        p->particleCounts[3]);
    // Stored before the domains and groups are set up, so a later shortage leaves an emitter with
    // fewer settings but does not remove it from the list.
    particleEmitters[built++] = e;

    const ParticleEmitterParams::EmitterGeometry* pos = p->positionDomainEmitter.get();
    if (KyrEngine::ZParticleDomain* d = DomainOf(pos, allocator)) {
      e->startPositionDomain = d;
      // pos cannot be null here, because DomainOf gives no domain for a null record. For a line
      // the ends are also kept in left and right.
      if (pos->type == ParticleEmitterParams::cLineEmitter) {
        const auto* l = static_cast<const ParticleEmitterParams::LineEmitter*>(pos);
        e->left = V3(l->start);
        e->right = V3(l->end);
        e->position = Vector3(0.0f, 0.0f, 0.0f);
      }
    }
    // Gravity and drag go in together with the velocity domain, so a record without one, or one
    // whose domain could not be allocated, leaves them at the emitter's defaults.
    if (KyrEngine::ZParticleDomain* d = DomainOf(p->velocityDomainEmitter.get(), allocator))
      e->SetVelocity(d, V3(p->gravity), KyrMath::Vector2(p->dragRange[0], p->dragRange[1]));

    int groups = p->numberEmitters;
    // Groups exist only for positive particle counts, so a record may name more sub-emitters than
    // there are groups. With 3 sub-emitters and 2 groups, the third is dropped rather than indexed
    // past the end.
    if (groups > e->numGroups) {
      KyrCore::zprintf("!! warning: particle emitter record %d has %d sub-emitters but %d groups: %d skipped\n", i,
                       groups, e->numGroups, groups - e->numGroups);
      groups = e->numGroups;
    }
    for (int g = 0; g < groups; ++g) {
      const ParticleEmitterParams::Emitter* r = p->emitters[g].get();
      if (!r) {
        KyrCore::zprintf("!! warning: particle emitter record %d: sub-emitter %d is missing; its group keeps the defaults\n",
                         i, g);
        continue;
      }
      Configure(e->group[g], *r, txMan, useParticleRate);
    }
  }
  if (refused > 0)
    KyrCore::zprintf("!! warning: %d particle emitter records skipped: room for %d emitters\n", refused,
                     maxParticleEmitters);
  return built;
}
