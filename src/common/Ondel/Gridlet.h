// Gridlets: regular grids of surface samples bound to one patch of the water
// file, at two levels of detail (LOD 0 fine and simulated, LOD 1 coarse and
// static).
//
// Who calls it: the water domain owns the pools (one GridletLodDescriptor per
// LOD) and binds and releases gridlets in its rebuild; the wave kernel steps
// LOD 0 gridlets, the surface queries read their heights, the renderer draws
// them.
//
// What it owns: a gridlet owns its grids (allocated once at set-up from the
// domain's allocator, 64-byte aligned, quadword-padded rows, zero-filled);
// binding only relinks.
//
// Grid sample (row j, column i) belongs to u = i/nx, v = j/ny. Rows 0..ny-1
// and columns 0..nx-1 are the gridlet's own; columns nx and nx+1 (the carry
// columns) and rows ny and ny+1 (the extra rows) sample the patch polynomial
// beyond its u = 1 and v = 1 edges. Where the neighbour on that side has the
// same LOD its samples are used instead (xyzAtCarry, GetWaterDataAt).
//
// How it fails: nothing here reports failure; a missing neighbour or one of
// another LOD makes that side a fixed edge read from the own carry samples.
#pragma once

#include <cstdint>

#include "common/Math/La.h"
#include "common/Math/QuadPatch.h"

namespace KyrCore {
class ZAllocator;
}
namespace KyrEngine {
class VifDmaConstructor;
}

namespace OndelEngine {

class Gridlet;
class WaterDomain;
struct WaterSurfacePatch;
struct UVIA;

// Rows of packet templates a LOD may need (cRowDmaIndex has this many entries).
constexpr int kGridletRowTemplates = 66;

struct GridletLodDescriptor {
  int lod = 0;
  int32_t nx = 0, ny = 0;
  float fnx = 0.0f, fny = 0.0f;
  int nMaxGridletsSimmed = 0;   // patches given this LOD per rebuild
  int nGridletsAllocated = 0;   // pool size
  bool hasWaves = false;        // LOD 0 only
  Gridlet** allocatedGridlets = nullptr;
  Gridlet* nextFreeGridlet = nullptr;
  // Row packet templates cached per frame in scratchpad (the renderer's).
  uint8_t* spad_XYZ_RowDMA[kGridletRowTemplates] = {};
  int spad_XYZ_RowDMA_QW[kGridletRowTemplates] = {};
  uint8_t* spad_XYZF_RowDMA[kGridletRowTemplates] = {};
  int spad_XYZF_RowDMA_QW[kGridletRowTemplates] = {};

  void Initialize(KyrCore::ZAllocator*) {}
  // Pops the free list (null when empty; the popped gridlet's link cleared).
  Gridlet* GetNextFreeGridlet();
  void ReleaseGridlet(Gridlet* g);

  // Row templates of both vertex formats into scratchpad (renderer).
  void CacheSpadDma(unsigned char*& spad);
};

class Gridlet {
 public:
  // frameFlags
  enum : uint32_t { cFF_CullingPipe = 1, cFF_NeedsUnbind = 2, cFF_NeedsRelease = 4 };
  // Neighbours by direction (index of `edge`).
  enum Edge : int {
    cEdgeRight = 0,
    cEdgeRightUp = 1,
    cEdgeUp = 2,
    cEdgeLeftUp = 3,
    cEdgeLeft = 4,
    cEdgeLeftDown = 5,
    cEdgeDown = 6,
    cEdgeRightDown = 7,
  };
  // topoCode: two bits per direction at the shift of that direction.
  enum : uint32_t { cTC_None = 0, cTC_Equal = 1, cTC_Lower = 2, cTC_Higher = 3 };
  enum : uint32_t {
    cTCS_Right = 0,
    cTCS_RightUp = 2,
    cTCS_Up = 4,
    cTCS_LeftUp = 6,
    cTCS_Left = 8,
    cTCS_LeftDown = 10,
    cTCS_Down = 12,
    cTCS_RightDown = 14,
  };
  enum : uint32_t { cTCM_CarryMask = 63 };  // Right, RightUp, Up

  Gridlet();

  // Takes lod and size from the descriptor, sizes and allocates the grids.
  void InitializeGridlet(GridletLodDescriptor* gld, KyrCore::ZAllocator* alloc);
  // A 64-byte-aligned, zero-filled block of bytes rounded up to 64.
  static void* AllocateGrid(int bytes, KyrCore::ZAllocator* alloc);
  // Zeroes the simulated fields (LOD with waves only).
  void ResetGridlet();
  void ZeroSimGrids();

  // Codes the neighbours' LOD relations and derives the diagonal edges.
  void ClassifyTopology();
  // The code of one direction (cTC_*).
  uint32_t Topo(uint32_t shift) const { return (topoCode >> shift) & 3u; }

