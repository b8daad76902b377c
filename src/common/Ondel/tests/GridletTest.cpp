#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "common/Ondel/Gridlet.h"
#include "common/Ondel/WaterDomain.h"
#include "common/Ondel/tests/WaterTestKit.h"

using KyrMath::IBox2;
using KyrMath::Vector2;
using KyrMath::Vector3;
using namespace OndelEngine;

namespace {

class Gridlets : public ::testing::Test {
 protected:
  void SetUp() override { OndelTest::LoadPatchProgram(); }
  // A domain over nu x nv flat patches of 10 m at height 0.
  WaterDomain& Domain(int nu, int nv, unsigned flags = 0) {
    wf = OndelTest::LoadWater(OndelTest::Image(OndelTest::FlatWater(nu, nv, 10, 0)), arena.alloc);
    EXPECT_NE(wf, nullptr);
    domain = std::make_unique<WaterDomain>();
    domain->waterFile = wf;
    domain->SetupGridletPools(&arena.alloc, flags);
    return *domain;
  }
  // Patch at (column a, row b) of the grid (writer order: row by row).
  WaterSurfacePatch* Patch(int nu, int a, int b) {
    FindWaterSurface q;
    q.searchType = FindWaterSurface::cPatch_UV;
    q.p = Vector3(10.0f * float(a) + 5.0f, 10.0f * float(b) + 5.0f, 0.0f);
    EXPECT_TRUE(q.FindClosestSurface(wf->waterTree.get())) << nu;
    return q.wsp;
  }
  int LodOf(WaterSurfacePatch* p) { return p->gridlet ? p->gridlet->lod : -1; }

