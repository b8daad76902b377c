// The watercraft: its set-up through the domain, the contact hull check,
// the controls and state tests, and the frame step (slews, the CPU craft's
// path, caps, water state, wheelie, teleports, the rest height).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CraftRig.h"
#include "common/Ondel/Gridlet.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"
#include "hcpwriter/HcpWriter.h"

using namespace OndelEngine;
using KyrMath::Vector2;
using KyrMath::Vector3;

namespace {

using CraftSetup = OndelTest::CraftRig;
using CraftFrame = OndelTest::CraftRig;

// A contact hull image by hand: header, points, edges, extra bytes.
std::vector<uint8_t> HandHull(uint32_t nCPs, uint32_t nCEs, uint32_t pointsWritten,
                              std::vector<uint8_t> edges, size_t trim = 0) {
  std::vector<uint8_t> img(16 + 24 * pointsWritten, 0);
  std::memcpy(&img[0], &nCPs, 4);
  std::memcpy(&img[4], &nCEs, 4);
  for (uint32_t i = 0; i < pointsWritten; ++i) {
    const float p[6] = {float(i), 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(&img[16 + 24 * i], p, sizeof p);
  }
  img.insert(img.end(), edges.begin(), edges.end());
  img.resize(img.size() - trim);
  return img;
}

}  // namespace

// ---------------------------------------------------------------------------
// Set-up

TEST_F(CraftSetup, HumanCraftTakesTheHullAndItsKeyPoints) {
  WaterCraft* c = Add(false, Vector3(30.0f, 30.0f, 0.0f));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->wd, domain);
  ASSERT_EQ(c->nBuoyancy, 15);
  EXPECT_EQ(c->jetBP, &c->buoyancy[0]);
  EXPECT_EQ(c->hkp_BP, &c->buoyancy[6]);
  EXPECT_EQ(c->bowBP, &c->buoyancy[1]);
  EXPECT_EQ(c->physicsFlags, 0xEu | cPhysicsJustTeleported);  // placed by SetPosition
  EXPECT_FLOAT_EQ(c->mass, 350.0f);
  EXPECT_FLOAT_EQ(c->twk.handling, 0.9f);
  EXPECT_FLOAT_EQ(c->twk.subdiveNominalDownForce, -23000.0f);
  // The contact hull: 12 points, 12 edges with their body-space lengths.
  ASSERT_EQ(c->nContact, 12);
  ASSERT_EQ(c->nContactEdge, 12);
  const ContactEdge& e = c->contactEdge[8];
  EXPECT_FLOAT_EQ(e.ln, (c->contact[e.ic0].p - c->contact[e.ic1].p).Mag());
  EXPECT_EQ(hull->cp.get(), hull->Points());
  EXPECT_EQ(hull->ce.get(), hull->Edges());
  // Its hull region, its wake in the emitter step.
  ASSERT_NE(c->collisionRegion, nullptr);
  EXPECT_EQ(domain->nWakeSources, 1);
  EXPECT_EQ(domain->wakeSources[0], &c->wakeSource);
  EXPECT_NE(c->wakeEmitter, nullptr);
}

TEST_F(CraftSetup, CpuCraftStartsItsPathWhereItStands) {
  WaterCraft* c = Add(true, Vector3(30.0f, 40.0f, 0.5f));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->physicsFlags & ~uint32_t(cPhysicsJustTeleported), 0x402u);
  EXPECT_EQ(c->cpu_n_future_path, 1);
  EXPECT_EQ(c->cpu_future_path[0], Vector2(30.0f, 40.0f));
  EXPECT_FLOAT_EQ(c->cpu_future_path_dT, clock.nominalFrameTime);
  EXPECT_EQ(c->cpu_Path[29], Vector3(30.0f, 40.0f, 0.5f));
}

// The domain holds eight craft; a ninth is refused, and two craft share one
// hull image.
TEST_F(CraftSetup, NinthCraftIsRefused) {
  for (int i = 0; i < 8; ++i) ASSERT_NE(Add(i % 2 == 1, Vector3(10.0f + 5.0f * i, 30.0f, 0.0f)), nullptr) << i;
  EXPECT_EQ(Add(false, Vector3(60.0f, 60.0f, 0.0f)), nullptr);
  EXPECT_EQ(domain->nWaterCraft, 8);
  EXPECT_EQ(domain->nWakeSources, 8);
  EXPECT_EQ(domain->waterCraft[0]->nContact, domain->waterCraft[7]->nContact);
  EXPECT_EQ(hull->cp.get(), hull->Points());
}

