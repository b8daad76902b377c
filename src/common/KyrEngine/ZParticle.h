// Particles: simulated on the main processor, drawn by the particle VU1
// program, which turns each particle into a textured, alpha-blended quad.
//
// An emitter owns up to six groups; each group has its own look (colours,
// size, blur, growth, lifetime, texture) and emission rate, and keeps its
// particles directly in ready-to-send VIF packets of 43 particles, one set
// per frame parity: a move reads the previous frame's parity and writes its
// own. The particle manager sizes one pool of packets for all groups of a
// set of emitters and hands each group its share.
//
// Time: particles advance in ticks of 1/60 second; an emitter's timeScale is
// the number of ticks per displayed frame, and the times passed to Start and
// Move are frame counts. Accelerations and velocities are per tick.
#pragma once

#include <cstdint>

#include "common/KyrEngine/Hw/KyrHwRecords.h"
#include "common/KyrEngine/Hw/RGBA8.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/ZParticleDomain.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"

namespace KyrCore {
class ZAllocator;
}

namespace KyrEngine {

class RenderContext;
class VifDmaConstructor;
class EssentialCamera;
class TextureManager;

// Two VU1 qwords: position and age (ticks; -1 ends a partly filled packet),
// velocity (per tick) and a pad word.
struct ZParticle {
  KyrMath::Vector3 position;
  float age;
  KyrMath::Vector3 velocity;
  int32_t pad;
};
static_assert(sizeof(ZParticle) == 32);

constexpr int cParticlesPerPacket = 43;
constexpr uint32_t cParticlePacketQwords = 88;

// A self-contained VIF stream: UNPACK of the 43 particles to TOPS, MSCAL 12.
struct alignas(16) ZParticlePacket {
  static constexpr uint32_t cUnpack = 0x6C568000u;  // UNPACK V4_32, 86 qwords, TOPS + 0
  static constexpr uint32_t cMscal = 0x1400000Cu;   // MSCAL 12
  uint32_t pad0, pad1, pad2;
  uint32_t unpack;
  ZParticle particles[cParticlesPerPacket];
  uint32_t mscal;
  uint32_t pad3, pad4, pad5;

  void InitCodes();
};
static_assert(sizeof(ZParticlePacket) == 1408);

// A group's parameters, sent as a DMA CNT packet of 3 qwords.
struct alignas(16) ZParticleParams {
  KyrDmaShortTag dmaTag;
  uint32_t unpackColor;  // UNPACK V4_8 unsigned, 2 elements, TOPS + 0
  RGBA8 color;           // at birth
  RGBA8 fadeColor;       // at death
  uint32_t unpackSize;   // UNPACK V4_32, 1 element, TOPS + 2
  KyrMath::Vector2 size;
  float blur;
  float growth;
  uint32_t unpack;       // UNPACK S_32, 1 element, TOPS + 3
  int32_t maxAge;        // ticks
  uint32_t mscal;        // MSCAL 10
  uint32_t pad0, pad1, pad2;

  void Init();
  // Copies the packet into the display list under construction.
  void AddPacket(RenderContext* rc) const;
};
static_assert(sizeof(ZParticleParams) == 64);

class alignas(16) ZParticleGroup {
 public:
  ZParticleGroup();
  ZParticleGroup& operator=(const ZParticleGroup& o);
  ZParticleGroup(const ZParticleGroup& o) { *this = o; }

  ZParticle& Particle(int parity, int i) const {
    return particles[parity][i / cParticlesPerPacket].particles[i % cParticlesPerPacket];
  }

  ZParticleParams params;
  int32_t numParticles;        // capacity: packets x 43
  int32_t numActiveParticles;
  float partialActiveParticle;  // the fraction carried between emissions
  float particlesPerTick;
  int32_t startTick, prevTick;
  KyrDmaTag particleDmaTag[2];  // per parity: a REF of the group's packets
  ZParticlePacket* particles[2];
  int32_t numParticlePackets;
  TextureManager* txMan;
  int32_t textureIndex;         // -1: untextured
  float LODMinDistance, LODMaxDistance;
};

struct ZParticlePacketManager {
  ZParticlePacket* packets[2] = {nullptr, nullptr};
  int32_t numParticlePackets = 0;
  int32_t numNonSharedPackets = 0;
  int32_t indexSharedPackets = 0;
  int32_t shareCycleCount = 0;
};

class ZParticleEmitter;

class ZParticleManager {
 public:
  ZParticleManager() = default;
  // Builds the packet pool for every group of the emitters and hands each
  // group its packets. False (the groups left without packets) when the
  // allocator cannot give the pool.
  bool SetParticles(ZParticleEmitter** particleEmitters, int numberParticleEmitters, KyrCore::ZAllocator* alloc);