  OndelTest::MainArena arena;
  WaterFile* wf = nullptr;
  std::unique_ptr<WaterDomain> domain;
};

TEST_F(Gridlets, PoolsAtBothResolutions) {
  struct {
    unsigned flags;
    int n0, size0, pool0, n1, pool1;
    float radius, prefetch;
  } cases[] = {{0, 18, 56, 22, 150, 162, 700, 1}, {cUseLowResWater, 16, 48, 20, 90, 99, 400, 0}};
  for (const auto& c : cases) {
    WaterDomain& d = Domain(1, 1, c.flags);
    const GridletLodDescriptor& l0 = d.gridletLodDescriptor[0];
    const GridletLodDescriptor& l1 = d.gridletLodDescriptor[1];
    EXPECT_EQ(l0.nMaxGridletsSimmed, c.n0);
    EXPECT_EQ(l0.nx, c.size0);
    EXPECT_EQ(l0.nGridletsAllocated, c.pool0);
    EXPECT_TRUE(l0.hasWaves);
    EXPECT_EQ(l1.nMaxGridletsSimmed, c.n1);
    EXPECT_EQ(l1.nx, 4);
    EXPECT_EQ(l1.nGridletsAllocated, c.pool1);
    EXPECT_FALSE(l1.hasWaves);
    EXPECT_EQ(d.nGridletsAllocatedAllLods, c.pool0 + c.pool1);
    EXPECT_EQ(d.simulationOuterCullRadius, c.radius);
    EXPECT_EQ(d.simulationPrefetchTimeSecs, c.prefetch);
    // Free lists in allocation order; LOD 0 first in the whole list.
    EXPECT_EQ(l0.nextFreeGridlet, l0.allocatedGridlets[0]);
    EXPECT_EQ(l0.allocatedGridlets[0]->nextFreeGridlet, l0.allocatedGridlets[1]);
    EXPECT_EQ(d.allocatedGridletsAllLods[c.pool0], l1.allocatedGridlets[0]);
    const Gridlet* g0 = l0.allocatedGridlets[0];
    EXPECT_EQ(g0->zRowSizeBytes, c.size0 / 4 * 16);
    EXPECT_EQ(g0->xyRowSizeBytes, (c.size0 + 2) / 2 * 16);
    EXPECT_EQ(g0->ellapsedFramesSinceBind, -1);
    EXPECT_EQ(g0->cacheFlags, 3u);
    EXPECT_FLOAT_EQ(g0->propagationalDensity, float(c.size0) / 8.0f);
    for (const void* grid : {(const void*)g0->zNominal, (const void*)g0->zSim[1], (const void*)g0->foam,
                             (const void*)g0->zGrid[0], (const void*)g0->xyGrid})
      EXPECT_EQ(reinterpret_cast<uintptr_t>(grid) % 64, 0u);
    const Gridlet* g1 = l1.allocatedGridlets[0];
    EXPECT_EQ(g1->zGrid[0], g1->zNominal);
    EXPECT_EQ(g1->zGrid[1], g1->zNominal);
    EXPECT_EQ(g1->zSim[0], nullptr);
    EXPECT_EQ(g1->foam, nullptr);
  }
}

TEST_F(Gridlets, BindingSamplesThePatchWithCarrySamples) {
  WaterDomain& d = Domain(1, 1);
  d.AddDynamicWaterSimulationRegion(Vector3(5, 5, 0), 1);
  d.SetupGridletLODs();
  ASSERT_EQ(d.nGridlets, 1);
  Gridlet* g = d.gridlets[0];
  EXPECT_EQ(g->wsp->gridlet.get(), g);
  EXPECT_EQ(g->ellapsedFramesSinceBind, 0);
  EXPECT_EQ(g->clipBox, g->wsp->boundingBox);
  const float step = 10.0f / 56.0f;
  EXPECT_NEAR(g->XyRow(3)[5].x, 5 * step, 1e-4f);
  EXPECT_NEAR(g->XyRow(3)[5].y, 3 * step, 1e-4f);
  // Carry columns and extra rows continue the patch past its edge.
  EXPECT_NEAR(g->xyGrid_CarryRT[1].x, 57 * step, 1e-3f);
  EXPECT_NEAR(g->XyRow(57)[0].y, 57 * step, 1e-3f);
  // No neighbours: both carry sources are the gridlet's own.
  const Vector3 c = g->xyzAtCarry(0, 2, 57);
  EXPECT_NEAR(c.x, 57 * step, 1e-3f);
  d.SetupGridletLODs();
  EXPECT_EQ(g->ellapsedFramesSinceBind, 1) << "kept, one rebuild older";
}

TEST_F(Gridlets, NearestPatchesGetLod0ThenLod1) {
  WaterDomain& d = Domain(8, 4);  // 32 patches
  d.AddDynamicWaterSimulationRegion(Vector3(0, 0, 0), 1000);
  d.SetupGridletLODs();
  EXPECT_EQ(d.nGridlets, 32);
  std::vector<std::pair<float, int>> byDistance;
  for (int b = 0; b < 4; ++b)
    for (int a = 0; a < 8; ++a) {
      WaterSurfacePatch* p = Patch(8, a, b);
      byDistance.push_back({p->boundingBox.Center().Mag2(), LodOf(p)});
    }
  std::sort(byDistance.begin(), byDistance.end());
  for (size_t k = 0; k < byDistance.size(); ++k) EXPECT_EQ(byDistance[k].second, k < 18 ? 0 : 1) << k;
  // The bound list: allocation order, LOD 0 pool first.
  for (int k = 0; k < d.nGridlets; ++k) EXPECT_EQ(d.gridlets[k]->lod, k < 18 ? 0 : 1);
}

TEST_F(Gridlets, Lod1IsKeptWhileLod0IsEmptyAndLostAtTheEnd) {
  WaterDomain& d = Domain(40, 1);
  d.AddDynamicWaterSimulationRegion(Vector3(-1000, 5, 0), 1500);
  d.SetupGridletLODs();
  for (int a = 0; a < 40; ++a) ASSERT_EQ(LodOf(Patch(40, a, 0)), a < 18 ? 0 : 1) << a;
  Gridlet* lod1Of30 = Patch(40, 30, 0)->gridlet.get();
  d.nDynamicWaterSimulationRegions = 0;
  d.AddDynamicWaterSimulationRegion(Vector3(1400, 5, 0), 1500);
  d.SetupGridletLODs();
  // 39..36 took the four free LOD 0 gridlets; 35..22 found the pool empty and
  // lost their LOD 1 gridlets at the end of the rebuild; 21..0 have LOD 1.
  for (int a = 0; a < 40; ++a) EXPECT_EQ(LodOf(Patch(40, a, 0)), a >= 36 ? 0 : a >= 22 ? -1 : 1) << a;
  EXPECT_EQ(lod1Of30->wsp, nullptr);
  d.SetupGridletLODs();
  for (int a = 0; a < 40; ++a) EXPECT_EQ(LodOf(Patch(40, a, 0)), a >= 22 ? 0 : 1) << a;
  // Every gridlet is either bound or on its free list, never both.
  for (int lod = 0; lod < 2; ++lod) {
    int free = 0;
    for (Gridlet* g = d.gridletLodDescriptor[lod].nextFreeGridlet; g; g = g->nextFreeGridlet) {
      EXPECT_EQ(g->wsp, nullptr);
      ++free;
    }
    int bound = 0;
    for (int k = 0; k < d.nGridlets; ++k) bound += d.gridlets[k]->lod == lod;
    EXPECT_EQ(free + bound, d.gridletLodDescriptor[lod].nGridletsAllocated) << lod;
  }
}

// More candidates than the scratchpad layout could hold (1360): the list is
// sized from the patch count at set-up, so every patch is a candidate.
TEST_F(Gridlets, TheCandidateListHoldsEveryPatch) {
  WaterDomain& d = Domain(40, 40);
  EXPECT_EQ(d.nSimWspCapacity, 1600);
  d.AddDynamicWaterSimulationRegion(Vector3(200, 200, 0), 1000);
  d.SetupGridletLODs();
  EXPECT_EQ(d.nSimWsp, 1600);
  EXPECT_EQ(d.nGridlets, 18 + 150);
  // The nearest patch (one of the four around the centre) has LOD 0.
  EXPECT_EQ(LodOf(Patch(40, 19, 19)), 0);
  EXPECT_EQ(LodOf(Patch(40, 0, 0)), -1);
}

TEST_F(Gridlets, DynamicRegionsWinAndAThirdIsIgnored) {
  WaterDomain& d = Domain(10, 1);
  d.waterSimulationRegions[0].simSphere = KyrMath::Sphere3(Vector3(5, 5, 0), 1);  // patch 0
  d.nWaterSimulationRegions = 1;
  d.SetupGridletLODs();
  EXPECT_EQ(LodOf(Patch(10, 0, 0)), 0);
  EXPECT_EQ(d.nGridlets, 1);
  d.AddDynamicWaterSimulationRegion(Vector3(55, 5, 0), 1);   // patch 5
  d.AddDynamicWaterSimulationRegion(Vector3(75, 5, 0), 1);   // patch 7
  d.AddDynamicWaterSimulationRegion(Vector3(95, 5, 0), 1);   // ignored
  EXPECT_EQ(d.nDynamicWaterSimulationRegions, 2);
  d.SetupGridletLODs();
  for (int a = 0; a < 10; ++a) EXPECT_EQ(LodOf(Patch(10, a, 0)), a == 5 || a == 7 ? 0 : -1) << a;
  EXPECT_EQ(d.FindAnyWaterSimSphereIntersecting(KyrMath::Box3(90, 0, -1, 100, 10, 1)), -1);
  EXPECT_EQ(d.FindAnyWaterSimSphereIntersecting(KyrMath::Box3(70, 0, -1, 80, 10, 1)), 1);
}

TEST_F(Gridlets, RebuildLinksNeighboursAndClassifiesTopology) {
  WaterDomain& d = Domain(5, 4);  // 20 patches: the two farthest get LOD 1
  d.AddDynamicWaterSimulationRegion(Vector3(0, 0, 0), 1000);
  d.SetupGridletLODs();
  Gridlet* g = Patch(5, 1, 1)->gridlet.get();  // inner, all neighbours LOD 0
  ASSERT_EQ(g->lod, 0);
  EXPECT_EQ(g->edge[Gridlet::cEdgeRight], Patch(5, 2, 1)->gridlet.get());
  EXPECT_EQ(g->edge[Gridlet::cEdgeRightUp], Patch(5, 2, 2)->gridlet.get());
  EXPECT_EQ(g->edge[Gridlet::cEdgeLeftDown], Patch(5, 0, 0)->gridlet.get());
  EXPECT_EQ(g->topoCode, 0x5555u);
  // The two farthest, (4, 3) and (4, 2), are LOD 1.
  Gridlet* far = Patch(5, 4, 3)->gridlet.get();
  ASSERT_EQ(far->lod, 1);
  ASSERT_EQ(LodOf(Patch(5, 4, 2)), 1);
  EXPECT_EQ(far->Topo(Gridlet::cTCS_Left), Gridlet::cTC_Lower);
  EXPECT_EQ(far->Topo(Gridlet::cTCS_Down), Gridlet::cTC_Equal);
  EXPECT_EQ(far->Topo(Gridlet::cTCS_LeftDown), Gridlet::cTC_Lower);
  EXPECT_EQ(far->Topo(Gridlet::cTCS_Right), Gridlet::cTC_None);
  Gridlet* beside = Patch(5, 3, 2)->gridlet.get();
  EXPECT_EQ(beside->Topo(Gridlet::cTCS_Right), Gridlet::cTC_Higher);
  EXPECT_EQ(beside->Topo(Gridlet::cTCS_RightUp), Gridlet::cTC_Higher);
  EXPECT_EQ(beside->Topo(Gridlet::cTCS_Up), Gridlet::cTC_Equal);
  EXPECT_EQ(Patch(5, 0, 0)->gridlet->Topo(Gridlet::cTCS_LeftDown), Gridlet::cTC_None);
}

// Hand-wired gridlets of 8 x 8 over 8 m squares.
class Wired : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int lod = 0; lod < 2; ++lod) {
      desc[lod].lod = lod;
      desc[lod].nx = desc[lod].ny = 8;
      desc[lod].fnx = desc[lod].fny = 8.0f;
      desc[lod].hasWaves = lod == 0;
    }
    for (int k = 0; k < 9; ++k) {
      g[k] = new (arena.alloc.zmallocAligned(sizeof(Gridlet), 6)) Gridlet();
      g[k]->InitializeGridlet(&desc[0], &arena.alloc);
      const int a = k % 3, b = k / 3;
      g[k]->clipBox = KyrMath::Box3(8.0f * float(a), 8.0f * float(b), 0, 8.0f * float(a + 1), 8.0f * float(b + 1), 0);
      // Own samples: x, y on the metre grid; heights tell the gridlet apart.
      for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) {
          g[k]->XyRow(j)[i] = Vector2(8.0f * float(a) + float(i), 8.0f * float(b) + float(j));
          const float h = 100.0f * float(k) + float(j) + 0.01f * float(i);
          if (i < 8) g[k]->ZRow(g[k]->zNominal, j)[i] = -h;
          else g[k]->CarryRow(j)[i - 8] = -h;
          if (j < 8 && i < 8) g[k]->ZRow(g[k]->zGrid[1], j)[i] = h;
        }
    }
  }
  // Links the 3 x 3 block (k = b * 3 + a) and classifies it.
  void Link() {
    for (int k = 0; k < 9; ++k) {
      const int a = k % 3, b = k / 3;
      g[k]->edge[Gridlet::cEdgeRight] = a < 2 ? g[k + 1] : nullptr;
      g[k]->edge[Gridlet::cEdgeLeft] = a > 0 ? g[k - 1] : nullptr;
      g[k]->edge[Gridlet::cEdgeUp] = b < 2 ? g[k + 3] : nullptr;
      g[k]->edge[Gridlet::cEdgeDown] = b > 0 ? g[k - 3] : nullptr;
    }
    for (Gridlet* x : g) x->ClassifyTopology();
  }
  OndelTest::MainArena arena;
  GridletLodDescriptor desc[2];
  Gridlet* g[9];
};