TEST(CraftHull, DamagedImagesAreRefusedNamingTheFile) {
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    const char* says;
  } cases[] = {
      {"header cut", std::vector<uint8_t>(12, 0), "shorter than its 16-byte header"},
      {"no points", HandHull(0, 0, 0, {}), "0 contact points"},
      {"257 points", HandHull(257, 0, 257, {}), "257 contact points"},
      {"points cut", HandHull(3, 0, 3, {}, 1), "need 88 bytes, the file has 87"},
      {"edges cut", HandHull(3, 2, 3, {0, 1, 1}), "need 92 bytes, the file has 91"},
      {"edge past the points", HandHull(3, 2, 3, {0, 1, 1, 3}), "edge 1 joins points 1 and 3 of 3"},
      {"count overflows", HandHull(256, 0xFFFFFFFFu, 256, {}), "the file has"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char why[256] = {};
    EXPECT_FALSE(ContactPointArray::Validate(c.image.data(), c.image.size(), "hull7.hcp", why, sizeof why));
    EXPECT_NE(std::string(why).find("hull7.hcp: "), std::string::npos) << why;
    EXPECT_NE(std::string(why).find(c.says), std::string::npos) << why;
  }
  std::vector<uint8_t> nan = HandHull(2, 0, 2, {});
  const float bad = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(&nan[16 + 24 + 12], &bad, 4);
  char why[256] = {};
  EXPECT_FALSE(ContactPointArray::Validate(nan.data(), nan.size(), "n.hcp", why, sizeof why));
  EXPECT_STREQ(why, "n.hcp: contact point 1 is not finite");
  // Exactly the size needed, and one point without edges, are taken.
  const std::vector<uint8_t> good = HandHull(3, 2, 3, {0, 1, 1, 2});
  EXPECT_TRUE(ContactPointArray::Validate(good.data(), good.size(), "g.hcp", nullptr, 0));
  const std::vector<uint8_t> one = HandHull(1, 0, 1, {});
  EXPECT_TRUE(ContactPointArray::Validate(one.data(), one.size(), "g.hcp", nullptr, 0));
}

TEST(CraftHull, WriterRefusesWhatTheGameRefuses) {
  std::vector<uint8_t> img;
  std::string error;
  HcpWriter::HullDesc empty;
  EXPECT_FALSE(HcpWriter::Write(empty, &img, &error));
  HcpWriter::HullDesc big;
  big.AddRing(257, 1.0f, 1.0f, 0.0f);
  EXPECT_FALSE(HcpWriter::Write(big, &img, &error));
  EXPECT_NE(error.find("257 points"), std::string::npos);
  HcpWriter::HullDesc edge;
  edge.AddPoint(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f));
  edge.AddEdge(0, 1);
  EXPECT_FALSE(HcpWriter::Write(edge, &img, &error));
  HcpWriter::HullDesc parsed;
  EXPECT_FALSE(HcpWriter::ParseDescription("point 1 2 3 0 0\n", &parsed, &error));
  EXPECT_EQ(error, "line 1: point needs X Y Z NX NY NZ");
  ASSERT_TRUE(HcpWriter::ParseDescription("ring 4 2 1 0.5 # deck\nedge 0 2\n", &parsed, &error)) << error;
  ASSERT_EQ(parsed.points.size(), 4u);
  EXPECT_TRUE(parsed.points[1].p.Equals(Vector3(0.0f, 1.0f, 0.5f), 1e-6f));
  EXPECT_TRUE(parsed.points[1].n.Equals(Vector3(0.0f, 1.0f, 0.0f), 1e-6f));
  EXPECT_EQ(parsed.edges.size(), 5u);
}

// The nearest-point searches: the first of equally near points, null for an
// empty array.
TEST(CraftNearest, FirstOfEquallyNearAndNullWhenEmpty) {
  WaterCraft c;
  EXPECT_EQ(c.FindNearestContactPointInBodySpace(Vector3(0.0f, 0.0f, 0.0f)), nullptr);
  EXPECT_EQ(c.FindNearestContactPoint(Vector3(0.0f, 0.0f, 0.0f)), nullptr);
  EXPECT_EQ(c.FindNearestBuoyancyPointInBodySpace(Vector3(0.0f, 0.0f, 0.0f)), nullptr);
  ContactPoint pts[3] = {};
  pts[0].p = Vector3(1.0f, 0.0f, 0.0f);
  pts[1].p = Vector3(-1.0f, 0.0f, 0.0f);
  pts[2].p = Vector3(0.0f, 0.5f, 0.0f);
  c.contact = pts;
  c.nContact = 2;
  EXPECT_EQ(c.FindNearestContactPointInBodySpace(Vector3(0.0f, 0.0f, 0.0f)), &pts[0]);
  c.nContact = 3;
  EXPECT_EQ(c.FindNearestContactPointInBodySpace(Vector3(0.0f, 0.0f, 0.0f)), &pts[2]);
  c.contact = nullptr;
  c.nContact = 0;
}

