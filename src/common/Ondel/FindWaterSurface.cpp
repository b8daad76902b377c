/*
 * Finds the water patch under a world point and reads the height and normal there. A search walks
 * the tree to its leaves, solves each patch whose box holds the point for (u, v) and gathers the
 * hits as candidates in the query object. FindClosestSurface picks one of them and FoundWSP turns
 * it into the results. A caller that kept the patch of its last query can try that one before the
 * tree. Solver and patch evaluation share VU0, so a net is loaded right before points are read
 * from it.
 */
#include "common/Ondel/FindWaterSurface.h"

#include <algorithm>
#include <cstring>

#include "common/Ondel/Gridlet.h"
#include "common/Ondel/OndelVU0/HwPatch.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/WaterDomain.h"
#include "common/Ondel/WaterFile.h"
#include "platform/vu/Vu.h"

namespace OndelEngine {

using KyrMath::Box2;
using KyrMath::Vector2;
using KyrMath::Vector3;

// ---------------------------------------------------------------------------
// The (u, v) solver

namespace {
// Quadword addresses, 16 apart because a net has sixteen control points of one quadword each.
constexpr unsigned kPatchSlot = 240, kChildA = 224, kChildB = 208;
}

// Loads the net and the point into VU0, then lets Subdivide narrow the parameter range. Each unit
// of the curvature index buys one halving in u and one in v: index 2 gives four halvings and a
// leaf a quarter of the range wide each way, index 0 solves the whole patch at once.
bool GetPatchUV::GetUV(const KyrMath::QuadPatch& patch, const Vector2& p, unsigned curvatureIndex) {
  Host::Vu::Unit& vu = Host::Vu::Vu0();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      Host::Vu::Qword& q = vu.Mem(kPatchSlot + unsigned(4 * i + j));
      q.f[0] = patch.net[i][j].x;
      q.f[1] = patch.net[i][j].y;
      q.f[2] = patch.net[i][j].z;
    }
  xy = KyrMath::Vector4(p.x, p.y, 0.0f, 1.0f);
  vu.vf[9].f[0] = p.x;
  vu.vf[9].f[1] = p.y;
  vu.vf[9].f[2] = 0.0f;
  vu.vf[9].f[3] = 1.0f;
  vu0MemTop = kChildB;
  if (!Subdivide(kPatchSlot, kChildA, kChildB, Box2(0.0f, 0.0f, 1.0f, 1.0f), 2 * int(curvatureIndex), false))
    return false;
  // The upper bound stays below 1 so that a cell index int(u * nx) cannot reach nx: 0.9999 * 8
  // still gives cell 7.
  uv.x = std::clamp(uv.x, 0.0f, 0.9999f);
  uv.y = std::clamp(uv.y, 0.0f, 0.9999f);
  return true;
}

// Depth-first search that stops at the first leaf with a solution. On failure vu0MemTop is back at
// its value on entry, so the caller can give the same slots to the other child. After a success it
// stays lowered; GetUV sets it anew for each solve.
bool GetPatchUV::Subdivide(unsigned src, unsigned childA, unsigned childB, const Box2& box, int depth,
                           bool splitAlongV) {
  Host::Vu::Unit& vu = Host::Vu::Vu0();
  // A leaf also when the slots ran out (the top wrapped below 0).
  if (depth <= 0 || vu0MemTop >= 256u) {
    vu.vi[1] = uint16_t(src);
    Host::Vu::VCallMs(cWaterPipeVU0_SolveInverseBilinearInterpolation);
    if (!vu.vi[3]) return false;
    const float s = vu.vf[17].f[0], t = vu.vf[17].f[1];
    // s and t run over the leaf's box only: s = 0.5 in a box from 0.5 to 1 gives u = 0.75.
    uv = Vector2(box.mn.x + s * (box.mx.x - box.mn.x), box.mn.y + t * (box.mx.y - box.mn.y));
    return true;
  }
  vu.vi[1] = uint16_t(src);
  vu.vi[2] = uint16_t(childA);
  vu.vi[3] = uint16_t(childB);
  Host::Vu::VCallMs(splitAlongV ? cWaterPipeVU0_PatchSubdivide_V : cWaterPipeVU0_PatchSubdivide_U);
  // A nonzero flag drops that child. Both are read before recursing, since deeper calls overwrite
  // these registers.
  const bool keepA = vu.vi[4] == 0, keepB = vu.vi[5] == 0;
  Box2 boxA = box, boxB = box;
  if (splitAlongV) {
    const float mid = (box.mn.y + box.mx.y) * 0.5f;
    boxA.mx.y = mid;
    boxB.mn.y = mid;
  } else {
    const float mid = (box.mn.x + box.mx.x) * 0.5f;
    boxA.mx.x = mid;
    boxB.mn.x = mid;
  }
  if (!keepA && !keepB) return false;
  if (keepA != keepB) {
    // One child: recurse into it, reusing the other one's slot.
    const unsigned kept = keepA ? childA : childB, freed = keepA ? childB : childA;
    vu0MemTop -= 16u;
    if (Subdivide(kept, vu0MemTop, freed, keepA ? boxA : boxB, depth - 1, !splitAlongV)) return true;
    vu0MemTop += 16u;
    return false;
  }
  // Child B must survive while A is searched, so the next level needs two fresh slots: a top of
  // 208 drops to 176, and 176 and 192 are used.
  vu0MemTop -= 32u;
  if (Subdivide(childA, vu0MemTop, vu0MemTop + 16u, boxA, depth - 1, !splitAlongV)) return true;
  if (Subdivide(childB, vu0MemTop, vu0MemTop + 16u, boxB, depth - 1, !splitAlongV)) return true;
  vu0MemTop += 32u;
  return false;
}

