// The craft's collision response: impulses against fixed surfaces and other
// craft, the collision pass's order and limits (teleports, CPU craft's
// edges, four hits) and what a hit records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "common/KyrEngine/CollisionRegion.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/tests/WaterTestKit.h"

using KyrMath::Vector3;
using OndelEngine::ContactPointArray;
using OndelEngine::WaterCraft;

namespace {

// A region that answers every segment test in its box with a fixed contact;
// the point tests and the edges' swept tests can be switched apart.
class FixedHitRegion : public CollisionRegion {
 public:
  FixedHitRegion(const CollisionRegionParams* p, const Vector3& point, const Vector3& normal)
      : CollisionRegion(p), hitPoint(point), hitNormal(normal) {
    boundingBox = KyrMath::Box3(-1000.0f, -1000.0f, -1000.0f, 1000.0f, 1000.0f, 1000.0f);
  }
  using CollisionRegion::Collision;
  bool Collision(const KyrMath::LineSeg3&, Vector3& p, Vector3& n, bool) const override {
    ++pointTests;
    if (!pointsHit) return false;
    p = hitPoint;
    n = hitNormal;
    return true;
  }
  bool Collision(const KyrMath::LineSeg3&, const Vector3&, const Vector3&, Vector3& p, Vector3& n) const override {
    ++edgeTests;
    if (!edgesHit) return false;
    p = hitPoint;
    n = hitNormal;
    return true;
  }

  Vector3 hitPoint, hitNormal;
  bool pointsHit = true;
  bool edgesHit = true;
  mutable int pointTests = 0;
  mutable int edgeTests = 0;
};

CollisionRegionParams Params(float cor, float friction, uint16_t material, float weight = 0.5f) {
  CollisionRegionParams p{};
  p.tm = KyrMath::Matrix43();
  p.COR = cor;
  p.friction = friction;
  p.mat_type = material;
  p.mat_wt = weight;
  p.type = 1;  // a sphere
  return p;
}

class CraftCollision : public ::testing::Test {
 protected:
  // A contact hull image in console memory: the points (normals up) and the
  // edges given.
  ContactPointArray* Hull(const std::vector<Vector3>& points, const std::vector<std::pair<int, int>>& edges) {
    const uint32_t bytes = 16u + 24u * uint32_t(points.size()) + 2u * uint32_t(edges.size());
    auto* img = static_cast<uint8_t*>(arena.alloc.zmallocAligned(bytes, 4));
    std::memset(img, 0, bytes);
    auto* a = reinterpret_cast<ContactPointArray*>(img);
    a->nCPs = uint32_t(points.size());
    a->nCEs = uint32_t(edges.size());
    auto* cp = reinterpret_cast<ContactPointArray::CP*>(img + 16);
    for (size_t i = 0; i < points.size(); ++i) {
      cp[i] = {{points[i].x, points[i].y, points[i].z}, {0.0f, 0.0f, 1.0f}};
    }
    auto* ce = reinterpret_cast<ContactPointArray::CE*>(img + 16 + 24 * points.size());
    for (size_t i = 0; i < edges.size(); ++i) ce[i] = {uint8_t(edges[i].first), uint8_t(edges[i].second)};
    return a;
  }

  // A craft at pos whose contact points moved by `travel` over the last step.
  void Craft(WaterCraft& c, ContactPointArray* hull, const CollisionRegionParams* hullParams, bool isCpu,
             const Vector3& pos, const Vector3& travel = Vector3(0.0f, 0.0f, -0.1f)) {
    c.Initialize(&arena.alloc, nullptr, hull, isCpu);
    c.SetupPhysics(0.039f);
    c.collisionRegion = new (arena.alloc.zmallocAligned(sizeof(FixedHitRegion), 4))
        FixedHitRegion(hullParams, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f));
    static_cast<FixedHitRegion*>(c.collisionRegion)->pointsHit = false;
    static_cast<FixedHitRegion*>(c.collisionRegion)->edgesHit = false;
    c.position = pos;
    c.physicsFlags &= ~uint32_t(OndelEngine::cPhysicsJustTeleported);
    for (int i = 0; i < c.nContact; ++i) c.contact[i].prev_p = pos - travel + c.contact[i].p;
    c.doContactTerrainCheck = false;
  }