// ---------------------------------------------------------------------------
// Controls and state tests

TEST(CraftControls, DeadZoneAndTheDerivedTargets) {
  struct Case {
    float in, out;
  } cases[] = {{0.3f, 0.0f}, {-0.3f, 0.0f}, {0.29f, 0.0f}, {0.65f, 0.5f}, {-0.65f, -0.5f}, {1.0f, 1.0f}, {-1.0f, -1.0f}};
  WaterCraft c;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.in);
    c.SetControllerData(k.in, k.in, k.in);
    EXPECT_NEAR(c.throttleTarget, k.out, 1e-6f);
    EXPECT_NEAR(c.steeringAmountTarget, k.out, 1e-6f);
    EXPECT_NEAR(c.riderShiftX_Target, -k.out, 1e-6f);  // pushing forward leans back
    EXPECT_NEAR(c.riderShiftY_Target, -k.out, 1e-6f);  // the rider leans against the turn
  }
}

TEST(CraftControls, TrickSwitchesSetAndClearTheirFlags) {
  WaterCraft c;
  c.SetFlipTrickState(-1.0f);
  EXPECT_TRUE(c.IsFlipping());
  EXPECT_EQ(c.flipForceFactor, -1.0f);
  c.SetFlipTrickState(0.0f);
  EXPECT_FALSE(c.IsFlipping());
  EXPECT_EQ(c.flipForceFactor, 0.0f);
  c.SetRollTrickState(1.0f);
  c.SetSubDivingState(-0.5f);
  EXPECT_EQ(c.physicsFlags, uint32_t(cPhysicsIsRolling | cPhysicsIsSubDiving));
  c.SetBoostMode(true);
  c.SetUseExplicitRiderMass(true);
  c.SetRightingState(true);
  c.SetCatsFeetState(true);
  EXPECT_EQ(c.physicsFlags, 0x40u | 0x20u | 0x10u | 0x800u | 0x100u | 0x2u);
  c.SetPhysicsFlag(cPhysicsIsRolling, false);
  EXPECT_FALSE(c.IsRolling());
}

TEST(CraftControls, CpuPathCountsAndTimeStep) {
  WaterCraft c;
  Vector2 pts[25];
  for (int i = 0; i < 25; ++i) pts[i] = Vector2(float(i), 1.0f);
  c.SetCpuTargetPath(pts, 25, 0.1f);
  EXPECT_EQ(c.cpu_n_future_path, 20);
  EXPECT_EQ(c.cpu_future_path[19], Vector2(19.0f, 1.0f));
  EXPECT_FLOAT_EQ(c.cpu_future_path_dT, 0.1f);
  // n = 0 keeps the points; a negative n counts as 0; a null list too.
  c.SetCpuTargetPath(pts + 5, 0, 0.1f);
  EXPECT_EQ(c.cpu_n_future_path, 0);
  EXPECT_EQ(c.cpu_future_path[0], Vector2(0.0f, 1.0f));
  c.SetCpuTargetPath(pts, -3, 0.1f);
  EXPECT_EQ(c.cpu_n_future_path, 0);
  c.SetCpuTargetPath(nullptr, 4, 0.1f);
  EXPECT_EQ(c.cpu_n_future_path, 0);
  // A time step that is not positive becomes the nominal frame time.
  for (float dT : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    c.SetCpuTargetPath(pts, 3, dT);
    EXPECT_FLOAT_EQ(c.cpu_future_path_dT, 1.0f / 30.0f) << dT;
  }
}

TEST(CraftControls, CollisionRecordsKeepTheLargestImpulsePerClass) {
  WaterCraft c;
  c.AddCollisionData(3, 0.5f, 100.0f);
  c.AddCollisionData(3, 0.7f, 40.0f);
  EXPECT_TRUE(c.CollisionType(3));
  EXPECT_FLOAT_EQ(c.CollisionWt(3), 0.7f);
  EXPECT_FLOAT_EQ(c.CollisionMaxImpulse(3), 100.0f);
  // A class outside 0..6 is recorded as class 0.
  for (int bad : {7, 15, -1}) c.AddCollisionData(bad, 0.25f, float(10 - bad));
  EXPECT_TRUE(c.CollisionType(0));
  EXPECT_FLOAT_EQ(c.CollisionMaxImpulse(0), 11.0f);
  c.ClearCollisionData();
  EXPECT_FALSE(c.CollisionType(0));
  EXPECT_FALSE(c.CollisionType(3));
}

