// The water-surface query: a world point in; the patch under it, its patch
// parameters (u, v), the water height, the height without simulated waves
// and the surface normal out.
//
// Who calls it: everything that must know where the water is (craft
// buoyancy and drag, cameras, resets, starting lines), usually through an
// object cached per point together with the last patch found.
//
// How it works: the tree of the water file is searched for leaves whose box
// holds the point in plan view (strictly above the minimum, up to the
// maximum inclusive); each patch whose box holds it is solved for (u, v) by
// halving its control net on VU0 (GetPatchUV). Of up to six candidates a
// fixed rule picks the surface the point belongs to (stacked water). Over a
// patch bound to a simulating gridlet height and normal come from the
// gridlet's height field; elsewhere from the smooth patch.
//
// What it owns: nothing. The solver and the patch evaluation use VU0's
// registers and memory: the water library's VU0 program must be resident,
// and every patch evaluation loads its net first (HwSendPatchNet), since the
// engine's box test overwrites it.
//
// How it fails: a point over no patch (outside every box, or no (u, v)
// solution) answers false and leaves the results as they were; a seventh and
// later stacked candidate is ignored.
#pragma once

#include "common/Math/La.h"
#include "common/Math/QuadPatch.h"

namespace OndelEngine {

struct WaterSurfacePatch;
struct WaterTreeNode;
class WaterCraft;

// Depth below a higher surface at which a point still belongs to it.
constexpr float cMaxSubmarineCraftDepth = 10.0f;

// The (u, v) solver's state. It works in VU0 data memory with 16-quadword
// slots: the patch at quadwords 240..255, children below it.
struct GetPatchUV {
  KyrMath::Vector2 uv;    // result
  KyrMath::Vector4 xy;    // (x, y, 0, 1)
  unsigned vu0MemTop = 0; // next free slot, in quadwords

  // Solves (u, v) of the plan point xy on the patch; the result in uv,
  // each clamped to [0, 0.9999].
  bool GetUV(const KyrMath::QuadPatch& patch, const KyrMath::Vector2& xy, unsigned curvatureIndex);
  // One halving step: src, childA, childB are quadword addresses in VU0 data
  // memory, box the parameter range of src.
  bool Subdivide(unsigned src, unsigned childA, unsigned childB, const KyrMath::Box2& box, int depth,
                 bool splitAlongV);
};

class FindWaterSurface {
 public:
  enum SearchType { cPatch_UV = 0, cFullPhysics = 1 };
  static constexpr int kMaxCandidates = 6;

  struct WSP_Candidate {
    WaterSurfacePatch* wsp;
    KyrMath::Vector2 uv;
    float patch_z;  // smooth height at uv, filled only when candidates compete
  };

  // Full search below root for p.
  bool FindSurface(WaterTreeNode* root, const KyrMath::Vector3& p);
  bool FindSurface_UV_NominalZ(WaterTreeNode* root, const KyrMath::Vector3& p) { return FindSurface(root, p); }
  // Tests the one patch for the point already in p.
  bool FindSurface_GivenWSP(WaterSurfacePatch* wsp);
  // Tries the cached patch first, then the tree; a miss clears the cache, a
  // tree hit stores the patch found.
  bool ChainedWSP_FindSurfaceForPhysics(WaterTreeNode* root, WaterSurfacePatch*& cache,
                                        const KyrMath::Vector3& p);
  // A craft's buoyancy-point search: the cached patch, then the craft's
  // influencing patches of this frame (a hit is cached). The tree is searched
  // only when the craft's list overflowed (CraftForces.cpp).
  bool CraftLocalFindSurfaceForPhysics(WaterCraft* craft, WaterSurfacePatch*& cache, const KyrMath::Vector3& p);

  bool FindClosestSurface(WaterTreeNode* root);
  void Traverse(WaterTreeNode* node);
  void FoundWSP(int index);
  // Orders candidates by ascending patch_z (-1, 0, 1).
  static int Sort_WSP_Candidates(const void* a, const void* b);

  SearchType searchType = cFullPhysics;
  KyrMath::Vector3 p;
  float z = 0.0f;
  float nominal_z = 0.0f;
  KyrMath::Vector3 nominal_gradientNormal;
  KyrMath::Vector2 uv;
  WaterSurfacePatch* wsp = nullptr;
  WSP_Candidate wsp_list[kMaxCandidates];
  int n_wsp_list = 0;
};

// Plan-view containment used by the tree and patch boxes: strictly above the
// minimum, up to the maximum inclusive; z is not tested.
inline bool InsidePlan(const KyrMath::Box3& b, const KyrMath::Vector3& p) {
  return b.mn.x < p.x && p.x <= b.mx.x && b.mn.y < p.y && p.y <= b.mx.y;
}

}  // namespace OndelEngine