  FixedHitRegion* Region(const CollisionRegionParams* p, const Vector3& point, const Vector3& normal) {
    return new (arena.alloc.zmallocAligned(sizeof(FixedHitRegion), 4)) FixedHitRegion(p, point, normal);
  }

  OndelTest::MainArena arena;
};

TEST_F(CraftCollision, ImpulseAgainstAFixedSurface) {
  const CollisionRegionParams hp = Params(0.5f, 0.0f, 0);
  WaterCraft c;
  Craft(c, Hull({Vector3(1.0f, 0.0f, -0.3f)}, {}), &hp, false, Vector3(0.0f, 0.0f, 0.0f));
  const Vector3 up(0.0f, 0.0f, 1.0f);
  const Vector3 at(1.0f, 0.3f, -0.3f);
  const float coef = c.CalculateCollisionMassTorqueCoef(at, up);
  EXPECT_GT(coef, c.reciprocalMass);

  struct Case {
    const char* what;
    Vector3 v;
    float cor, friction;
    Vector3 impulse;  // expected, in units of 1 / coef along the normal plus friction
  };
  const float m = c.mass;
  const Case cases[] = {
      {"approach 2, COR 0.5", Vector3(0.0f, 0.0f, -2.0f), 0.5f, 0.0f, Vector3(0.0f, 0.0f, 3.0f / coef)},
      {"slide only, friction 1", Vector3(3.0f, 0.0f, 0.0f), 0.5f, 1.0f, Vector3(0.0f, 0.0f, 0.0f)},
      {"leaving", Vector3(1.0f, 0.0f, 2.0f), 0.5f, 1.0f, Vector3(0.0f, 0.0f, 0.0f)},
      {"approach and slide", Vector3(3.0f, 0.0f, -2.0f), 0.0f, 0.25f,
       Vector3(-0.25f * 3.0f * m, 0.0f, 2.0f / coef)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.linearVelocity = k.v;
    c.angularVelocity = Vector3(0.0f, 0.0f, 0.0f);
    const Vector3 j = c.CalculateCollisionImpulse(at, up, k.cor, k.friction);
    EXPECT_NEAR(j.x, k.impulse.x, 1e-2f);
    EXPECT_NEAR(j.y, k.impulse.y, 1e-2f);
    EXPECT_NEAR(j.z, k.impulse.z, 1e-2f);
  }

  // Applying one: the linear part whole, the turn damped in body space
  // (0.2 about x, 0.4 about y and z) about the centre of mass.
  c.linearVelocity = Vector3(0.0f, 0.0f, 0.0f);
  c.angularMomentum = Vector3(0.0f, 0.0f, 0.0f);
  c.cmOrientedOffset = Vector3(0.0f, 0.0f, -0.1f);
  c.ApplyImpulse(Vector3(0.0f, 0.0f, 100.0f), Vector3(0.0f, 2.0f, -0.1f));
  EXPECT_NEAR(c.linearVelocity.z, 100.0f * c.reciprocalMass, 1e-6f);
  EXPECT_NEAR(c.angularMomentum.x, 0.2f * 200.0f, 1e-3f);
  EXPECT_NEAR(c.angularMomentum.y, 0.0f, 1e-4f);
  EXPECT_NEAR(c.sumAngularImpulse.x, 200.0f, 1e-3f);
}

TEST_F(CraftCollision, FirstRegionInListOrderRespondsAndRecords) {
  const CollisionRegionParams hp = Params(0.4f, 0.0f, 0);
  const CollisionRegionParams wood = Params(0.6f, 0.0f, 2, 0.75f);
  const CollisionRegionParams odd = Params(0.6f, 0.0f, 9, 0.25f);  // no such material
  const CollisionRegionParams metal = Params(0.6f, 0.0f, 4);
  WaterCraft c;
  Craft(c, Hull({Vector3(0.0f, 0.0f, -0.3f)}, {}), &hp, false, Vector3(0.0f, 0.0f, 1.0f));
  c.linearVelocity = Vector3(0.0f, 0.0f, -3.0f);
  FixedHitRegion* first = Region(&wood, Vector3(5.0f, 5.0f, 5.0f), Vector3(0.0f, 0.0f, 1.0f));
  FixedHitRegion* second = Region(&metal, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f));
  c.nearbyCollisionRegions[0] = first;
  c.nearbyCollisionRegions[1] = second;
  c.nNearbyCollisionRegions = 2;

  c.averageCollisionNormal = Vector3(0.0f, 0.0f, 0.0f);
  c.ComputeCollisions();
  EXPECT_EQ(c.nCollisions, 1);
  EXPECT_EQ(second->pointTests, 0);
  EXPECT_TRUE(c.CollisionType(cMaterialWood));
  EXPECT_FALSE(c.CollisionType(4));
  EXPECT_FLOAT_EQ(c.CollisionWt(2), 0.75f);
  EXPECT_GT(c.CollisionMaxImpulse(2), 0.0f);
  EXPECT_TRUE(c.JustCollided());
  EXPECT_FLOAT_EQ(c.averageCollisionNormal.z, 1.0f);
  // The contact point's own position is the point of a point hit, and the
  // contact now leaves the surface at least at the minimum speed.
  const Vector3 at = c.contact[0].world_p;
  EXPECT_GE((c.linearVelocity + c.angularVelocity % (at - c.position)).z, 0.125f - 1e-4f);
  EXPECT_GT(c.GetMaxFrameImpulseLinearVelocityMag(), 0.0f);

  // A material past the classes is recorded as the default one.
  WaterCraft d;
  Craft(d, Hull({Vector3(0.0f, 0.0f, -0.3f)}, {}), &hp, false, Vector3(0.0f, 0.0f, 1.0f));
  d.linearVelocity = Vector3(0.0f, 0.0f, -3.0f);
  d.nearbyCollisionRegions[0] = Region(&odd, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f));
  d.nNearbyCollisionRegions = 1;
  d.ComputeCollisions();
  EXPECT_EQ(d.nCollisions, 1);
  EXPECT_TRUE(d.CollisionType(0));
  EXPECT_FLOAT_EQ(d.CollisionWt(0), 0.25f);
}