TEST(CraftControls, StateTests) {
  struct Case {
    const char* what;
    float cleanAir, waterZ;
    bool foundWater;
    CraftStateRelativeToWater vsWater;
    float rollCos, pitchCos;
    bool rollLimit, pitchLimit;
    bool initiate, sustain, subDive, biffing, sinking;
  } cases[] = {
      {"high and upright", 2.0f, 2.0f, true, cWS_FarOverWaterOrOverLand, 1.0f, 1.0f, false, false,
       true, true, false, false, false},
      {"high but rolled past the limit", 2.0f, 2.0f, true, cWS_FarOverWaterOrOverLand, 0.5f, 1.0f, true, false,
       false, true, false, false, false},
      {"at the trick height exactly", 1.5f, 1.5f, true, cWS_FullyOverWater, 1.0f, 1.0f, false, false,
       false, false, true, false, false},
      {"in the air with a collision bit (clean air 0)", 0.0f, 3.0f, true, cWS_FarOverWaterOrOverLand, 0.1f, 0.1f,
       true, true, false, false, false, false, false},
      {"capsized on the water", 0.0f, -0.2f, true, cWS_PartiallySubmerged, 0.2f, 1.0f, true, false,
       false, false, false, true, false},
      {"nose down deep", 0.0f, -6.0f, true, cWS_FullySubmerged, 1.0f, 0.05f, false, true,
       false, false, false, true, true},
      {"deep but level", 0.0f, -6.0f, true, cWS_FullySubmerged, 1.0f, 0.2f, false, true,
       false, false, false, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    WaterCraft c;
    c.clean_air_Z = k.cleanAir;
    c.pf_hkp_WaterRelativeZ = k.waterZ;
    c.pf_hkp_FoundWater = k.foundWater;
    c.craftVsWater = k.vsWater;
    c.rollAngle = Vector2(k.rollCos, std::sqrt(1.0f - k.rollCos * k.rollCos));
    c.pitchAngle = Vector2(k.pitchCos, std::sqrt(1.0f - k.pitchCos * k.pitchCos));
    c.catsFeetRollLimitExceeded = k.rollLimit;
    c.catsFeetPitchLimitExceeded = k.pitchLimit;
    EXPECT_EQ(c.CanInitiateAirTrick(), k.initiate);
    EXPECT_EQ(c.CanSustainAirTrick(), k.sustain);
    EXPECT_EQ(c.CanSubDive(), k.subDive);
    EXPECT_EQ(c.IsBiffingOnWater(), k.biffing);
    EXPECT_EQ(c.IsOnWayToDavyJonesLocker(), k.sinking);
  }
}

// ---------------------------------------------------------------------------
// The frame

// A human craft's simulation region leads it by a second of travel; a CPU
// craft's does not exist.
TEST_F(CraftFrame, HumanCraftLeadsItsWaterRegion) {
  WaterCraft* human = Add(false, Vector3(40.0f, 60.0f, 0.0f));
  Add(true, Vector3(80.0f, 60.0f, 0.0f));
  human->linearVelocity = Vector3(30.0f, 0.0f, 0.0f);
  Frame();
  ASSERT_EQ(domain->nWaterSimulationRegions, 1);
  const KyrMath::Sphere3& s = domain->waterSimulationRegions[0].simSphere;
  EXPECT_FLOAT_EQ(s.c.x, 70.0f);
  EXPECT_FLOAT_EQ(s.c.y, 60.0f);
  EXPECT_FLOAT_EQ(s.r, 700.0f);
  EXPECT_GT(human->nInfluencingWSPs, 0);
}

// The craft settles where the buoyancy of its 15 points carries its weight:
// a script summing the points' buoyancy level on flat water against 350 kg
// finds z = -0.0413 (bottom points at -0.27 and side points at -0.1 under).
TEST_F(CraftFrame, RestsAtTheHeightWhereBuoyancyCarriesTheWeight) {
  WaterCraft* c = Add(false, Vector3(60.0f, 60.0f, 0.3f));
  for (int i = 0; i < 300; ++i) Frame();
  EXPECT_NEAR(c->position.z, -0.0413f, 0.01f);
  EXPECT_LT(c->speed, 0.05f);
  EXPECT_EQ(c->GetCraftVsWater(), cWS_PartiallySubmerged);
  EXPECT_TRUE(c->HKP_FoundWater());
  EXPECT_NEAR(c->Get_HKP_WaterRelativeZ(), c->pf_hkp.z, 1e-5f);
  EXPECT_EQ(c->GetAirZ(), 0.0f);
  EXPECT_GT(c->pitchAngle.x, 0.99f);
  EXPECT_GT(c->rollAngle.x, 0.99f);
  EXPECT_GT(c->GetStuckTravelTime(), 5.0f);
  EXPECT_EQ(c->GetStuckThrottleTime(), 0.0f);
}

// Steering from -1 to 1 with handling 0.9 sweeps in T = 0.5009 s: T / dtF
// frames, not at once. The other controls follow at their own rates.
TEST_F(CraftFrame, ControlsSlewTowardTheirTargets) {
  WaterCraft* c = Add(false, Vector3(60.0f, 60.0f, 0.0f));
  const float dtF = FrameStep();
  c->steeringAmount = -1.0f;
  c->SetControllerData(1.0f, 1.0f, 1.0f);
  const int frames = int(std::ceil(0.5009f / dtF));
  c->SetupPhysics(dtF);
  EXPECT_FLOAT_EQ(c->riderShiftY, -2.0f * dtF / 0.5f);  // 0.5 s for a full sweep
  for (int i = 2; i < frames; ++i) c->SetupPhysics(dtF);
  EXPECT_LT(c->steeringAmount, 1.0f);
  EXPECT_EQ(c->riderShiftX, -1.0f);  // 0.18 s for a full sweep
  EXPECT_EQ(c->throttle, 1.0f);      // 0.12 s
  EXPECT_EQ(c->riderShiftY, -1.0f);
  c->SetupPhysics(dtF);
  EXPECT_EQ(c->steeringAmount, 1.0f);
  // Leaning back fully raises the top speed by a tenth; boost by a fifth.
  const float top = c->twk.topEndNominal + 0.5f * c->twk.topEndRange;
  EXPECT_FLOAT_EQ(c->topEndSpeed, top * 1.1f);
  EXPECT_FLOAT_EQ(c->jetThrust, 5500.0f);
  c->SetBoostMode(true);
  c->SetupPhysics(dtF);
  EXPECT_FLOAT_EQ(c->topEndSpeed, top * 1.1f * 1.2f);
  EXPECT_FLOAT_EQ(c->jetThrust, 5500.0f * 1.5f);
  // A throttle modulation scales the wanted throttle.
  c->SetThrottleModulation(0.2f);
  for (int i = 0; i < 10; ++i) c->SetupPhysics(dtF);
  EXPECT_FLOAT_EQ(c->throttle, 0.2f);
}

// The rider's mass box follows the leans, or sits where it is told.
TEST_F(CraftFrame, RiderMassMovesTheCentreOfMass) {
  WaterCraft* c = Add(false, Vector3(60.0f, 60.0f, 0.0f));
  c->SetupPhysics(FrameStep());
  const Vector3 neutral = c->cmOffset;
  EXPECT_NEAR(neutral.x, (270.0f * 0.036f + 80.0f * -0.122f) / 350.0f, 1e-5f);
  c->SetUseExplicitRiderMass(true);
  c->SetRiderMassBodyCenter(Vector3(-0.122f + 1.0f, 0.0f, 0.294f));
  c->SetupPhysics(FrameStep());
  EXPECT_NEAR(c->cmOffset.x - neutral.x, 80.0f / 350.0f, 1e-5f);
  EXPECT_NEAR(c->cmOffset.z, neutral.z, 1e-5f);
}

TEST_F(CraftFrame, SpeedsAreCapped) {
  WaterCraft* c = Add(false, Vector3(60.0f, 60.0f, 0.0f));
  struct Case {
    Vector3 v, out;
  } cases[] = {
      {{50.0f, 0.0f, 0.0f}, {45.0f, 0.0f, 0.0f}},
      {{30.0f, 40.0f, 0.0f}, {27.0f, 36.0f, 0.0f}},
      {{1e30f, -1e30f, 0.0f}, {31.819805f, -31.819805f, 0.0f}},
      {{3.0f, 4.0f, 0.0f}, {3.0f, 4.0f, 0.0f}},
  };
  for (const Case& k : cases) {
    c->linearVelocity = k.v;
    c->ClampLinearVelocity();
    EXPECT_TRUE(c->linearVelocity.Equals(k.out, 1e-3f)) << k.v.x;
  }
  c->RigidBodySimState::SetAngularVelocity(Vector3(0.0f, 6.0f, 8.0f));
  c->SetLinearVelocity(Vector3(0.0f, 0.0f, 50.0f));
  EXPECT_NEAR(c->angularVelocity.Mag(), 4.712389f, 1e-5f);
  EXPECT_TRUE(c->angularMomentum.Equals(c->worldInertiaTensor * c->angularVelocity, 1e-3f));
  EXPECT_FLOAT_EQ(c->speed, 45.0f);
  // A CPU craft climbs at 21 at most.
  WaterCraft* cpu = Add(true, Vector3(20.0f, 20.0f, 0.0f));
  cpu->SetLinearVelocity(Vector3(10.0f, 0.0f, 30.0f));
  EXPECT_FLOAT_EQ(cpu->linearVelocity.z, 21.0f);
  EXPECT_NEAR(cpu->speed, std::sqrt(100.0f + 441.0f), 1e-4f);
}

TEST_F(CraftFrame, WaterStateFromTheBuoyancyPoints) {
  WaterCraft* c = Add(false, Vector3(60.0f, 60.0f, 0.0f));
  struct Case {
    int found, under;
    CraftStateRelativeToWater state;
    float meanDepth;
  } cases[] = {
      {15, 15, cWS_FullySubmerged, 0.5f},     {15, 3, cWS_PartiallySubmerged, 0.5f},
      {15, 0, cWS_FullyOverWater, 0.0f},      {4, 0, cWS_PartiallyOverWater, 0.0f},
      {0, 0, cWS_FarOverWaterOrOverLand, 0.0f},
  };
  for (const Case& k : cases) {
    for (int i = 0; i < 15; ++i) {
      BuoyancyPoint& b = c->buoyancy[i];
      b.flags = i < k.found ? BuoyancyPoint::cFoundWater : 0u;
      b.depth = i < k.under ? 0.25f + 0.5f * float(i % 2) * (k.under > 1 ? 1.0f : 0.0f) : -0.1f;
    }
    if (k.under == 15) {
      for (int i = 0; i < 15; ++i) c->buoyancy[i].depth = 0.5f;
    }
    if (k.under == 3) {
      c->buoyancy[0].depth = 0.25f, c->buoyancy[1].depth = 0.5f, c->buoyancy[2].depth = 0.75f;
    }
    c->PostSimulatePhysics(FrameStep());
    EXPECT_EQ(c->GetCraftVsWater(), k.state) << k.found << " " << k.under;
    EXPECT_NEAR(c->GetAverageAbsDepth(), k.meanDepth, 1e-6f);
  }
}

// A wheelie starts above 8 with the jet 0.75 below to 0.25 above the water
// and the nose more than 30 degrees up; it holds down to 4 and -1.0 .. 0.5.
TEST_F(CraftFrame, WheelieStartsAndHoldsOnItsThresholds) {
  WaterCraft* c = Add(false, Vector3(60.0f, 60.0f, 0.0f));
  struct Step {
    float speed, jetZ, noseSine;
    bool inWheelie;
  } steps[] = {
      {7.9f, 0.0f, 0.6f, false},  {8.5f, 0.3f, 0.6f, false}, {8.5f, 0.0f, 0.5f, false},
      {8.5f, -0.7f, 0.6f, true},  {4.5f, 0.45f, 0.6f, true}, {4.5f, -0.95f, 0.55f, true},
      {3.9f, 0.0f, 0.6f, false},
  };
  const float dtF = FrameStep();
  float expectTime = 0.0f;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.speed << " " << s.jetZ);
    const bool was = c->IsCraftInWheelie();
    c->surfaceSpeed = s.speed;
    c->flight_pa = Vector2(std::sqrt(1.0f - s.noseSine * s.noseSine), s.noseSine);
    c->jetBP->flags = BuoyancyPoint::cFoundWater;
    c->jetBP->z = 0.0f;
    c->jetBP->world_p = Vector3(0.0f, 0.0f, s.jetZ);
    c->PostSimulatePhysics(dtF);
    EXPECT_EQ(c->IsCraftInWheelie(), s.inWheelie);
    expectTime = was ? expectTime + dtF : 0.0f;
    if (was || s.inWheelie) {
      EXPECT_NEAR(c->GetWheelieTime(), expectTime, 1e-6f);
    }
  }
}

