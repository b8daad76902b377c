#include "common/KyrEngine/ZParticle.h"

#include <cmath>
#include <cstring>
#include <new>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Camera.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/VifDmaConstructor.h"
#include "common/Ondel/OndelVU0/HwAABB_Clip.h"
#include "platform/mem/Memory.h"

using KyrMath::Box3;
using KyrMath::Matrix44;
using KyrMath::Vector2;
using KyrMath::Vector3;
using KyrMath::Vector4;

namespace KyrEngine {
namespace {

constexpr float kTicksPerSecond = 60.0f;
constexpr float kFar = 1e30f;

uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// Pads the data writer with VIF NOPs to a qword boundary.
void PadToQword(VifDmaConstructor* vdc) {
  while (vdc->GetDmaSize() & 15u)
    if (!vdc->AddNOP()) return;
}

// A REF in the list under construction of the qwords written since `start`.
void RefSince(RenderContext* rc, VifDmaConstructor* vdc, uint32_t start) {
  PadToQword(vdc);
  const uint32_t end = vdc->GetDmaSize();
  if (vdc->Overflowed() || end <= start) return;
  KyrDmaTag t;
  t.ID = cTagREF;
  t.QWC = (end - start) / 16;
  t.ADDR = Host::Mem::ToAddr(vdc->dmaBase + start);
  rc->GetConstructionVDC()->AddData(&t, sizeof t);
}

}  // namespace

// ---------------------------------------------------------------------------
void ZParticlePacket::InitCodes() {
  pad0 = pad1 = pad2 = 0;
  unpack = cUnpack;
  mscal = cMscal;
  pad3 = pad4 = pad5 = 0;
}

void ZParticleParams::Init() {
  dmaTag = KyrDmaShortTag{};
  dmaTag.ID = cTagCNT;
  dmaTag.QWC = 3;
  unpackColor = 0x6E02C000u;
  color = RGBA8{255, 255, 255, 255};
  fadeColor = RGBA8{255, 255, 255, 255};
  unpackSize = 0x6C018002u;
  size = Vector2(0.1f, 0.1f);
  blur = 1.0f;
  growth = 0.0f;
  unpack = 0x60018003u;
  maxAge = 299;
  mscal = 0x1400000Au;
  pad0 = pad1 = pad2 = 0;
}

void ZParticleParams::AddPacket(RenderContext* rc) const {
  // The tag and its three qwords, copied as they are.
  rc->GetConstructionVDC()->AddData(this, 16 * (dmaTag.QWC + 1u));
}

// ---------------------------------------------------------------------------
ZParticleGroup::ZParticleGroup() {
  params.Init();
  numParticles = numActiveParticles = 0;
  partialActiveParticle = 0.0f;
  particlesPerTick = 1.0f;
  startTick = prevTick = 0;
  particleDmaTag[0] = particleDmaTag[1] = KyrDmaTag{};
  particles[0] = particles[1] = nullptr;
  numParticlePackets = 0;
  txMan = nullptr;
  textureIndex = -1;
  LODMinDistance = 50.0f;
  LODMaxDistance = 500.0f;
}

ZParticleGroup& ZParticleGroup::operator=(const ZParticleGroup& o) {
  params = o.params;
  numParticles = o.numParticles;
  numActiveParticles = o.numActiveParticles;
  partialActiveParticle = o.partialActiveParticle;
  particlesPerTick = o.particlesPerTick;
  startTick = o.startTick;
  prevTick = o.prevTick;
  particleDmaTag[0] = o.particleDmaTag[0];
  particleDmaTag[1] = o.particleDmaTag[1];
  particles[0] = o.particles[0];
  particles[1] = o.particles[1];
  numParticlePackets = o.numParticlePackets;
  txMan = o.txMan;
  textureIndex = o.textureIndex;
  LODMinDistance = o.LODMinDistance;
  LODMaxDistance = o.LODMaxDistance;
  return *this;
}

// ---------------------------------------------------------------------------
bool ZParticleManager::SetParticles(ZParticleEmitter** emitters, int nEmitters, KyrCore::ZAllocator* alloc) {
  packetManager = ZParticlePacketManager{};
  auto want = [](const ZParticleGroup* g) {
    const double k = double(g->particlesPerTick) * double(g->params.maxAge) / cParticlesPerPacket + 1.0;
    return k > 0.0 && k < 1e6 ? int(k) : (k >= 1e6 ? 1000000 : 0);
  };
  int n = 0;
  for (int e = 0; e < nEmitters; ++e)
    if (emitters && emitters[e])
      for (int i = 0; i < emitters[e]->numGroups; ++i)
        if (ZParticleGroup* g = emitters[e]->group[i]) n += want(g);
  ZParticlePacket* pool[2] = {nullptr, nullptr};
  if (n > 0) {
    if (!alloc) return false;
    for (int f = 0; f < 2; ++f) {
      pool[f] = static_cast<ZParticlePacket*>(alloc->zmallocAligned(unsigned(n) * sizeof(ZParticlePacket), 4));
      if (!pool[f]) {
        KyrCore::zprintf("<< err ZParticleManager: no memory for %d particle packets\n", n);
        n = 0;
        pool[0] = pool[1] = nullptr;
        break;
      }
      for (int k = 0; k < n; ++k) pool[f][k].InitCodes();
    }
  }
  ZParticlePacketManager& pm = packetManager;
  pm.packets[0] = pool[0];
  pm.packets[1] = pool[1];
  pm.numParticlePackets = n;
  for (int e = 0; e < nEmitters; ++e) {
    if (!emitters || !emitters[e]) continue;
    for (int i = 0; i < emitters[e]->numGroups; ++i) {
      ZParticleGroup* g = emitters[e]->group[i];
      if (!g) continue;
      const int k = want(g);
      const int first = pm.indexSharedPackets;
      int count = k < n - first ? k : n - first;
      if (count < 0) count = 0;
      pm.indexSharedPackets += count;
      g->numParticlePackets = count;
      g->numParticles = count * cParticlesPerPacket;
      g->numActiveParticles = 0;
      for (int f = 0; f < 2; ++f) {
        g->particles[f] = count > 0 ? pool[f] + first : nullptr;
        KyrDmaTag t;
        if (count > 0) {
          t.ID = cTagREF;
          // The group's packets after their first qword (whose VIF words ride
          // in the tag) as one VIF stream.
          t.QWC = uint32_t(count) * cParticlePacketQwords - 1;
          t.ADDR = Host::Mem::ToAddr(g->particles[f]) + 16;
          t.DATA[0] = 0;
          t.DATA[1] = ZParticlePacket::cUnpack;
        }
        g->particleDmaTag[f] = t;
      }
    }
  }
  return n > 0 || pool[0] == nullptr;
}

// ---------------------------------------------------------------------------
ZParticleEmitter::ZParticleEmitter()
    : numGroups(0), startPositionDomain(nullptr), boundingBox(Box3::cEmpty), startVelocityDomain(nullptr),
      acceleration(0.0f, 0.0f, 0.0f), flags(0), timeScale(1), viewFocus(0.0f, 0.0f, 0.0f), viewDistance(0.0f),
      previousPosition(0.0f, 0.0f, 0.0f), positionShift(0.0f, 0.0f, 0.0f) {
  for (auto& g : group) g = nullptr;
  for (float& d : drag) d = 1.0f;
}

ZParticleEmitter::ZParticleEmitter(ZParticleDomain* pd, const Box3& box) : ZParticleEmitter() {
  startPositionDomain = pd;
  for (int k = 0; k < 3; ++k) {
    boundingBox.mn[k] = std::fmin(box.mn[k], box.mx[k]);
    boundingBox.mx[k] = std::fmax(box.mn[k], box.mx[k]);
  }
  if (pd) previousPosition = viewFocus = pd->GetPosition();
}

void ZParticleEmitter::SetParticles(ZParticleGroup* pg0, ZParticleGroup* pg1, ZParticleGroup* pg2,
                                    ZParticleGroup* pg3, ZParticleGroup* pg4, ZParticleGroup* pg5) {
  ZParticleGroup* a[cMaxGroups] = {pg0, pg1, pg2, pg3, pg4, pg5};
  SetParticles(a, cMaxGroups);
}

void ZParticleEmitter::SetParticles(ZParticleGroup** pgArray, int nPGroups) {
  ZParticleGroup* kept[cMaxGroups] = {};
  int n = 0;
  for (int i = 0; pgArray && i < nPGroups && i < cMaxGroups; ++i)
    if (pgArray[i]) kept[n++] = pgArray[i];
  for (int i = 0; i < cMaxGroups; ++i) group[i] = kept[i];
  numGroups = n;
}

void ZParticleEmitter::SetVelocity(ZParticleDomain* vd, const Vector3& acc, const Vector2& d) {
  if (vd) startVelocityDomain = vd;
  acceleration = acc / kTicksPerSecond;
  const float f0 = 1.0f - d.x / kTicksPerSecond;
  const float f7 = 1.0f - d.y / kTicksPerSecond;
  const float step = (f7 - f0) / 7.0f;
  for (int i = 0; i < 8; ++i) drag[i] = f0 + step * static_cast<float>(i);
  drag[7] = f7;
}

void ZParticleEmitter::SetFPS(int fps) {
  if (fps <= 0) {
    KyrCore::zprintf("..warning: ZParticleEmitter::SetFPS(%d) refused; %d ticks a frame kept\n", fps, timeScale);
    return;
  }
  const int t = static_cast<int>(1.0f / (static_cast<float>(fps) * (1.0f / kTicksPerSecond)) + 0.5f);
  timeScale = t < 1 ? 1 : t;
}

void ZParticleEmitter::SetLODDistance(float mn, float mx) {
  for (int i = 0; i < numGroups; ++i)
    if (group[i]) {
      group[i]->LODMinDistance = mn;
      group[i]->LODMaxDistance = mx;
    }
}

void ZParticleEmitter::Start(int startTime, int iFrame) {
  const int tick = startTime * timeScale;
  for (int i = 0; i < numGroups; ++i)
    if (group[i]) Start(group[i], iFrame, tick);
}

void ZParticleEmitter::Start(ZParticleGroup* g, int, int tick) {
  g->startTick = g->prevTick = tick;
  if (startPositionDomain) viewFocus = startPositionDomain->GetPosition();
}

float ZParticleEmitter::TestVisibility(const EssentialCamera** eCam, int nCameras) {
  float maxYon = 0.0f;
  bool clipped = true;
  for (int i = 0; eCam && i < nCameras && clipped; ++i) {
    const EssentialCamera* cam = eCam[i];
    if (!cam) continue;
    if (cam->GetYon() > maxYon) maxYon = cam->GetYon();
    const int r = HwAABB_Clip(&cam->cache_viewportClipMTX, &boundingBox);
    const float z = HwAABB_Clip_GetClosestZ();
    if (z < viewDistance) viewDistance = z;
    // Not wholly outside any plane, and not across the far plane.
    if ((r >> 6) == 0 && (r & 32) == 0) clipped = false;
  }
  SetFlag(cClipped, clipped);
  return maxYon;
}

int ZParticleEmitter::Move(int time, int iFrame, const EssentialCamera** eCam, int nCameras) {
  const int tick = time * timeScale;
  const Vector3 p = startPositionDomain ? startPositionDomain->GetPosition() : previousPosition;
  positionShift = p - previousPosition;
  viewDistance = kFar;
  const float maxYon = TestVisibility(eCam, nCameras);
  int live = 0;
  for (int i = 0; i < numGroups; ++i) {
    ZParticleGroup* g = group[i];
    if (!g) continue;
    if (IsClipped()) {
      g->prevTick = tick;  // time passes without simulation
      continue;
    }
    g->LODMaxDistance = maxYon;
    Move(g, iFrame, tick);
    live += g->numActiveParticles;
  }
  previousPosition = p;
  return live;
}

int ZParticleEmitter::ParticleBudget(const ZParticleGroup* g) const {
  const int n = g->numParticles;
  int m = n;
  if (g->LODMinDistance < viewDistance) {
    // With no span between the distances, everything beyond the near one is
    // left out.
    const float span = g->LODMaxDistance - g->LODMinDistance;
    const float reduction = span > 0.0f ? (viewDistance - g->LODMinDistance) / span * static_cast<float>(n)
                                        : static_cast<float>(n);
    if (reduction >= 1.0f) m = reduction >= static_cast<float>(n) ? 0 : n - static_cast<int>(reduction);
  }
  if (m < 0) m = 0;
  if (m > n) m = n;
  return m;
}

bool ZParticleEmitter::Advance(const ZParticleGroup* g, int from, int i, int steps, ZParticle& out) const {
  const ZParticle& in = g->Particle(from, i);
  const int age = static_cast<int>(in.age) + steps;
  if (age >= g->params.maxAge) return false;
  // HwMoveParticle: velocity = velocity x drag + acceleration; position +=
  // velocity; repeated once per tick (at least once).
  Vector3 v = in.velocity;
  Vector3 p = in.position;
  const float d = drag[i & 7];
  const int n = steps > 1 ? steps : 1;
  for (int s = 0; s < n; ++s) {
    v = v * d + acceleration;
    p += v;
  }
  out.position = p;
  out.velocity = v;
  out.age = static_cast<float>(age);
  out.pad = 0;
  return true;
}

void ZParticleEmitter::MarkEnd(ZParticleGroup* g, int parity) {
  if (g->numActiveParticles < g->numParticles) g->Particle(parity, g->numActiveParticles).age = -1.0f;
}

void ZParticleEmitter::Move(ZParticleGroup* g, int iFrame, int tick) {
  const int dt = tick - g->prevTick;
  if (dt <= 0) {
    g->prevTick = tick;
    return;
  }
  const int steps = dt < 2 * timeScale ? dt : 2 * timeScale;
  const int m = ParticleBudget(g);
  const int parity = iFrame & 1, from = 1 - parity;

  int kept = 0;
  for (int i = 0; i < g->numActiveParticles && kept < m; ++i) {
    ZParticle& out = g->Particle(parity, kept);
    if (!Advance(g, from, i, steps, out)) continue;
    const Vector3& q = out.position;
    bool inside = true;
    for (int k = 0; k < 3; ++k) inside = inside && q[k] > boundingBox.mn[k] && q[k] < boundingBox.mx[k];
    if (inside) ++kept;
  }

  int born = 0;
  if (kept < m) {
    const float e = g->partialActiveParticle + g->particlesPerTick * static_cast<float>(steps);
    const float whole = std::floor(e);
    g->partialActiveParticle = e - whole;
    const int room = m - kept;
    born = whole >= static_cast<float>(room) ? room : (whole > 0.0f ? static_cast<int>(whole) : 0);
    for (int k = 0; k < born; ++k) {
      ZParticle& q = g->Particle(parity, kept + k);
      Vector3 pos = previousPosition, vel(0.0f, 0.0f, 0.0f);
      if (startPositionDomain) startPositionDomain->GetRandomPoint(pos);
      if (startVelocityDomain) startVelocityDomain->GetRandomPoint(vel);
      vel /= kTicksPerSecond;
      const float u = ZParticleDomain::R01();
      // Where it would be had it been born during the last move, along the
      // emitter's path.
      pos += (vel * static_cast<float>(steps) - positionShift) * u;
      q.position = pos;
      q.velocity = vel;
      q.age = static_cast<float>(static_cast<int>(u * static_cast<float>(steps - 1)));
      q.pad = 0;
    }
  }
  g->prevTick = tick;
  g->numActiveParticles = kept + born;
  MarkEnd(g, parity);
}

int ZParticleEmitter::AddPackets(RenderContext* rc, VifDmaConstructor* vdc, int iFrame) {
  if (IsClipped()) return 0;
  const int parity = iFrame & 1;
  int drawn = 0;
  int prevTexture = -1;
  for (int i = 0; i < numGroups; ++i) {
    ZParticleGroup* g = group[i];
    if (!g || g->numActiveParticles <= 0 || !g->particles[parity]) continue;
    const int count = g->numActiveParticles;
    if (count % cParticlesPerPacket) g->Particle(parity, count).age = -1.0f;
    if (g->textureIndex >= 0 && g->textureIndex != prevTexture && g->txMan) {
      if (TextureContext* tc = rc->AddTextureContext(vdc))
        g->txMan->WriteFullTextureContext(&tc->tex01, &tc->tex11, &tc->miptbp1, &tc->miptbp2, g->textureIndex, 0.0f);
    }
    prevTexture = g->textureIndex;
    g->params.AddPacket(rc);
    KyrDmaTag t = g->particleDmaTag[parity];
    t.QWC = uint32_t((count - 1) / cParticlesPerPacket + 1) * cParticlePacketQwords - 1;
    rc->GetConstructionVDC()->AddData(&t, sizeof t);
    drawn += count;
  }
  return drawn;
}

// ---- uploads for the particle program ----
void ZParticleEmitter::AddGifTagUpload(RenderContext* rc, VifDmaConstructor* vdc) {
  PadToQword(vdc);
  const uint32_t start = vdc->GetDmaSize();
  vdc->AddUnpack(cVifUNPACK_V4_32, 0, 1, true, false);
  // NLOOP 0, EOP, PRE, PRIM 0x54 (textured, blended strip), PACKED, NREG 9:
  // ST RGBAQ XYZ2 ST XYZ2 ST XYZ2 ST XYZ2.
  const uint32_t tag[4] = {0x00008000u, 0x902A4000u, 0x24242412u, 0x00000004u};
  vdc->AddData(tag, sizeof tag);
  vdc->AddMSCAL(cMpgUpload_GiftagParameters);
  RefSince(rc, vdc, start);
}

void ZParticleEmitter::AddUVUpload(RenderContext* rc, VifDmaConstructor* vdc) {
  PadToQword(vdc);
  const uint32_t start = vdc->GetDmaSize();
  vdc->AddSTROW(0, 0, FloatBits(1.0f), 0);
  vdc->AddSTMASK_AllCycles(cNOP, cNOP, cUseSTROW, cUseSTROW);
  KyrVifCodeUNPACK* u = vdc->AddUnpack(cVifUNPACK_V2_32, 0, 4, true, false);
  if (u) {
    // The write mask applies to this unpack.
    KyrVifCodeUNPACK c;
    std::memcpy(&c, u, 4);
    c.CMD = c.CMD | 0x10u;
    std::memcpy(u, &c, 4);
  }
  const float uv[8] = {0, 0, 0, 1, 1, 0, 1, 1};
  vdc->AddData(uv, sizeof uv);
  vdc->AddMSCAL(cMpgUpload_UVParameters);
  RefSince(rc, vdc, start);
}

void ZParticleEmitter::AddScreenParameterUpload(RenderContext* rc, VifDmaConstructor* vdc, const Matrix44& screenMTX,
                                                const Matrix44& clipMTX, const Vector4& viewpoint) {
  AddGifTagUpload(rc, vdc);
  AddUVUpload(rc, vdc);
  PadToQword(vdc);
  const uint32_t start = vdc->GetDmaSize();
  vdc->AddUnpack(cVifUNPACK_V4_32, 0, 9, true, false);
  vdc->AddData(&screenMTX, sizeof screenMTX);
  vdc->AddData(&clipMTX, sizeof clipMTX);
  const float vp[4] = {viewpoint.x, viewpoint.y, viewpoint.z, viewpoint.w};
  vdc->AddData(vp, sizeof vp);
  vdc->AddMSCAL(cMpgUpload_ScreenParameters);
  RefSince(rc, vdc, start);
}

// ---------------------------------------------------------------------------
ZCraftPEmitter::ZCraftPEmitter(ZParticleDomain* pd, const Box3& box)
    : ZParticleEmitter(pd, box), nTicksLastMove(0), lastStartCount(0) {
  for (float& r : startRatio) r = 0.0f;
}

ZCraftPEmitter::ZCraftPEmitter(KyrCore::ZAllocator* allocator, ZParticleEmitter& t)
    : ZParticleEmitter(t), nTicksLastMove(0), lastStartCount(0) {
  for (float& r : startRatio) r = 0.0f;
  for (int i = 0; i < cMaxGroups; ++i) {
    if (!t.group[i]) continue;
    void* mem = allocator ? allocator->zmallocAligned(sizeof(ZParticleGroup), 4) : nullptr;
    if (!mem) {
      KyrCore::zprintf("<< err ZCraftPEmitter: no memory for particle group %d\n", i);
      group[i] = nullptr;
      continue;
    }
    auto* g = new (mem) ZParticleGroup();
    *g = *t.group[i];
    group[i] = g;
  }
  // Keep the used slots at the front.
  SetParticles(group, cMaxGroups);
}

void ZCraftPEmitter::Start(int startTime, int) {
  const int tick = startTime * timeScale;
  int total = 0;
  for (int i = 0; i < numGroups; ++i)
    if (group[i]) total += group[i]->numParticles;
  for (int i = 0; i < numGroups; ++i) {
    ZParticleGroup* g = group[i];
    if (!g) continue;
    g->startTick = g->prevTick = tick;
    startRatio[i] = total > 0 ? static_cast<float>(g->numParticles) / static_cast<float>(total) : 0.0f;
  }
  if (startPositionDomain) viewFocus = startPositionDomain->GetPosition();
}

int ZCraftPEmitter::Move(int time, int iFrame, const EssentialCamera** eCam, int nCameras) {
  const int tick = time * timeScale;
  nTicksLastMove = numGroups > 0 && group[0] ? tick - group[0]->prevTick : 0;
  if (nTicksLastMove > 2 * timeScale) nTicksLastMove = 2 * timeScale;
  const Vector3 p = startPositionDomain ? startPositionDomain->GetPosition() : previousPosition;
  positionShift = p - previousPosition;
  const float keepDistance = viewDistance;
  viewDistance = kFar;
  TestVisibility(eCam, nCameras);
  viewDistance = keepDistance;  // no LOD for craft effects
  int live = 0;
  for (int i = 0; i < numGroups; ++i)
    if (ZParticleGroup* g = group[i]) {
      Move(g, iFrame, tick);
      live += g->numActiveParticles;
    }
  previousPosition = p;
  return live;
}

void ZCraftPEmitter::Move(ZParticleGroup* g, int iFrame, int tick) {
  const int dt = tick - g->prevTick;
  if (dt < 0) g->numActiveParticles = 0;
  if (dt <= 0) {
    g->prevTick = tick;
    return;
  }
  const int steps = dt < 2 * timeScale ? dt : 2 * timeScale;
  const int parity = iFrame & 1, from = 1 - parity;
  int first = g->numActiveParticles + lastStartCount + static_cast<int>(g->partialActiveParticle) - g->numParticles;
  if (first < 0) first = 0;
  int kept = 0;
  for (int i = first; i < g->numActiveParticles; ++i)
    if (Advance(g, from, i, steps, g->Particle(parity, kept))) ++kept;
  g->prevTick = tick;
  g->numActiveParticles = kept;
  MarkEnd(g, parity);
  lastStartCount = 0;
}

void ZCraftPEmitter::StartParticles(float startCount, int iFrame) {
  for (int i = 0; i < numGroups; ++i)
    if (group[i]) StartParticles(group[i], startCount * startRatio[i], iFrame);
}

void ZCraftPEmitter::StartParticles(ZParticleGroup* g, float startCount, int iFrame) {
  if (nTicksLastMove <= 0) return;
  lastStartCount = static_cast<int>(startCount);
  g->partialActiveParticle += startCount;
  if (g->partialActiveParticle > static_cast<float>(g->numParticles))
    g->partialActiveParticle = static_cast<float>(g->numParticles);
  const int room = g->numParticles - g->numActiveParticles;
  if (room <= 0) return;
  int born = static_cast<int>(g->partialActiveParticle);
  g->partialActiveParticle -= static_cast<float>(born);
  if (born <= 0) return;
  if (born > room) born = room;
  const int parity = iFrame & 1;
  for (int k = 0; k < born; ++k) {
    ZParticle& q = g->Particle(parity, g->numActiveParticles + k);
    Vector3 pos = previousPosition, vel(0.0f, 0.0f, 0.0f);
    if (startPositionDomain) startPositionDomain->GetRandomPoint(pos);
    if (startVelocityDomain) startVelocityDomain->GetRandomPoint(vel, startPositionDomain);
    vel /= kTicksPerSecond;
    const float w =
        static_cast<float>(nTicksLastMove + 1) * (startPositionDomain ? startPositionDomain->GetInterpolation() : 0.0f);
    pos += vel * w;
    q.position = pos;
    q.velocity = vel;
    q.age = static_cast<float>(static_cast<int>(w));
    q.pad = 0;
  }
  g->numActiveParticles += born;
  MarkEnd(g, parity);
}

}  // namespace KyrEngine