TEST_F(Wired, TopologyCodesDiagonalsAndCarryChanges) {
  Link();
  Gridlet* c = g[4];
  EXPECT_EQ(c->topoCode, 0x5555u);
  EXPECT_EQ(c->edge[Gridlet::cEdgeRightUp], g[8]);
  EXPECT_EQ(c->edge[Gridlet::cEdgeLeftUp], g[6]);
  EXPECT_EQ(c->edge[Gridlet::cEdgeLeftDown], g[0]);
  EXPECT_EQ(c->edge[Gridlet::cEdgeRightDown], g[2]);
  EXPECT_EQ(g[0]->topoCode, (1u << Gridlet::cTCS_Right) | (1u << Gridlet::cTCS_RightUp) | (1u << Gridlet::cTCS_Up));
  // The right neighbour goes coarse: the carry bits change.
  c->cacheFlags = 0;
  g[5]->lod = 1;
  c->ClassifyTopology();
  EXPECT_EQ(c->Topo(Gridlet::cTCS_Right), Gridlet::cTC_Higher);
  EXPECT_EQ(c->cacheFlags, 3u);
  g[5]->ClassifyTopology();
  EXPECT_EQ(g[5]->Topo(Gridlet::cTCS_Left), Gridlet::cTC_Lower);
  // Only the left neighbour changes: no carry bits, no cache flags.
  c->cacheFlags = 0;
  g[3]->lod = 1;
  c->ClassifyTopology();
  EXPECT_EQ(c->Topo(Gridlet::cTCS_Left), Gridlet::cTC_Higher);
  EXPECT_EQ(c->cacheFlags, 0u);
}