TEST_F(CraftFrame, TeleportMarksTheCraftUntilItsNextStep) {
  WaterCraft* human = Add(false, Vector3(60.0f, 60.0f, 0.0f));
  WaterCraft* cpu = Add(true, Vector3(20.0f, 60.0f, 0.0f));
  EXPECT_TRUE(human->physicsFlags & cPhysicsJustTeleported);
  EXPECT_EQ(human->PreviousPosition(), Vector3(60.0f, 60.0f, 0.0f));
  human->SetOrient(KyrMath::Quaternion(Vector3(0.0f, 0.0f, 1.0f), 0.5f));
  human->FindSurroundingWater();
  human->PreSimulatePhysics(FrameStep());
  human->StepPhysics(FrameStep() / 8.0f);
  EXPECT_FALSE(human->physicsFlags & cPhysicsJustTeleported);
  cpu->FindSurroundingWater();
  cpu->PreSimulatePhysics(FrameStep());
  EXPECT_TRUE(cpu->physicsFlags & cPhysicsJustTeleported);
  cpu->StepCpuPhysics(FrameStep() / 4.0f);
  EXPECT_FALSE(cpu->physicsFlags & cPhysicsJustTeleported);
  for (int i = 0; i < human->nContact; ++i) EXPECT_EQ(human->contact[i].prev_p, human->contact[i].world_p);
}