  ZParticlePacketManager packetManager;
};

class ZParticleEmitter {
 public:
  enum Flags : uint32_t { cClipped = 1 };
  static constexpr int cMaxGroups = 6;

  ZParticleEmitter();
  ZParticleEmitter(ZParticleDomain* startPositionDomain, const KyrMath::Box3& boundingBox);
  ZParticleEmitter(const ZParticleEmitter& o) = default;
  virtual ~ZParticleEmitter() = default;

  virtual void Start(int startTime, int iFrame);
  // Visibility and simulation; returns the number of live particles.
  virtual int Move(int time, int iFrame, const EssentialCamera** eCam, int nCameras);
  // Adds the groups of parity iFrame to the list under construction; returns
  // the number of particles drawn.
  virtual int AddPackets(RenderContext* rc, VifDmaConstructor* vdc, int iFrame);
  virtual void Start(ZParticleGroup* group, int iFrame, int startTick);
  virtual void Move(ZParticleGroup* group, int iFrame, int tick);

  void SetParticles(ZParticleGroup* pg0, ZParticleGroup* pg1 = nullptr, ZParticleGroup* pg2 = nullptr,
                    ZParticleGroup* pg3 = nullptr, ZParticleGroup* pg4 = nullptr, ZParticleGroup* pg5 = nullptr);
  void SetParticles(ZParticleGroup** pgArray, int nPGroups);
  void SetVelocity(ZParticleDomain* startVelocityDomain, const KyrMath::Vector3& acceleration,
                   const KyrMath::Vector2& drag);
  // Ticks per frame for a frame rate; a rate that is not positive is refused
  // (timeScale kept).
  void SetFPS(int fps);
  void SetLODDistance(float LODMin, float LODMax);
  void SetFlag(Flags f, bool b) { flags = b ? (flags | f) : (flags & ~uint32_t(f)); }
  bool IsClipped() const { return (flags & cClipped) != 0; }

  // Uploads for the particle program (once per view, before the emitters).
  static void AddGifTagUpload(RenderContext* rc, VifDmaConstructor* vdc);
  static void AddUVUpload(RenderContext* rc, VifDmaConstructor* vdc);
  static void AddScreenParameterUpload(RenderContext* rc, VifDmaConstructor* vdc, const KyrMath::Matrix44& screenMTX,
                                       const KyrMath::Matrix44& clipMTX, const KyrMath::Vector4& viewpoint);

  // The particle budget of a group at viewDistance (linear LOD).
  int ParticleBudget(const ZParticleGroup* group) const;

  ZParticleGroup* group[cMaxGroups];
  int32_t numGroups;
  ZParticleDomain* startPositionDomain;
  KyrMath::Box3 boundingBox;
  ZParticleDomain* startVelocityDomain;
  KyrMath::Vector3 acceleration;
  float drag[8];
  uint32_t flags;
  int32_t timeScale;
  KyrMath::Vector3 viewFocus;
  float viewDistance;
  KyrMath::Vector3 previousPosition;
  KyrMath::Vector3 positionShift;

 protected:
  // The camera test of Move: sets cClipped, viewDistance and returns the
  // largest far distance of the cameras tested.
  float TestVisibility(const EssentialCamera** eCam, int nCameras);
  // Ages and advances particle i of the other parity; false when it died.
  bool Advance(const ZParticleGroup* g, int from, int i, int steps, ZParticle& out) const;
  static void MarkEnd(ZParticleGroup* g, int parity);
};

// The craft emitter: spray, jet and turbo effects, emitted on request.
class ZCraftPEmitter : public ZParticleEmitter {
 public:
  ZCraftPEmitter(ZParticleDomain* startPositionDomain, const KyrMath::Box3& boundingBox);
  // A copy of the template with groups of its own from the allocator.
  ZCraftPEmitter(KyrCore::ZAllocator* allocator, ZParticleEmitter& emitter);

  void Start(int startTime, int iFrame) override;
  int Move(int time, int iFrame, const EssentialCamera** eCam, int nCameras) override;
  using ZParticleEmitter::Start;
  void Move(ZParticleGroup* group, int iFrame, int tick) override;

  void StartParticles(float startCount, int iFrame);
  void StartParticles(ZParticleGroup* group, float startCount, int iFrame);

  float startRatio[cMaxGroups];
  int32_t nTicksLastMove;
  int32_t lastStartCount;
};

}  // namespace KyrEngine