TEST_F(CraftCollision, AHitWithoutANormalCountsButDoesNotPush) {
  // As a point in terrain without a stored cell reports: no impulse, no
  // separation push, but a hit recorded under its material.
  const CollisionRegionParams hp = Params(0.4f, 0.5f, 0);
  const CollisionRegionParams dirt = Params(0.5f, 0.5f, cMaterialDirt);
  WaterCraft c;
  Craft(c, Hull({Vector3(0.0f, 0.0f, -0.3f)}, {}), &hp, false, Vector3(0.0f, 0.0f, 1.0f));
  c.linearVelocity = Vector3(2.0f, 0.0f, -3.0f);
  c.nearbyCollisionRegions[0] = Region(&dirt, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
  c.nNearbyCollisionRegions = 1;
  c.ComputeCollisions();
  EXPECT_EQ(c.nCollisions, 1);
  EXPECT_EQ(c.linearVelocity, Vector3(2.0f, 0.0f, -3.0f));
  EXPECT_TRUE(c.CollisionType(cMaterialDirt));
  EXPECT_FLOAT_EQ(c.CollisionMaxImpulse(cMaterialDirt), 0.0f);
}

TEST_F(CraftCollision, PassLimitsTeleportsAndCpuEdges) {
  const CollisionRegionParams hp = Params(0.4f, 0.0f, 0);
  const CollisionRegionParams wall = Params(0.5f, 0.0f, 3);
  std::vector<Vector3> six;
  for (int i = 0; i < 6; ++i) six.push_back(Vector3(float(i) * 0.5f - 1.25f, 0.0f, -0.3f));
  struct Case {
    const char* what;
    bool cpu, teleported, pointsHit;
    int hits, edgeTests;
  };
  const Case cases[] = {
      {"every point hits: four handled", false, false, true, 4, 0},
      {"just teleported: nothing tested", false, true, true, 0, 0},
      {"only an edge hits (human)", false, false, false, 4, 4},
      {"only an edge hits (CPU): edges untested", true, false, false, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    WaterCraft c;
    Craft(c, Hull(six, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}), &hp, k.cpu, Vector3(0.0f, 0.0f, 1.0f),
          Vector3(0.0f, 0.0f, -2.0f));
    c.linearVelocity = Vector3(0.0f, 0.0f, -3.0f);
    FixedHitRegion* r = Region(&wall, Vector3(0.0f, 0.0f, 0.5f), Vector3(0.0f, 0.0f, 1.0f));
    r->pointsHit = k.pointsHit;
    c.nearbyCollisionRegions[0] = r;
    c.nNearbyCollisionRegions = 1;
    if (k.teleported) c.physicsFlags |= OndelEngine::cPhysicsJustTeleported;
    c.ComputeCollisions();
    EXPECT_EQ(c.nCollisions, k.hits);
    EXPECT_EQ(r->edgeTests, k.edgeTests);
    if (k.teleported) {
      // The fine box holds the current points only.
      EXPECT_FLOAT_EQ(c.fineBoundingBox.mn.z, 0.7f);
      EXPECT_FLOAT_EQ(c.fineBoundingBox.mx.z, 0.7f);
      EXPECT_EQ(r->pointTests, 0);
    }
  }
}

TEST_F(CraftCollision, HeadOnCraftShareTheImpulseAndTheSeparation) {
  // This craft's hull has COR 0 and no friction; the other's would bounce
  // and grip, but only this craft's values count for its hit.
  const CollisionRegionParams hpA = Params(0.0f, 0.0f, 0);
  const CollisionRegionParams hpB = Params(1.0f, 1.0f, 0);
  WaterCraft a, b;
  Craft(a, Hull({Vector3(1.5f, 0.0f, 0.0f)}, {}), &hpA, false, Vector3(0.0f, 0.0f, 0.0f), Vector3(0.1f, 0.0f, 0.0f));
  Craft(b, Hull({Vector3(1.5f, 0.0f, 0.0f)}, {}), &hpB, false, Vector3(3.2f, 0.0f, 0.0f),
        Vector3(-0.1f, 0.0f, 0.0f));
  auto* bHull = static_cast<FixedHitRegion*>(b.collisionRegion);
  bHull->pointsHit = true;
  bHull->hitPoint = Vector3(1.6f, 0.0f, 0.0f);
  bHull->hitNormal = Vector3(-1.0f, 0.0f, 0.0f);
  a.linearVelocity = Vector3(4.0f, 1.0f, 0.0f);
  b.linearVelocity = Vector3(-4.0f, 0.0f, 0.0f);
  a.nearbyCraft[0] = &a;  // itself is skipped
  a.nearbyCraft[1] = &b;
  a.nNearbyCraft = 2;

  a.ComputeCollisions();
  ASSERT_EQ(a.nCollisions, 1);
  // Equal and opposite: the impulse and the shared push.
  EXPECT_NEAR(a.linearVelocity.x - 4.0f, -(b.linearVelocity.x + 4.0f), 1e-4f);
  EXPECT_NEAR(a.linearVelocity.y, 1.0f, 1e-5f);  // no friction from the other hull
  EXPECT_NEAR(b.linearVelocity.y, 0.0f, 1e-5f);
  // COR 0 stops the approach; each craft then takes half the missing 0.125.
  EXPECT_NEAR(a.linearVelocity.x, -0.0625f, 1e-3f);
  EXPECT_NEAR(b.linearVelocity.x, 0.0625f, 1e-3f);
  EXPECT_TRUE(a.CollisionType(6));
  EXPECT_FLOAT_EQ(a.CollisionWt(6), 0.0f);
  EXPECT_NEAR(a.CollisionMaxImpulse(6), 4.0f * a.mass, 0.05f);
  EXPECT_TRUE(a.JustCollidedWithCraft());
  EXPECT_NE(a.physicsFlags & OndelEngine::cPhysicsSimStepJustCollidedCraft, 0u);
  EXPECT_FALSE(b.CollisionType(6));  // the other craft records its own hits
}

}  // namespace