// ---------------------------------------------------------------------------
// The query

bool FindWaterSurface::FindSurface(WaterTreeNode* root, const Vector3& point) {
  p = point;
  searchType = cFullPhysics;
  return FindClosestSurface(root);
}

bool FindWaterSurface::FindSurface_GivenWSP(WaterSurfacePatch* patch) {
  if (!InsidePlan(patch->boundingBox, p)) return false;
  GetPatchUV solver;
  if (!solver.GetUV(patch->patch, Vector2(p.x, p.y), patch->curvatureIndex)) return false;
  wsp_list[0] = {patch, solver.uv, 0.0f};
  n_wsp_list = 1;
  FoundWSP(0);
  return true;
}

bool FindWaterSurface::ChainedWSP_FindSurfaceForPhysics(WaterTreeNode* root, WaterSurfacePatch*& cache,
                                                        const Vector3& point) {
  p = point;
  searchType = cFullPhysics;
  // A cached patch that still holds the point wins outright, even where another surface lies above
  // or below it.
  if (cache && FindSurface_GivenWSP(cache)) return true;
  cache = nullptr;
  if (!FindClosestSurface(root)) return false;
  cache = wsp;
  return true;
}

void FindWaterSurface::Traverse(WaterTreeNode* node) {
  if (!InsidePlan(node->boundingBox, p)) return;
  // A node with a left child is taken to have a right one too.
  if (node->left) {
    Traverse(node->left.get());
    Traverse(node->right.get());
    return;
  }
  if (!node->patches) return;
  const Ptr32<WaterSurfacePatch>* list = node->patches.get();
  for (int k = 0; k < node->nPatches && n_wsp_list < kMaxCandidates; ++k) {
    WaterSurfacePatch* patch = list[k].get();
    if (!InsidePlan(patch->boundingBox, p)) continue;
    GetPatchUV solver;
    if (!solver.GetUV(patch->patch, Vector2(p.x, p.y), patch->curvatureIndex)) continue;
    wsp_list[n_wsp_list++] = {patch, solver.uv, 0.0f};
  }
}

int FindWaterSurface::Sort_WSP_Candidates(const void* a, const void* b) {
  const float za = static_cast<const WSP_Candidate*>(a)->patch_z;
  const float zb = static_cast<const WSP_Candidate*>(b)->patch_z;
  return za < zb ? -1 : za > zb ? 1 : 0;
}

bool FindWaterSurface::FindClosestSurface(WaterTreeNode* root) {
  n_wsp_list = 0;
  Traverse(root);
  if (n_wsp_list == 0) return false;
  if (n_wsp_list == 1) {
    FoundWSP(0);
    return true;
  }
  for (int k = 0; k < n_wsp_list; ++k) {
    WSP_Candidate& c = wsp_list[k];
    HwSendPatchNet(c.wsp->patch);
    c.patch_z = HwPatchPoint(c.uv.x, c.uv.y).z;
  }
  // Equal heights keep the order in which the tree listed them.
  std::stable_sort(wsp_list, wsp_list + n_wsp_list, [](const WSP_Candidate& a, const WSP_Candidate& b) {
    return Sort_WSP_Candidates(&a, &b) < 0;
  });
  // Walks up the sorted surfaces and stops at the first one whose boundary to the next lies above
  // the point. Heights 0 and 20 put the boundary at 15, heights 0 and 100 at 90. At a gap of 40
  // both rules give 30, so the boundary does not jump between them.
  for (int i = 1; i < n_wsp_list; ++i) {
    const float lower = wsp_list[i - 1].patch_z, upper = wsp_list[i].patch_z;
    const float gap = upper - lower;
    const float threshold =
        gap > 4.0f * cMaxSubmarineCraftDepth ? upper - cMaxSubmarineCraftDepth : lower + 0.75f * gap;
    if (p.z < threshold) {
      FoundWSP(i - 1);
      return true;
    }
  }
  FoundWSP(n_wsp_list - 1);
  return true;
}

void FindWaterSurface::FoundWSP(int index) {
  uv = wsp_list[index].uv;
  wsp = wsp_list[index].wsp;
  if (searchType == cPatch_UV) return;
  Gridlet* g = wsp->gridlet.get();
  if (g && g->gld && g->gld->hasWaves) {
    g->WaterDataAtUV(uv, z, nominal_z, nominal_gradientNormal);
    return;
  }
  // Needed even after a comparison of candidates, which leaves the last candidate's net in VU0 and
  // not the chosen one's.
  HwSendPatchNet(wsp->patch);
  const Vector3 p0 = HwPatchPoint(uv.x, uv.y);
  const Vector3 p1 = HwPatchPoint(uv.x + 0.001f, uv.y);
  const Vector3 p2 = HwPatchPoint(uv.x, uv.y + 0.001f);
  z = nominal_z = p0.z;
  // The normal is the cross product of two short steps along u and v. Where they span no area it
  // stays the zero vector.
  Vector3 n = (p1 - p0) % (p2 - p0);
  const float len = n.Mag();
  if (len > 0.0f) n = n * (1.0f / len);
  nominal_gradientNormal = n;
}

// ---------------------------------------------------------------------------
// The domain's one-call form

bool WaterDomain::FindSurfaceIntersection(const Vector3& point, float& outZ, Vector2& outUV,
                                          WaterSurfacePatch*& outWsp) {
  // Starts from a fresh query without a cached patch. The outputs are written only on a hit.
  if (!waterFile || !waterFile->waterTree) return false;
  FindWaterSurface q;
  if (!q.FindSurface(waterFile->waterTree.get(), point)) return false;
  outZ = q.z;
  outUV = q.uv;
  outWsp = q.wsp;
  return true;
}

}  // namespace OndelEngine