  // A grid point reaching one row/column pair beyond the gridlet: from the
  // same-LOD neighbour when there is one, else from the own carry samples.
  KyrMath::Vector3 xyzAtCarry(int buffer, int row, int column) const;

  // The grid rectangles (inclusive) on this gridlet and its same-LOD
  // neighbours covered by a disc of `radius` around the point at uv; room
  // for 9 entries.
  void GetSimulationRegions_4(const KyrMath::Vector2& uv, float radius, KyrMath::IBox2* regions,
                              Gridlet** gridlets, int& n);

  // Height, height without waves and unit normal at uv from the height field.
  void WaterDataAtUV(const KyrMath::Vector2& uv, float& z, float& nominal_z, KyrMath::Vector3& normal);
  // One sample (x, y, height without simulated displacement, full height) of
  // height buffer `buffer`, reaching one row and column beyond the gridlet.
  void GetWaterDataAt(int buffer, int row, int column, KyrMath::Vector4& out) const;
  // The drawn height of the field at the plan point xy when xy lies over the
  // bound patch: true with the height written; false, writing nothing, when
  // the gridlet is free or xy is not over its patch.
  bool HwElevationAt(const KyrMath::Vector2& xy, float& z) const;

  // One step of the wave kernel (LOD with waves only).
  void Simulate(float dt);
  // Adds foam in a sphere around centre, across same-LOD neighbours.
  void WriteGaussianFoamSplat(const KyrMath::Vector2& uv, const KyrMath::Vector3& centre, float radius,
                              float amount);

  // Drawing (the renderer's).
  void Render();
  void RenderLayer(const KyrMath::IBox2* area, unsigned clipFlag);
  void RenderSubdividedLayer(const KyrMath::IBox2& area);
  // The layer's colour interpolation over an area (value at its first
  // vertex, per column, per row, per-row change of the per-column step) as
  // an UNPACK of four qwords to VU1 address 16; corners [v][u] as in the
  // file, uvPhase added to (u, v).
  void AddUVIA(KyrEngine::VifDmaConstructor* water, const UVIA* corners, const KyrMath::Vector2& uvPhase,
               const KyrMath::IBox2* area) const;
  // The rows of an area (whole gridlet when null), each followed from the
  // second on by its kick; foam adds the foam value as w.
  void AddGridletData(bool foam, const KyrMath::IBox2* area);

  // Sample addresses.
  float* ZRow(float* grid, int row) const { return grid + row * zRowSize; }
  const float* ZRow(const float* grid, int row) const { return grid + row * zRowSize; }
  KyrMath::Vector2* XyRow(int row) const {
    return reinterpret_cast<KyrMath::Vector2*>(reinterpret_cast<uint8_t*>(xyGrid) + row * xyRowSizeBytes);
  }
  // The carry heights of a row: [0] column nx, [1] column nx + 1.
  float* CarryRow(int row) const { return zNominal_CarryRT + row * 4; }

  WaterDomain* wd = nullptr;
  WaterSurfacePatch* wsp = nullptr;
  Gridlet* nextFreeGridlet = nullptr;
  uint32_t frameFlags = 0;
  int32_t ellapsedFramesSinceBind = -1;
  int32_t lod = 0;
  GridletLodDescriptor* gld = nullptr;
  int32_t nx = 0, ny = 0;
  float uStep = 0.0f, vStep = 0.0f;
  float propagationalDensity = 0.0f;  // fnx * 0.125
  KyrMath::QuadPatch patch;
  KyrMath::Box3 clipBox;
  KyrMath::Vector3 boxCenter;
  float zDistance = 0.0f;
  Gridlet* edge[8] = {};
  uint32_t topoCode = 0;
  uint32_t cacheFlags = 0;
  int32_t zRowSizeBytes = 0;   // ceil(nx/4) * 16
  int32_t zRowSize = 0;        // ceil(nx/4) * 4 floats
  int32_t zFieldSizeBytes = 0; // zRowSizeBytes * ny
  float* zSim[2] = {};         // simulated displacement, two time levels (LOD 0)
  float* zGrid[2] = {};        // drawn heights (LOD 0); both zNominal at LOD 1
  float* zNominal = nullptr;   // rest heights, ny + 2 rows
  float* zNominal_CarryRT = nullptr;  // carry-column rest heights, ny + 2 rows of 16 bytes
  int32_t zRowSizeBytes_CarryRT = 16;
  int32_t xyRowSizeBytes = 0;  // ceil((nx + 2)/2) * 16
  int32_t xyRowSize = 0;       // Vector2 entries per row
  KyrMath::Vector2* xyGrid = nullptr;          // plan positions, ny + 2 rows
  KyrMath::Vector2* xyGrid_CarryRT = nullptr;  // xyGrid + nx
  float* foam = nullptr;       // LOD 0
  int cache_render_layer = 0;  // renderer state
};

}  // namespace OndelEngine
