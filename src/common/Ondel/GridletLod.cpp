// The domain's side of the gridlets: the pools, the simulation regions, the
// rebuild that binds the nearest patches, and the render analysis.
#include <algorithm>
#include <cmath>
#include <new>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrEngine/Camera.h"
#include "common/Ondel/Gridlet.h"
#include "common/Ondel/OndelVU0/HwAABB_Clip.h"
#include "common/Ondel/OndelVU0/HwPatch.h"
#include "common/Ondel/WaterDomain.h"

namespace OndelEngine {

using KyrMath::Box3;
using KyrMath::Sphere3;
using KyrMath::Vector2;
using KyrMath::Vector3;

// ---------------------------------------------------------------------------
// Pools

void WaterDomain::SetupGridletPools(KyrCore::ZAllocator* alloc, unsigned flags) {
  const bool lowRes = (flags & cUseLowResWater) != 0;
  simulationOuterCullRadius = lowRes ? cSimulationOuterCullRadiusLow : cSimulationOuterCullRadiusHi;
  // With no look-ahead in low resolution, AddWaterSimulationRegion centres its sphere on the
  // position itself, whatever the velocity.
  simulationPrefetchTimeSecs = lowRes ? 0.0f : 1.0f;
  nGridletsAllocatedAllLods = nMaxGridletsSimmedAllLods = 0;
  for (int lod = 0; lod < 2; ++lod) {
    GridletLodDescriptor& d = gridletLodDescriptor[lod];
    // The size and count tables hold the high resolution pair first, then the low one: low
    // resolution with lod 1 reads entry 3.
    const int idx = (lowRes ? 2 : 0) + lod;
    const int n = nGridletsPerLOD[idx];
    d.lod = lod;
    d.nx = d.ny = cGridletSize[idx];
    d.fnx = d.fny = float(cGridletSize[idx]);
    d.nMaxGridletsSimmed = n;
    d.hasWaves = lod == 0;
    // The spares exist because a rebuild takes new gridlets before it returns the unclaimed ones.
    // For n = 16 the pool holds 16 + 4 = 20; the max gives at least one spare for small n.
    d.nGridletsAllocated = n + std::max(1, int(std::sqrt(float(n))));
    d.nextFreeGridlet = nullptr;
    d.Initialize(alloc);
    nGridletsAllocatedAllLods += d.nGridletsAllocated;
    nMaxGridletsSimmedAllLods += n;
  }
  allocatedGridletsAllLods =
      static_cast<Gridlet**>(alloc->zmallocAligned(unsigned(nGridletsAllocatedAllLods) * sizeof(Gridlet*), 4));
  int all = 0;
  for (GridletLodDescriptor& d : gridletLodDescriptor) {
    d.allocatedGridlets = static_cast<Gridlet**>(alloc->zmallocAligned(unsigned(d.nGridletsAllocated) * sizeof(Gridlet*), 4));
    Gridlet* last = nullptr;
    for (int k = 0; k < d.nGridletsAllocated; ++k) {
      Gridlet* g = new (alloc->zmallocAligned(sizeof(Gridlet), 6)) Gridlet();
      g->wd = this;
      g->InitializeGridlet(&d, alloc);
      d.allocatedGridlets[k] = g;
      allocatedGridletsAllLods[all++] = g;
      // The free list in allocation order, the first at its head.
      if (last) last->nextFreeGridlet = g;
      else d.nextFreeGridlet = g;
      last = g;
    }
  }
  // The visible and ordered lists are subsets of the bound list, and a rebuild binds no more than
  // the simmed maximum per LOD, so the spares need no room here.
  const unsigned lists = unsigned(nMaxGridletsSimmedAllLods) * sizeof(Gridlet*);
  gridlets = static_cast<Gridlet**>(alloc->zmallocAligned(lists, 4));
  visibleGridlets = static_cast<Gridlet**>(alloc->zmallocAligned(lists, 4));
  orderedGridlets = static_cast<Gridlet**>(alloc->zmallocAligned(lists, 4));
  nGridlets = nVisibleGridlets = 0;
  // Room for every patch of the water: a rebuild can never overrun it.
  nSimWspCapacity = std::max(1, waterFile && waterFile->waterTree ? waterFile->waterTree->CountPatches() : 0);
  simWspRef = static_cast<WaterSurfacePatchSortRef*>(
      alloc->zmallocAligned(unsigned(nSimWspCapacity) * sizeof(WaterSurfacePatchSortRef), 4));
  simWspRefRef = static_cast<WaterSurfacePatchSortRef**>(
      alloc->zmallocAligned(unsigned(nSimWspCapacity) * sizeof(WaterSurfacePatchSortRef*), 4));
  nSimWsp = 0;
  nWaterSimulationRegions = nDynamicWaterSimulationRegions = 0;
}

// ---------------------------------------------------------------------------
// Simulation regions

void WaterDomain::AddDynamicWaterSimulationRegion(const Vector3& centre, float radius) {
  // A region beyond the limit is dropped silently.
  if (nDynamicWaterSimulationRegions >= kMaxSimulationRegions) return;
  dynamicWaterSimulationRegions[nDynamicWaterSimulationRegions++].simSphere = Sphere3(centre, radius);
}

// The sphere is placed where the position will be after simulationPrefetchTimeSecs, so patches
// ahead are bound early: at 1 second, a velocity of 20 along x moves the centre 20 units along x.
void WaterDomain::AddWaterSimulationRegion(const Vector3& position, const Vector3& velocity) {
  if (nWaterSimulationRegions >= kMaxSimulationRegions) return;
  waterSimulationRegions[nWaterSimulationRegions++].simSphere =
      Sphere3(position + velocity * simulationPrefetchTimeSecs, simulationOuterCullRadius);
}

namespace {

// Compares the sphere's enclosing cube with the box axis by axis, so it can accept a near miss at
// a corner: a unit sphere at the origin passes against a box starting at (0.9, 0.9, 0.9), about
// 1.56 away. Touching counts as overlap.
bool SphereOverlapsBox(const Sphere3& s, const Box3& b) {
  for (int a = 0; a < 3; ++a)
    if (s.c[a] + s.r < b.mn[a] || b.mx[a] < s.c[a] - s.r) return false;
  return true;
}

}  // namespace

// A single dynamic region replaces the ordinary ones altogether; the two sets are not mixed.
// Returns the lowest matching index, or -1 when nothing overlaps or there are no regions.
// TestSimCandidate must choose its set in the same way.
int WaterDomain::FindAnyWaterSimSphereIntersecting(const Box3& box) const {
  const bool dynamic = nDynamicWaterSimulationRegions > 0;
  const WaterSimulationRegion* regions = dynamic ? dynamicWaterSimulationRegions : waterSimulationRegions;
  const int n = dynamic ? nDynamicWaterSimulationRegions : nWaterSimulationRegions;
  for (int k = 0; k < n; ++k)
    if (SphereOverlapsBox(regions[k].simSphere, box)) return k;
  return -1;
}

// ---------------------------------------------------------------------------
// The rebuild

void WaterDomain::BuildSimCandidatesTraverse(WaterTreeNode* node) {
  // Left children are visited by recursion and right children by this loop, which fixes the tree
  // order that equal distances keep after the sort.
  for (; node; node = node->right.get()) {
    // A miss discards the whole subtree, which relies on a node's box enclosing the boxes of
    // everything below it.
    if (FindAnyWaterSimSphereIntersecting(node->boundingBox) < 0) return;
    if (!node->left) {
      for (int k = 0; node->patches && k < node->nPatches; ++k) TestSimCandidate(node->patches.get()[k].get());
      return;
    }
    BuildSimCandidatesTraverse(node->left.get());
  }
}

// Records the patch with the smallest squared distance from its box centre to the centre of a
// sphere that overlaps it. Spheres that miss the box do not count, even if their centre is nearer
// than that of an overlapping one.
void WaterDomain::TestSimCandidate(WaterSurfacePatch* wsp) {
  const bool dynamic = nDynamicWaterSimulationRegions > 0;
  const WaterSimulationRegion* regions = dynamic ? dynamicWaterSimulationRegions : waterSimulationRegions;
  const int n = dynamic ? nDynamicWaterSimulationRegions : nWaterSimulationRegions;
  const Vector3 centre = wsp->boundingBox.Center();
  float best = 1e20f;
  bool any = false;
  for (int k = 0; k < n; ++k) {
    const Sphere3& s = regions[k].simSphere;
    if (!SphereOverlapsBox(s, wsp->boundingBox)) continue;
    any = true;
    best = std::min(best, (s.c - centre).Mag2());
  }
  if (!any || nSimWsp >= nSimWspCapacity) return;
  WaterSurfacePatchSortRef& r = simWspRef[nSimWsp];
  r.wsp = wsp;
  r.closestRiderDistance2 = best;
  // Sorting moves only these pointers; the entries they point at stay in place in simWspRef until
  // the next rebuild refills it.
  simWspRefRef[nSimWsp++] = &r;
}

int WaterDomain::SortPatchesByClosestRider(const void* a, const void* b) {
  const float da = (*static_cast<WaterSurfacePatchSortRef* const*>(a))->closestRiderDistance2;
  const float db = (*static_cast<WaterSurfacePatchSortRef* const*>(b))->closestRiderDistance2;
  return da < db ? -1 : da > db ? 1 : 0;
}

int WaterDomain::SortGridletsByDistance(const void* a, const void* b) {
  const float da = (*static_cast<Gridlet* const*>(a))->zDistance;
  const float db = (*static_cast<Gridlet* const*>(b))->zDistance;
  return da > db ? -1 : da < db ? 1 : 0;  // farthest first
}

// Clears both directions of the link but does not return the gridlet to its pool; ReleaseGridlet
// has to follow, or the gridlet is neither bound nor free.
void WaterDomain::UnbindGridlet(Gridlet* g) {
  if (g->wsp) g->wsp->gridlet.addr = 0;
  g->wsp = nullptr;
}

void WaterDomain::ReleaseGridlet(Gridlet* g) { g->gld->ReleaseGridlet(g); }

void WaterDomain::BindGridlet(Gridlet* g, WaterSurfacePatch* wsp) {
  g->wsp = wsp;
  wsp->gridlet.set(g);
  g->patch = wsp->patch;
  g->clipBox = wsp->boundingBox;
  g->boxCenter = wsp->boundingBox.Center();
  // Simulate wipes the old waves and foam while this count is below 2, so a reused gridlet needs
  // no reset here. SetupGridletLODs raises it by one per rebuild.
  g->ellapsedFramesSinceBind = 0;
  // Sample the patch, the carry columns and the extra rows included.
  HwSendPatchNet(wsp->patch);
  // HwPatchPoint evaluates the patch just sent, so nothing may send another one inside these
  // loops. With nx = 56, column 56 lies at u = 1 and column 57 at 57/56, just past the edge. Plan
  // positions of both go in the same row as the rest, but their heights go to carry[0] and
  // carry[1], since a height row has no room kept for them.
  for (int j = 0; j < g->ny + 2; ++j) {
    const float v = float(j) / float(g->ny);
    Vector2* xy = g->XyRow(j);
    float* z = g->ZRow(g->zNominal, j);
    float* carry = g->CarryRow(j);
    for (int i = 0; i < g->nx + 2; ++i) {
      const Vector3 p = HwPatchPoint(float(i) / float(g->nx), v);
      xy[i] = Vector2(p.x, p.y);
      if (i < g->nx) z[i] = p.z;
      else carry[i - g->nx] = p.z;
    }
  }
  g->cacheFlags |= 3;
}

void WaterDomain::SetupLOD(WaterSurfacePatch* wsp, GridletLodDescriptor* gld) {
  Gridlet* old = wsp->gridlet.get();
  // A patch that stays at its LOD keeps its gridlet, and with it the running waves and foam;
  // clearing both flags is what saves it from step 6.
  if (old && old->gld == gld) {
    old->frameFlags &= ~(Gridlet::cFF_NeedsUnbind | Gridlet::cFF_NeedsRelease);
    return;
  }
  Gridlet* g = gld->GetNextFreeGridlet();
  if (!g) return;  // the patch keeps any gridlet of the other LOD for now
  if (old) {
    // Must come before BindGridlet: unbinding zeroes the patch's gridlet link, and done afterwards
    // it would erase the link to the new gridlet.
    UnbindGridlet(old);
    old->frameFlags &= ~Gridlet::cFF_NeedsUnbind;  // still released below
  }
  BindGridlet(g, wsp);
}

void WaterDomain::SetupGridletLODs() {
  // 1. Everything bound is to go unless a patch claims it again.
  for (int k = 0; k < nGridlets; ++k) {
    // Runs before any binding, so a gridlet bound in this rebuild leaves it with a count of 0 and
    // one kept from the last rebuild with 1 or more.
    gridlets[k]->frameFlags |= Gridlet::cFF_NeedsUnbind | Gridlet::cFF_NeedsRelease;
    gridlets[k]->ellapsedFramesSinceBind += 1;
  }
  // 2-4. Candidates, nearest first (equal distances keep tree order).
  nSimWsp = 0;
  if (waterFile && waterFile->waterTree) BuildSimCandidatesTraverse(waterFile->waterTree.get());
  // The comparator takes addresses of pointers, as qsort would pass them, hence the & on the
  // lambda's parameters.
  std::stable_sort(simWspRefRef, simWspRefRef + nSimWsp, [](WaterSurfacePatchSortRef* a, WaterSurfacePatchSortRef* b) {
    return SortPatchesByClosestRider(&a, &b) < 0;
  });
  // 5. The nearest get LOD 0, the next LOD 1.
  int given[2] = {0, 0};
  // With limits of 4 and 8, candidates 0 to 3 get LOD 0 and 4 to 11 get LOD 1; candidate 12 ends
  // the loop, as those after it are no nearer. A place is counted even if SetupLOD finds its pool
  // empty.
  for (int k = 0; k < nSimWsp; ++k) {
    int lod = given[0] < gridletLodDescriptor[0].nMaxGridletsSimmed ? 0 : 1;
    if (lod == 1 && given[1] >= gridletLodDescriptor[1].nMaxGridletsSimmed) break;
    ++given[lod];
    SetupLOD(simWspRefRef[k]->wsp, &gridletLodDescriptor[lod]);
  }
  // 6. What nobody claimed goes back to its pool.
  for (int k = 0; k < nGridlets; ++k) {
    // A kept gridlet has neither flag here, one replaced by the other LOD has only the release
    // flag, and an unclaimed one has both. Unbinding comes first so that no patch still points at
    // a gridlet in the free list.
    Gridlet* g = gridlets[k];
    if (g->frameFlags & Gridlet::cFF_NeedsUnbind) UnbindGridlet(g);
    if (g->frameFlags & Gridlet::cFF_NeedsRelease) ReleaseGridlet(g);
    g->frameFlags &= ~(Gridlet::cFF_NeedsUnbind | Gridlet::cFF_NeedsRelease);
  }
  // 7. The bound list in allocation order, LOD 0 first.
  nGridlets = 0;
  // Walks the whole allocation because the old list still names released gridlets and lacks the
  // new ones; a non-null wsp is the mark of being bound.
  for (int k = 0; k < nGridletsAllocatedAllLods && nGridlets < nMaxGridletsSimmedAllLods; ++k)
    if (allocatedGridletsAllLods[k]->wsp) gridlets[nGridlets++] = allocatedGridletsAllLods[k];
  // 8. Neighbours and topology.
  for (int k = 0; k < nGridlets; ++k) {
    Gridlet* g = gridlets[k];
    const WaterSurfacePatch* p = g->wsp;
    // Gives null both for a patch without a neighbour on that side and for a neighbour that has no
    // gridlet. All four sides are rewritten, so no link to a gridlet released above survives.
    auto of = [](const Ptr32<WaterSurfacePatch>& link) { return link ? link->gridlet.get() : nullptr; };
    g->edge[Gridlet::cEdgeUp] = of(p->adjUp);
    g->edge[Gridlet::cEdgeDown] = of(p->adjDown);
    g->edge[Gridlet::cEdgeLeft] = of(p->adjLeft);
    g->edge[Gridlet::cEdgeRight] = of(p->adjRight);
  }
  // A separate pass, so that the side links of all bound gridlets are in place before the
  // diagonals are derived.
  for (int k = 0; k < nGridlets; ++k) gridlets[k]->ClassifyTopology();
}

// ---------------------------------------------------------------------------
// Render analysis

void WaterDomain::AnalyzeGridlets() {
  nVisibleGridlets = 0;
  if (!eCam) return;
  for (int k = 0; k < nGridlets; ++k) {
    Gridlet* g = gridlets[k];
    // A negative result drops the gridlet from this frame's lists, 1 lets it skip the culling
    // pipe, and other results send it through.
    const int r = eCam->CullTestAABB(g->clipBox);
    if (r < 0) continue;
    if (r == 1) g->frameFlags &= ~Gridlet::cFF_CullingPipe;
    else g->frameFlags |= Gridlet::cFF_CullingPipe;
    // The closest depth of the box against the clip volume.
    KyrEngine::HwAABB_Clip(&eCam->cache_gsClipMTX, &g->clipBox);
    // Reads what the call above left in VU0, so no other VU0 work may come between the two.
    g->zDistance = KyrEngine::HwAABB_Clip_GetClosestZ();
    visibleGridlets[nVisibleGridlets] = g;
    orderedGridlets[nVisibleGridlets] = g;
    ++nVisibleGridlets;
  }
  // Only orderedGridlets is sorted, farthest first; visibleGridlets keeps the order of the bound
  // list.
  std::stable_sort(orderedGridlets, orderedGridlets + nVisibleGridlets,
                   [](Gridlet* a, Gridlet* b) { return SortGridletsByDistance(&a, &b) < 0; });
}

}  // namespace OndelEngine