// A CPU craft more than 30 from its first path point jumps onto it, 0.5
// above the undisturbed water, and throttles at 0.5.
TEST_F(CraftFrame, CpuCraftCatchesUpWithItsPath) {
  WaterCraft* c = Add(true, Vector3(20.0f, 20.0f, 0.0f));
  const Vector2 path[2] = {Vector2(60.0f, 20.0f), Vector2(70.0f, 20.0f)};
  c->SetCpuTargetPath(path, 2, 0.5f);
  c->SetupPhysics(FrameStep());
  EXPECT_TRUE(c->position.Equals(Vector3(60.0f, 20.0f, 0.5f), 1e-4f));
  EXPECT_EQ(c->cpu_frame_distanceToTarget, 0.0f);
  EXPECT_EQ(c->throttleTarget, 0.5f);
  EXPECT_TRUE(c->cpu_TargetAngleV.Equals(Vector2(1.0f, 0.0f), 1e-6f));
  // A weak spring does not jump.
  c->Set_cpu_springTensionModulation(0.5f);
  const Vector2 far[1] = {Vector2(110.0f, 20.0f)};
  c->SetCpuTargetPath(far, 1, 0.5f);
  c->SetupPhysics(FrameStep());
  EXPECT_FLOAT_EQ(c->position.x, 60.0f);
  EXPECT_FLOAT_EQ(c->cpu_frame_distanceToTarget, 50.0f);
}

