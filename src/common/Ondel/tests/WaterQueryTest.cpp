/*
 * Asks loaded water trees which surface lies at a point and at what height. Most tests build flat
 * patches with H2oWriter, load them through the shared fixture and query with FindWaterSurface,
 * GetPatchUV or WaterDomain, checking edges, overlaps, clamping and cached patches. The last test
 * binds gridlets to the patches and checks that still water gives the patch's own height, and that
 * a wave raises only the full height.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/Ondel/FindWaterSurface.h"
#include "common/Ondel/Gridlet.h"
#include "common/Ondel/OndelVU0/HwPatch.h"
#include "common/Ondel/WaterDomain.h"
#include "common/Ondel/tests/WaterTestKit.h"

using KyrMath::Vector2;
using KyrMath::Vector3;
using namespace OndelEngine;

namespace {

// Each test gets a new fixture object and so its own arena, which holds the files it loads. Their
// pointers are good only until the test ends.
class WaterQuery : public ::testing::Test {
 protected:
  void SetUp() override { OndelTest::LoadPatchProgram(); }
  WaterFile* Load(const H2oWriter::WaterDesc& d) {
    WaterFile* wf = OndelTest::LoadWater(OndelTest::Image(d), arena.alloc);
    // An ASSERT cannot be used here because it returns without a value. After a failed load the
    // null pointer therefore still reaches the caller.
    EXPECT_NE(wf, nullptr);
    return wf;
  }
  // n flat patches over the same 10 x 10 square at the given heights, in one
  // leaf in this order.
  WaterFile* Stack(std::initializer_list<float> heights) {
    H2oWriter::WaterDesc d;
    // Eight is more than the longest stack used here, seven, so the tree never splits and the
    // listing order stays under the test's control.
    d.leafSize = 8;
    for (float z : heights) {
      H2oWriter::PatchDesc p;
      p.net = H2oWriter::FlatNet(0, 0, 10, 10, z);
      d.patches.push_back(p);
    }
    return Load(d);
  }
  OndelTest::MainArena arena;
};

TEST_F(WaterQuery, PlanBoundsExcludeTheMinimumAndIncludeTheMaximum) {
  // The patch covers 0 to 10 in x and y at height 2, while the points have z = 0: the point's own
  // height doesn't keep a surface from being found.
  WaterFile* wf = Load(OndelTest::FlatWater(1, 1, 10, 2));
  struct {
    Vector3 p;
    bool found;
  } cases[] = {{{0, 5, 0}, false}, {{5, 0, 0}, false}, {{10, 5, 0}, true}, {{5, 10, 0}, true},
               {{0.001f, 5, 0}, true}, {{10.001f, 5, 0}, false}};
  for (const auto& c : cases) {
    FindWaterSurface q;
    EXPECT_EQ(q.FindSurface(wf->waterTree.get(), c.p), c.found) << c.p.x << "," << c.p.y;
    if (!c.found) continue;
    EXPECT_FLOAT_EQ(q.z, 2.0f);
    EXPECT_EQ(q.z, q.nominal_z) << "no gridlet: the smooth patch";
    EXPECT_NEAR(q.nominal_gradientNormal.z, 1.0f, 1e-5f);
    EXPECT_NE(q.wsp, nullptr);
  }
}

// The pairs bracket the height at which the answer changes from the lower to the upper surface,
// and a point exactly there gets the upper. Both spacings fit the higher of two limits, upper - 10
// and three quarters of the way up: 40 against 37.5 for 0/50, and 15 against 10 for 0/20.
TEST_F(WaterQuery, StackedSurfacesSplitByTheRule) {
  struct {
    float lower, upper, pz, expect;
  } cases[] = {
      {0, 50, 39.9f, 0}, {0, 50, 40.0f, 50},  // 50 apart: 10 below the upper
      {0, 20, 14.9f, 0}, {0, 20, 15.0f, 20},  // 20 apart: three quarters up
      {0, 20, -100.0f, 0}, {0, 20, 1000.0f, 20},
  };
  for (const auto& c : cases) {
    WaterFile* wf = Stack({c.upper, c.lower});  // listed out of order on purpose
    FindWaterSurface q;
    ASSERT_TRUE(q.FindSurface(wf->waterTree.get(), Vector3(5, 5, c.pz)));
    EXPECT_EQ(q.n_wsp_list, 2);
    EXPECT_FLOAT_EQ(q.z, c.expect) << c.lower << "/" << c.upper << " at " << c.pz;
  }
}

TEST_F(WaterQuery, OnlySixOverlapsAreConsidered) {
  WaterFile* wf = Stack({0, 10, 20, 30, 40, 50, 60});
  FindWaterSurface q;
  // A point far above all the surfaces picks the highest one that was considered, so 50 instead of
  // 60 shows which was left out.
  ASSERT_TRUE(q.FindSurface(wf->waterTree.get(), Vector3(5, 5, 1000)));
  EXPECT_EQ(q.n_wsp_list, 6);
  EXPECT_FLOAT_EQ(q.z, 50.0f) << "the seventh in tree order is dropped";
}

TEST_F(WaterQuery, SolutionsAreClampedIntoThePatch) {
  const KyrMath::QuadPatch net = H2oWriter::FlatNet(0, 0, 10, 10, 0);
  struct {
    Vector2 xy;
    Vector2 uv;
  } cases[] = {{{10, 10}, {0.9999f, 0.9999f}}, {{-0.05f, 2.5f}, {0.0f, 0.25f}}, {{5, -0.05f}, {0.5f, 0.0f}}};
  // Curvature 0 takes the direct solve and 2 takes halving; points inside the patch must give the
  // same answer either way. The corner (10, 10) would be u = v = 1 and is held at 0.9999, while x
  // = -0.05 would give u = -0.005 and is raised to 0.
  for (unsigned curvature : {0u, 2u}) {
    for (const auto& c : cases) {
      GetPatchUV s;
      const bool outside = c.xy.x < 0 || c.xy.y < 0;
      // Halving rejects points beyond the net's bounds; the direct solve
      // accepts them within its tolerance.
      ASSERT_EQ(s.GetUV(net, c.xy, curvature), !(outside && curvature > 0)) << c.xy.x << "," << c.xy.y;
      if (outside && curvature > 0) continue;
      EXPECT_NEAR(s.uv.x, c.uv.x, 1e-5f);
      EXPECT_NEAR(s.uv.y, c.uv.y, 1e-5f);
    }
  }
  // A curved net solved by halving: the solution maps back to the point.
  H2oWriter::WaterDesc d;
  H2oWriter::AddPatchGrid(d, 1, 1, 0, 0, 10, 10, [](float x, float y) { return std::sin(x) * std::cos(y); }, {});
  KyrMath::QuadPatch curved = d.patches[0].net;
  // Moving inner control points sideways makes x and y uneven in u and v, so the solver cannot
  // simply scale the position.
  curved.net[1][1].x += 1.5f;
  curved.net[2][2].y -= 1.0f;
  GetPatchUV s;
  ASSERT_TRUE(s.GetUV(curved, Vector2(4.2f, 6.1f), 3));
  // Evaluates the patch at the uv found, which checks the solution without knowing it beforehand.
  // The tolerance allows for halving being approximate.
  const Vector3 back = curved.Interpolate(s.uv.x, s.uv.y);
  EXPECT_NEAR(back.x, 4.2f, 0.05f);
  EXPECT_NEAR(back.y, 6.1f, 0.05f);
}

TEST_F(WaterQuery, CachesAreHintsAndMissesWriteNothing) {
  WaterFile* wf = Load(OndelTest::FlatWater(2, 1, 10, 1));
  FindWaterSurface q;
  // The query takes this by reference and updates it. It starts null, is filled by the first hit,
  // is kept while the point stays on that patch, changes at x = 15 and goes back to null at x =
  // 25, beyond the water's 20 units.
  WaterSurfacePatch* cache = nullptr;
  ASSERT_TRUE(q.ChainedWSP_FindSurfaceForPhysics(wf->waterTree.get(), cache, Vector3(3, 3, 0)));
  WaterSurfacePatch* first = cache;
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(q.ChainedWSP_FindSurfaceForPhysics(wf->waterTree.get(), cache, Vector3(4, 4, 0)));
  EXPECT_EQ(cache, first);
  ASSERT_TRUE(q.ChainedWSP_FindSurfaceForPhysics(wf->waterTree.get(), cache, Vector3(15, 4, 0)));
  EXPECT_NE(cache, first);
  EXPECT_FALSE(q.ChainedWSP_FindSurfaceForPhysics(wf->waterTree.get(), cache, Vector3(25, 4, 0)));
  EXPECT_EQ(cache, nullptr);

  auto domain = std::make_unique<WaterDomain>();
  domain->waterFile = wf;
  // The water lies at height 1, so a -7 that is still there after the miss shows that the outputs
  // were not written.
  float z = -7;
  Vector2 uv(-7, -7);
  WaterSurfacePatch* wsp = nullptr;
  EXPECT_FALSE(domain->FindSurfaceIntersection(Vector3(-5, 5, 0), z, uv, wsp));
  EXPECT_EQ(z, -7);
  EXPECT_EQ(uv.x, -7);
  EXPECT_EQ(wsp, nullptr);
  EXPECT_TRUE(domain->FindSurfaceIntersection(Vector3(12.5f, 5, 0), z, uv, wsp));
  EXPECT_FLOAT_EQ(z, 1.0f);
  // The second patch spans x 10 to 20, so 12.5 is a quarter of the way across.
  EXPECT_NEAR(uv.x, 0.25f, 1e-5f);
  EXPECT_NE(wsp, first);
}

// A bound LOD 0 gridlet on still water answers as the patch does.
TEST_F(WaterQuery, GridletOnStillWaterEqualsThePatch) {
  H2oWriter::WaterDesc d;
  H2oWriter::PatchDesc proto;
  // The heights form a plane, so the expected height and normal can be worked out exactly at each
  // point.
  H2oWriter::AddPatchGrid(d, 2, 2, 0, 0, 100, 100, [](float x, float y) { return 3.0f + 0.02f * x - 0.01f * y; }, proto);
  WaterFile* wf = Load(d);
  auto domain = std::make_unique<WaterDomain>();
  domain->waterFile = wf;
  domain->SetupGridletPools(&arena.alloc, 0);
  // The region is centred on the corner that the four 50 x 50 patches share, so it reaches them
  // all and each is expected to get a LOD 0 gridlet.
  domain->AddDynamicWaterSimulationRegion(Vector3(50, 50, 0), 10);
  domain->SetupGridletLODs();
  ASSERT_EQ(domain->nGridlets, 4);
  for (int k = 0; k < domain->nGridlets; ++k) {
    Gridlet* g = domain->gridlets[k];
    ASSERT_EQ(g->lod, 0);
    // Fills both height buffers from the nominal grid, so the water is still whichever of the two
    // a query reads.
    for (int b = 0; b < 2; ++b)
      for (int j = 0; j < g->ny; ++j)
        for (int i = 0; i < g->nx; ++i) g->ZRow(g->zGrid[b], j)[i] = g->ZRow(g->zNominal, j)[i];
  }
  const Vector3 points[] = {{12.3f, 40.1f, 0}, {49.9f, 49.9f, 0}, {50.1f, 3.3f, 0}, {99.9f, 99.9f, 0}, {70, 80, 0}};
  for (const Vector3& p : points) {
    FindWaterSurface q;
    ASSERT_TRUE(q.FindSurface(wf->waterTree.get(), p));
    ASSERT_TRUE(q.wsp->IsBound());
    const float patchZ = 3.0f + 0.02f * p.x - 0.01f * p.y;
    EXPECT_NEAR(q.z, patchZ, 1e-4f) << p.x << "," << p.y;
    EXPECT_NEAR(q.nominal_z, patchZ, 1e-4f);
    // The normal of z = f(x, y) points along (-df/dx, -df/dy, 1), here (-0.02, 0.01, 1) before
    // scaling to unit length.
    const Vector3 n = Vector3(-0.02f, 0.01f, 1.0f).Normalized();
    EXPECT_NEAR(q.nominal_gradientNormal.x, n.x, 1e-4f);
    EXPECT_NEAR(q.nominal_gradientNormal.y, n.y, 1e-4f);
    // The world's elevation question: only over the gridlet's own patch.
    Gridlet* g = q.wsp->gridlet.get();
    float e = -1;
    EXPECT_TRUE(g->HwElevationAt(Vector2(p.x, p.y), e));
    EXPECT_NEAR(e, patchZ, 1e-4f);
    for (int k = 0; k < domain->nGridlets; ++k) {
      Gridlet* other = domain->gridlets[k];
      if (other == g) continue;
      float untouched = -1;
      if (!InsidePlan(other->clipBox, p)) EXPECT_FALSE(other->HwElevationAt(Vector2(p.x, p.y), untouched));
      else EXPECT_TRUE(other->HwElevationAt(Vector2(p.x, p.y), untouched));  // shared edge
    }
  }
  // A wave on the field shows in the full height, not in the nominal one.
  Gridlet* g = domain->gridlets[0];
  // Selects the one of the two buffers that belongs to the current simulation step; the wave has
  // to go there.
  const int par = domain->SimParity();
  for (int j = 0; j < g->ny; ++j)
    for (int i = 0; i < g->nx; ++i) {
      // The wave goes into the simulated field and is also added to the full grid, which keeps the
      // two in step. The nominal grid stays as it was, so the two heights differ by 0.5.
      g->ZRow(g->zSim[par], j)[i] = 0.5f;
      g->ZRow(g->zGrid[par], j)[i] += 0.5f;
    }
  FindWaterSurface q;
  ASSERT_TRUE(q.FindSurface(wf->waterTree.get(), Vector3(g->boxCenter.x, g->boxCenter.y, 0)));
  ASSERT_EQ(q.wsp->gridlet.get(), g);
  EXPECT_NEAR(q.z - q.nominal_z, 0.5f, 1e-4f);
  // A free gridlet answers nothing.
  Gridlet* free = domain->gridletLodDescriptor[0].nextFreeGridlet;
  // Four gridlets are in use, so the pool must hold at least one more for this check to have a
  // free one.
  ASSERT_NE(free, nullptr);
  float e = -1;
  EXPECT_FALSE(free->HwElevationAt(Vector2(10, 10), e));
  EXPECT_EQ(e, -1);
}

}  // namespace
