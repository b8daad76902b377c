// The water domain: the simulated water of one loaded course.
//
// Who calls it: the world sets it up once from the relocated water file
// (SetupWaterDomain), adds the craft and the course's collision data, calls
// Simulate once per game frame (the water, then every craft) and Display
// once per human view; the application shell and the front end add dynamic
// simulation regions; anything may ask the surface height under a point
// (FindSurfaceIntersection).
//
// What it owns: the gridlet pools of both levels of detail and the list of
// bound gridlets (all allocated once at set-up from the caller's allocator,
// in console main memory), the rebuild's candidate list (sized from the
// number of patches at set-up), the per-frame simulation regions, the ripple
// and swell phases, the foam animation frames and the static emitters. It
// refers to the water file, the render context, the game clock, the texture
// store and the collision data, which outlive it.
//
// How it fails: nothing reports failure: pools that run out leave patches
// without (or with their old) gridlet for a rebuild, a third dynamic region
// in a frame is ignored, a point over no water answers false. A ninth craft
// is refused (AddCraft answers null).
#pragma once

#include <cstdint>

#include "common/Math/La.h"
#include "common/Ondel/FindWaterSurface.h"
#include "common/Ondel/Gridlet.h"
#include "common/Ondel/WaterFile.h"

namespace KyrCore {
class ZAllocator;
}
namespace KyrEngine {
class EssentialCamera;
class RenderContext;
class TextureManager;
class VifDmaConstructor;
class ZModel;
struct SwzHeader;
}  // namespace KyrEngine
namespace KyrGame {
class ZGameTimeManager;
}
class CollisionRegion;
class CollisionRegionNode;
class AACollisionGridSet;

namespace OndelEngine {

class BaseEmitter;
struct ContactPointArray;
struct CraftWakeSource;
class WaterCraft;

// Tuning values of the water library.
constexpr float cSimulationOuterCullRadiusHi = 700.0f;
constexpr float cSimulationOuterCullRadiusLow = 400.0f;
constexpr float cCraftWakeEmitterRadius = 2.75f;
constexpr float cMaxProcWaveHeight = 5.0f;
constexpr float cMaxWaveDisplacement = 5.0f;
constexpr float cProcWaveMaxWavelength = 10.0f;
constexpr float cNominalMaxCurrentForce = 12000.0f;

// SetupWaterDomain flags.
enum SetupWaterDomainFlags : unsigned { cUseLowResWater = 1 };

// Pool tables, indexed by (low resolution ? 2 : 0) + lod.
constexpr int nGridletsPerLOD[4] = {18, 150, 16, 90};
constexpr int cGridletSize[4] = {56, 4, 48, 4};

// A layer's cached material (built at set-up by the renderer).
struct WaterSurfaceLayerRuntimeData {
  uint32_t dmaMaterialPacketCache;  // physical address of the material packet
  uint32_t waterpipe_address;       // VU1 entry of the layer type
  uint64_t tex1;                    // GS TEX1 of the layer's texture
  uint32_t pad[4];
};
static_assert(sizeof(WaterSurfaceLayerRuntimeData) == 32);

struct WaterSimulationRegion {
  KyrMath::Sphere3 simSphere;
};

// A rebuild candidate.
struct WaterSurfacePatchSortRef {
  WaterSurfacePatch* wsp;
  float closestRiderDistance2;
};

struct RippleConstants {
  float snakeAmplitude, snakeSpeed, snakeFrequency, snakeScale, snakeWidth, waveDampening, foamAmount;
};
struct RippleState {
  float snakeLowPhase;
};
struct ProcWaveState {
  float phase;
};
// Swell speeds by pw_speed >> 5, in phase units per second.
extern const float cProcWaveSpeed[8];

class WaterDomain {
 public:
  static constexpr int kMaxSimulationRegions = 2;
  static constexpr int kMaxEmitters = 64;
  static constexpr int kMaxWaterCraft = 8;

  // ---- set-up, reset, per frame ----
  void SetupWaterDomain(WaterFile* waterFile, KyrCore::ZAllocator* alloc, KyrEngine::RenderContext* rc,
                        KyrEngine::TextureManager* txMan, KyrGame::ZGameTimeManager* gameTimeMan,
                        KyrEngine::VifDmaConstructor* vdc0, KyrEngine::VifDmaConstructor* vdc1,
                        KyrEngine::SwzHeader** foamFrames, int nFoamFrames, unsigned flags);
  // The gridlet part of set-up: simulation radius and prefetch, both LOD
  // descriptors and pools, the bound/visible/ordered lists and the rebuild's
  // candidate list (room for every patch of the water file). Needs
  // waterFile set.
  void SetupGridletPools(KyrCore::ZAllocator* alloc, unsigned flags);
  void ResetWater();
  void Simulate();
  void Display(const KyrEngine::EssentialCamera* camera);

  // ---- simulation regions and the rebuild ----
  void AddDynamicWaterSimulationRegion(const KyrMath::Vector3& centre, float radius);
  void AddWaterSimulationRegion(const KyrMath::Vector3& position, const KyrMath::Vector3& velocity);
  void SetupGridletLODs();
  void SetupLOD(WaterSurfacePatch* wsp, GridletLodDescriptor* gld);
  void BindGridlet(Gridlet* g, WaterSurfacePatch* wsp);
  void UnbindGridlet(Gridlet* g);
  void ReleaseGridlet(Gridlet* g);
  void BuildSimCandidatesTraverse(WaterTreeNode* node);
  void TestSimCandidate(WaterSurfacePatch* wsp);
  // Index of an active sphere overlapping the box, or -1.
  int FindAnyWaterSimSphereIntersecting(const KyrMath::Box3& box) const;
  static int SortPatchesByClosestRider(const void* a, const void* b);
  static int SortGridletsByDistance(const void* a, const void* b);
  // Visibility and far-to-near order of the bound gridlets for eCam.
  void AnalyzeGridlets();
  // The current simulation parity (selects the gridlets' buffers).
  int SimParity() const { return int(iSimulationFrame & 1u); }

