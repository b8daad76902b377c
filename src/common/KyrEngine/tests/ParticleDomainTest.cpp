#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <new>

#include "common/KyrCore/Allocators.h"
#include "common/KyrEngine/ZParticleDomain.h"
#include "platform/mem/Memory.h"

using namespace KyrEngine;
using KyrMath::Vector3;

namespace {

constexpr int kPoints = 2000;

// Domains are built in console memory, as the game builds them.
uint8_t* Area() { return Host::Mem::MainMemory() + 0x3800000; }

float DistanceToSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
  const Vector3 ab = b - a;
  float t = ab.Mag2() > 0 ? ((p - a) * ab) / ab.Mag2() : 0.0f;
  t = std::fmax(0.0f, std::fmin(1.0f, t));
  return (p - (a + ab * t)).Mag();
}

TEST(ParticleDomain, PointsLieInTheirDomains) {
  auto* box = new (Area()) ZPDBox(Vector3(0, 0, 0), Vector3(2, 4, 6));
  auto* line = new (Area() + 0x400) ZPDLine(Vector3(1, 1, 1), Vector3(3, 5, 1));
  auto* plane = new (Area() + 0x800) ZPDPlane(Vector3(0, 0, 1), Vector3(4, 0, 1), Vector3(0, 2, 1));
  auto* ring = new (Area() + 0xC00) ZPDRing(Vector3(5, 5, 5), Vector3(2, 0, 0), Vector3(0, 3, 0));
  auto* shell = new (Area() + 0x1000) ZPDSphereShell(Vector3(1, 2, 3), 5, 5, false);
  for (int i = 0; i < kPoints; ++i) {
    Vector3 p;
    box->GetRandomPoint(p);
    ASSERT_TRUE(box->Contains(p)) << p.x << " " << p.y << " " << p.z;
    line->GetRandomPoint(p);
    ASSERT_LT(DistanceToSegment(p, Vector3(1, 1, 1), Vector3(3, 5, 1)), 1e-5f);
    plane->GetRandomPoint(p);
    ASSERT_TRUE(p.z == 1.0f && p.x >= 0 && p.x <= 4 && p.y >= 0 && p.y <= 2);
    ring->GetRandomPoint(p);
    const Vector3 d = p - Vector3(5, 5, 5);
    ASSERT_EQ(d.z, 0.0f);
    ASSERT_GE(d.Mag(), 2.0f - 1e-4f);
    shell->GetRandomPoint(p);
    ASSERT_NEAR((p - Vector3(1, 2, 3)).Mag(), 5.0f, 1e-4f);
    ASSERT_TRUE(shell->Contains(Vector3(1, 2, 8)));
  }
}