// The CPU heading: an explicit one lives for one set-up; otherwise the path
// half a second ahead; the steering leans toward it (full lock behind).
TEST_F(CraftFrame, CpuCraftSteersTowardItsHeading) {
  WaterCraft* c = Add(true, Vector3(40.0f, 40.0f, 0.0f));
  c->SetCpuTargetAngle(Vector2(0.0f, 1.0f));
  c->SetupPhysics(FrameStep());
  EXPECT_FALSE(c->physicsFlags & cPhysicsCpuTargetAngleExplicit);
  EXPECT_EQ(c->cpu_TargetAngleV, Vector2(0.0f, 1.0f));
  EXPECT_FLOAT_EQ(c->steeringAmountTarget, -2.0f);  // 90 degrees left: g = 1, -4 g clamped
  EXPECT_FLOAT_EQ(c->riderShiftY, 1.0f);
  // Path points 0.1 s apart: k = 5; the heading runs from point 4 to point 5.
  Vector2 pts[8];
  for (int i = 0; i < 8; ++i) pts[i] = Vector2(40.0f + float(i), 40.0f - (i == 5 ? 1.0f : 0.0f));
  c->SetCpuTargetPath(pts, 8, 0.1f);
  c->SetupPhysics(FrameStep());
  EXPECT_TRUE(c->cpu_TargetAngleV.Equals(Vector2(1.0f, -1.0f) * (1.0f / std::sqrt(2.0f)), 1e-5f));
  EXPECT_FLOAT_EQ(c->steeringAmountTarget, 2.0f);  // -4 g with g = -0.707, clamped
  EXPECT_FLOAT_EQ(c->riderShiftY_Target, -1.0f);
  // Behind on the right: full lock to the right.
  const Vector2 behind[2] = {Vector2(39.0f, 39.9f), Vector2(30.0f, 39.0f)};
  c->SetCpuTargetPath(behind, 2, 1.0f);
  c->SetupPhysics(FrameStep());
  EXPECT_FLOAT_EQ(c->steeringAmountTarget, 2.0f);
  // The throttle follows the distance to the first point: 1 from 30 a
  // second on, 0.5 at least.
  EXPECT_FLOAT_EQ(c->throttle, 1.0f);
  const Vector2 near[1] = {Vector2(40.0f + 0.2f * FrameStep(), 40.0f)};
  c->SetCpuTargetPath(near, 1, 1.0f);
  c->SetupPhysics(FrameStep());
  EXPECT_FLOAT_EQ(c->throttle, 0.5f);
}

TEST_F(CraftFrame, CollisionHistoryShiftsEachFrame) {
  WaterCraft* c = Add(false, Vector3(60.0f, 60.0f, 0.0f));
  c->physicsFlags |= cPhysicsJustCollided | cPhysicsJustCollided_2 | cPhysicsJustCollidedCraft;
  c->AddCollisionData(2, 1.0f, 5.0f);
  c->maxFrameImpulseLinearVelocityMag = 3.0f;
  c->FindSurroundingWater();
  c->SetupCollisionInfo();
  EXPECT_EQ(c->physicsFlags & 0x1E000u, uint32_t(cPhysicsJustCollided_1));
  EXPECT_FALSE(c->CollisionType(2));
  EXPECT_EQ(c->GetMaxFrameImpulseLinearVelocityMag(), 0.0f);
  c->SetupCollisionInfo();
  EXPECT_EQ(c->physicsFlags & 0x1E000u, uint32_t(cPhysicsJustCollided_2));
  c->SetupCollisionInfo();
  EXPECT_EQ(c->physicsFlags & 0x1E000u, 0u);
}