  // ---- queries ----
  // Full search with a fresh query object; writes z, uv, wsp only on success.
  bool FindSurfaceIntersection(const KyrMath::Vector3& p, float& z, KyrMath::Vector2& uv,
                               WaterSurfacePatch*& wsp);

  // ---- emitters ----
  void StartEmitters();
  void ProcessEmitters(float dt);
  // The ripple and swell phases (kept in [0, 1)) and the foam surge (in
  // [0, 2 pi]) after dt seconds of game time.
  void AdvancePhases(float dt);
  // Texture scrolling of every layer (uvPhase kept in [0, 1)).
  void ScrollLayers(float dtN, float dtG);
  // Something moving over the water (a craft, a demo's point) whose wake and
  // foam the emitter step makes each frame from the source's current
  // values; the caller owns the source. False when 8 are held already.
  bool AddWakeSource(CraftWakeSource* source);
  // The wake and the two foam splats of one source.
  void ProcessCraftWake(const CraftWakeSource& craft);
  CraftWakeSource* wakeSources[kMaxWaterCraft] = {};
  int nWakeSources = 0;

  // ---- rendering ----
  void AddCommonGridletDMA(KyrEngine::VifDmaConstructor* list, KyrEngine::VifDmaConstructor* water);
  void CacheMaterialData(WaterSurfaceLayer* layer, KyrCore::ZAllocator* alloc);
  void SetLightDirection(const KyrMath::Vector3& d) { lightDirection = KyrMath::Vector4(d.x, d.y, d.z, 0.0f); }

  // ---- craft ----
  // Creates a craft with its hull collision region (an ellipsoid made from
  // the model's box), initialises it and appends it; its wake joins the
  // emitter step. Null, with a diagnostic, when 8 craft are held already.
  WaterCraft* AddCraft(KyrEngine::ZModel* model, ContactPointArray* contacts, KyrCore::ZAllocator* alloc,
                       bool isCpu);
  // The course's collision data; the grid sets also go to every craft
  // already added.
  void SetCollisionGrids(const AACollisionGridSet** sets, int n);
  void SetStaticCollisionRegions(CollisionRegionNode* root) { collisionRegionTree = root; }
  void SetDynamicCollisionRegions(CollisionRegion** list, int n) {
    dynamicCollisionRegions = list;
    nDynamicCollisionRegions = n;
  }
  int GetNumWaterCraft() const { return nWaterCraft; }
  WaterCraft* GetWaterCraft(int i) const { return waterCraft[i]; }

  static const RippleConstants ripple_constants[cRWT_NumTypes];

  WaterFile* waterFile = nullptr;
  GridletLodDescriptor gridletLodDescriptor[2];
  Gridlet** allocatedGridletsAllLods = nullptr;
  int nGridletsAllocatedAllLods = 0;
  int nMaxGridletsSimmedAllLods = 0;
  Gridlet** gridlets = nullptr;
  int nGridlets = 0;
  Gridlet** visibleGridlets = nullptr;
  Gridlet** orderedGridlets = nullptr;
  int nVisibleGridlets = 0;
  KyrEngine::RenderContext* rc = nullptr;
  KyrGame::ZGameTimeManager* gameTimeMan = nullptr;
  KyrEngine::TextureManager* txMan = nullptr;
  KyrMath::Vector4 lightDirection;
  BaseEmitter* emitters[kMaxEmitters] = {};
  int nEmitters = 0;
  WaterCraft* waterCraft[kMaxWaterCraft] = {};
  int nWaterCraft = 0;
  CollisionRegionNode* collisionRegionTree = nullptr;
  CollisionRegion** dynamicCollisionRegions = nullptr;
  int nDynamicCollisionRegions = 0;
  const AACollisionGridSet** collisionGrids = nullptr;
  int nCollisionGrids = 0;
  unsigned iSimulationFrame = 0;
  unsigned iCheckRenderFrame = ~0u;
  KyrEngine::VifDmaConstructor* db_frame_vdc[2] = {};
  WaterSimulationRegion waterSimulationRegions[kMaxSimulationRegions];
  int nWaterSimulationRegions = 0;
  WaterSimulationRegion dynamicWaterSimulationRegions[kMaxSimulationRegions];
  int nDynamicWaterSimulationRegions = 0;
  float simulationOuterCullRadius = cSimulationOuterCullRadiusHi;
  float simulationPrefetchTimeSecs = 1.0f;
  RippleState ripple_state[cRWT_NumTypes] = {};
  ProcWaveState proc_wave_state[8] = {};
  float foamSurgePhase = 0.0f;
  KyrEngine::SwzHeader** foamAnimSwzFrames = nullptr;
  int numFoamAnimSwzFrames = 0;
  int iFoamFrame = 0;
  // Rebuild candidates: records and the pointers sorted over them.
  WaterSurfacePatchSortRef* simWspRef = nullptr;
  WaterSurfacePatchSortRef** simWspRefRef = nullptr;
  int nSimWsp = 0;
  int nSimWspCapacity = 0;
  const KyrEngine::EssentialCamera* eCam = nullptr;
};

}  // namespace OndelEngine