TEST(ParticleDomain, Containment) {
  auto* box = new (Area()) ZPDBox(Vector3(0, 0, 0), Vector3(2, 4, 6));
  EXPECT_TRUE(box->Contains(Vector3(1, 1, 1)));
  EXPECT_TRUE(box->Contains(Vector3(2, 4, 6)));
  EXPECT_FALSE(box->Contains(Vector3(2.1f, 1, 1)));
  box->ContentInside(false);
  EXPECT_TRUE(box->Contains(Vector3(2.1f, 1, 1)));
  box->SetPosition(Vector3(10, 0, 0));  // moving the box moves its inside
  box->ContentInside(true);
  EXPECT_TRUE(box->Contains(Vector3(11, 1, 1)));
  auto* plane = new (Area() + 0x400) ZPDPlane(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
  EXPECT_TRUE(plane->Contains(Vector3(3, 3, 0)));  // on the plane
  EXPECT_TRUE(plane->Contains(Vector3(0, 0, 1)));
  EXPECT_FALSE(plane->Contains(Vector3(0, 0, -1)));
  auto* base = new (Area() + 0x800) ZParticleDomain();
  EXPECT_FALSE(base->Contains(Vector3(0, 0, 0)));
}

// A shell of no size gives points on the path of its centre only.
TEST(ParticleDomain, ShellOfNoSizeFollowsItsCentre) {
  auto* shell = new (Area()) ZPDSphereShell(Vector3(0, 0, 0), 0, 0, true);
  shell->Update(Vector3(4, 0, 0));
  for (int i = 0; i < 200; ++i) {
    Vector3 p;
    shell->GetRandomPoint(p);
    ASSERT_TRUE(p.y == 0 && p.z == 0 && p.x >= 0 && p.x <= 4);
    EXPECT_NEAR(p.x, 4.0f - 4.0f * shell->GetInterpolation(), 1e-5f);
  }
}

TEST(ParticleDomain, LinesAreChosenByLength) {
  KyrCore::StackHeap heap;
  heap.SetHeap(Area() + 0x10000, 0x10000);
  KyrCore::ZStackAllocator alloc(&heap);
  Vector3 starts[2] = {Vector3(0, 0, 0), Vector3(0, 10, 0)};
  Vector3 ends[2] = {Vector3(1, 0, 0), Vector3(3, 10, 0)};
  auto* lines = new (Area()) ZPDLines(starts, ends, 2, &alloc);
  int second = 0;
  for (int i = 0; i < kPoints; ++i) {
    Vector3 p;
    lines->GetRandomPoint(p);
    if (p.y == 10.0f) {
      ++second;
      ASSERT_TRUE(p.x >= 0 && p.x <= 3);
    } else {
      ASSERT_TRUE(p.y == 0 && p.x >= 0 && p.x <= 1);
    }
  }
  EXPECT_NEAR(double(second) / kPoints, 0.75, 0.04);
  // Lines of no length are chosen evenly instead of dividing by zero.
  Vector3 dots[2] = {Vector3(1, 1, 1), Vector3(2, 2, 2)};
  auto* points = new (Area() + 0x400) ZPDLines(dots, dots, 2, &alloc);
  int first = 0;
  for (int i = 0; i < kPoints; ++i) {
    Vector3 p;
    points->GetRandomPoint(p);
    ASSERT_TRUE(p == dots[0] || p == dots[1]);
    first += p == dots[0];
  }
  EXPECT_NEAR(double(first) / kPoints, 0.5, 0.05);
}

// Used for both position and velocity, a tandem domain gives the velocity
// from its second segment at the parameter and interpolation of the position.
TEST(ParticleDomain, TandemLinesMatchTheirTwoSegments) {
  auto* t = new (Area()) ZPDTandemLines(Vector3(0, 0, 0), Vector3(10, 0, 0), Vector3(0, 0, 5), Vector3(0, 20, 5));
  t->Update(Vector3(0, 4, 0), Vector3(10, 4, 0), Vector3(0, 0, 7), Vector3(0, 20, 7));
  for (int i = 0; i < 100; ++i) {
    Vector3 pos, vel;
    t->GetRandomPoint(pos);
    t->GetRandomPoint(vel, t);
    const float gen = pos.x / 10.0f;
    const float interp = 1.0f - pos.y / 4.0f;  // 0 = current segment, 1 = previous
    EXPECT_NEAR(vel.y, 20.0f * gen, 1e-3f);
    EXPECT_NEAR(vel.z, 7.0f - 2.0f * interp, 1e-3f);
    EXPECT_FLOAT_EQ(t->GetInterpolation(), t->r_interp);
  }
}

// Each domain reseeds the shared generator from its own (console) address:
// with the shared TT800 position where it was, a domain built at the same
// place gives the same points (so a level draws the same particles every
// run); at another place, other points.
TEST(ParticleDomain, ReseededFromTheirAddress) {
  new (Area() + 0x80) ZParticleDomain();  // the position then cycles every five seedings
  const int position = KyrMath::PseudoRandomNumber::TwistedPosition();
  Vector3 a[5], b[5];
  auto* first = new (Area()) ZPDBox(Vector3(0, 0, 0), Vector3(1, 1, 1));
  for (Vector3& p : a) first->GetRandomPoint(p);
  for (int k = 1; k < 5; ++k) new (Area() + 0x100 * k) ZParticleDomain();
  ASSERT_EQ(KyrMath::PseudoRandomNumber::TwistedPosition(), position);
  auto* again = new (Area()) ZPDBox(Vector3(0, 0, 0), Vector3(1, 1, 1));
  for (Vector3& p : b) again->GetRandomPoint(p);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], b[i]);
  for (int k = 1; k < 5; ++k) new (Area() + 0x100 * k) ZParticleDomain();
  auto* elsewhere = new (Area() + 0x40) ZPDBox(Vector3(0, 0, 0), Vector3(1, 1, 1));
  Vector3 c;
  elsewhere->GetRandomPoint(c);
  EXPECT_NE(c, a[0]);
}

}  // namespace