TEST_F(Wired, CarrySamplesComeFromEqualNeighboursOnly) {
  Link();
  Gridlet* c = g[4];
  // Inside: own grid of the buffer asked for.
  EXPECT_EQ(c->xyzAtCarry(1, 2, 3).z, 402.03f);
  // Right neighbour of the same LOD: its column 0 / 1.
  EXPECT_EQ(c->xyzAtCarry(1, 2, 9).z, 502.01f);
  // Up neighbour: its row 1.
  EXPECT_EQ(c->xyzAtCarry(1, 9, 3).z, 701.03f);
  // Corner: the right-up neighbour.
  EXPECT_EQ(c->xyzAtCarry(1, 8, 8).z, 800.0f);
  KyrMath::Vector4 s;
  c->GetWaterDataAt(1, 2, 9, s);
  EXPECT_EQ(s.w, 502.01f);
  EXPECT_EQ(s.z, 502.01f - 0.0f);  // no simulated displacement
  // The right neighbour of another LOD: own carry columns (rest heights).
  g[5]->lod = 1;
  c->ClassifyTopology();
  EXPECT_EQ(c->xyzAtCarry(1, 2, 9).z, -402.09f);
  c->GetWaterDataAt(1, 2, 9, s);
  EXPECT_EQ(s.w, -402.09f);
  EXPECT_EQ(s.z, -402.09f);
  EXPECT_EQ(s.x, 8.0f * 1 + 9.0f);
  // Up neighbour equal but its right one not: the up neighbour's carry.
  g[8]->lod = 1;
  g[7]->ClassifyTopology();
  c->ClassifyTopology();
  EXPECT_EQ(c->xyzAtCarry(1, 8, 8).z, -700.08f);
  // No up neighbour: own extra rows.
  g[7]->lod = 1;
  c->ClassifyTopology();
  EXPECT_EQ(c->xyzAtCarry(1, 9, 3).z, -409.03f);
}