// The trick accumulators restart only in the set-up where the trick's flag
// newly comes on.
TEST_F(CraftFrame, TrickAccumulatorRestartsWhenTheFlagComesOn) {
  WaterCraft* c = Add(false, Vector3(60.0f, 60.0f, 0.0f));
  c->FindSurroundingWater();
  c->rollPitchYawAccumulator = Vector3(2.0f, 3.0f, 4.0f);
  c->SetFlipTrickState(1.0f);
  c->PreSimulatePhysics(FrameStep());
  EXPECT_EQ(c->rollPitchYawAccumulator, Vector3(2.0f, 0.0f, 4.0f));
  c->previousSimPhysicsFlags = c->physicsFlags;
  c->rollPitchYawAccumulator.y = 3.0f;
  c->PreSimulatePhysics(FrameStep());
  EXPECT_EQ(c->rollPitchYawAccumulator.y, 3.0f);
  c->SetRollTrickState(-1.0f);
  c->PreSimulatePhysics(FrameStep());
  EXPECT_EQ(c->rollPitchYawAccumulator, Vector3(0.0f, 3.0f, 4.0f));
}

// Nearby craft: the other craft whose hull region meets this one's travel
// box, never the craft itself.
TEST_F(CraftFrame, NearbyCraftAreThoseWithinTheTravelBox) {
  WaterCraft* a = Add(false, Vector3(60.0f, 60.0f, 0.0f));
  WaterCraft* b = Add(true, Vector3(64.0f, 60.0f, 0.0f));
  Add(true, Vector3(80.0f, 60.0f, 0.0f));
  a->FindSurroundingWater();
  a->SetupCollisionInfo();
  ASSERT_EQ(a->nNearbyCraft, 1);
  EXPECT_EQ(a->nearbyCraft[0], b);
}

// At full throttle a craft planes off along its heading, and the emitter
// step turns its wake and jet into a trough and foam on the water.
TEST_F(CraftFrame, DrivingCraftLeavesItsWakeOnTheWater) {
  WaterCraft* c = Add(false, Vector3(20.0f, 60.0f, -0.04f));
  c->SetControllerData(1.0f, 0.0f, 0.0f);
  for (int i = 0; i < 90; ++i) Frame();
  EXPECT_GT(c->speed, 10.0f);
  EXPECT_GT(c->position.x, 40.0f);
  EXPECT_NEAR(c->position.y, 60.0f, 1.0f);
  EXPECT_TRUE(c->IsCraftTouchingWater());
  EXPECT_EQ(c->wakeSource.wake, c->wakeEmitter);
  EXPECT_GT(c->wakeSource.speed, 5.0f);
  float foamMost = 0.0f, lowest = 0.0f;
  for (int i = 0; i < domain->nGridlets; ++i) {
    const Gridlet& g = *domain->gridlets[i];
    if (g.lod != 0) continue;
    for (int j = 0; j < g.ny; ++j) {
      for (int k = 0; k < g.nx; ++k) {
        foamMost = std::max(foamMost, g.ZRow(g.foam, j)[k]);
        lowest = std::min(lowest, g.ZRow(g.zSim[0], j)[k]);
      }
    }
  }
  EXPECT_GT(foamMost, 0.5f);
  EXPECT_LT(lowest, -0.01f);
}

// Over small patches more than 16 meet the craft's influence box: the list
// keeps the first 16 and the points it misses are searched from the root,
// so every buoyancy point still finds the water.
TEST_F(CraftFrame, PatchesBeyondTheListAreSearchedFromTheRoot) {
  WaterCraft* c = Add(false, Vector3(60.0f, 60.0f, 0.0f));
  H2oWriter::WaterDesc d = OndelTest::FlatWater(14, 14, 1.5f, 0.0f, 50.0f, 50.0f);
  d.target = arena.NextAligned();
  WaterFile* fine = OndelTest::LoadWater(OndelTest::Image(d), arena.alloc);
  ASSERT_NE(fine, nullptr);
  domain->waterFile = fine;
  c->FindSurroundingWater();
  EXPECT_EQ(c->nInfluencingWSPs, kMaxInfluencingWSPs);
  EXPECT_TRUE(c->influencingWSPsOverflow);
  c->ComputeForces(FrameStep() / 8.0f);
  for (int i = 0; i < c->nBuoyancy; ++i) EXPECT_TRUE(c->buoyancy[i].flags & BuoyancyPoint::cFoundWater) << i;
  // Over the coarse water the list holds them all.
  domain->waterFile = wf;
  c->FindSurroundingWater();
  EXPECT_FALSE(c->influencingWSPsOverflow);
  EXPECT_EQ(c->nInfluencingWSPs, 4);
}