TEST_F(Wired, SimulationRegionsAsATable) {
  struct Case {
    const char* what;
    Vector2 uv;
    float radius;
    int otherLod;  // gridlet index given LOD 1, or -1
    std::vector<std::pair<int, IBox2>> expect;  // gridlet index, rectangle
  };
  // Cells are 1 m: k = floor(r * 1.1) + 1.
  const Case cases[] = {
      {"inside", {0.5f, 0.5f}, 1.0f, -1, {{4, IBox2(2, 2, 6, 6)}}},
      {"over the left edge", {0.1f, 0.5f}, 1.0f, -1, {{4, IBox2(0, 2, 2, 6)}, {3, IBox2(6, 2, 7, 6)}}},
      {"left of another LOD", {0.1f, 0.5f}, 1.0f, 3, {{4, IBox2(0, 2, 2, 6)}}},
      {"over the right edge", {0.9f, 0.5f}, 1.0f, -1, {{4, IBox2(5, 2, 7, 6)}, {5, IBox2(0, 2, 1, 6)}}},
      {"lower left corner",
       {0.05f, 0.05f},
       1.0f,
       -1,
       {{4, IBox2(0, 0, 2, 2)}, {1, IBox2(0, 6, 2, 7)}, {3, IBox2(6, 0, 7, 2)}, {0, IBox2(6, 6, 7, 7)}}},
      {"upper right corner",
       {0.95f, 0.95f},
       1.0f,
       -1,
       {{4, IBox2(5, 5, 7, 7)}, {7, IBox2(5, 0, 7, 1)}, {5, IBox2(0, 5, 1, 7)}, {8, IBox2(0, 0, 1, 1)}}},
      {"whole neighbourhood",
       {0.5f, 0.5f},
       20.0f,
       -1,
       {{4, IBox2(0, 0, 7, 7)}, {1, IBox2(0, 0, 7, 7)}, {7, IBox2(0, 0, 7, 7)}, {3, IBox2(0, 0, 7, 7)},
        {5, IBox2(0, 0, 7, 7)}, {0, IBox2(0, 0, 7, 7)}, {6, IBox2(0, 0, 7, 7)}, {2, IBox2(0, 0, 7, 7)},
        {8, IBox2(0, 0, 7, 7)}}},
  };
  for (const Case& c : cases) {
    for (Gridlet* x : g) x->lod = 0;
    if (c.otherLod >= 0) g[c.otherLod]->lod = 1;
    Link();
    IBox2 regions[9];
    Gridlet* owners[9];
    int n = -1;
    g[4]->GetSimulationRegions_4(c.uv, c.radius, regions, owners, n);
    ASSERT_EQ(n, int(c.expect.size())) << c.what;
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(owners[k], g[c.expect[size_t(k)].first]) << c.what << " region " << k;
      EXPECT_EQ(regions[k], c.expect[size_t(k)].second) << c.what << " region " << k << ": " << regions[k].mn.x << ","
                                                         << regions[k].mn.y << "-" << regions[k].mx.x << ","
                                                         << regions[k].mx.y;
    }
  }
}

}  // namespace
