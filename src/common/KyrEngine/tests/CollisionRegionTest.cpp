// Collision regions: each shape's segment and swept tests at their edges,
// the mesh sort and face range, the region file's loader and its refusals.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/KyrEngine/CollisionRegion.h"
#include "common/KyrEngine/CollisionRegionFile.h"
#include "common/KyrEngine/tests/CollisionTestKit.h"
#include "crgwriter/CrgWriter.h"

using CollisionTest::MainArena;
using KyrMath::Box3;
using KyrMath::LineSeg3;
using KyrMath::Vector3;

namespace {

CollisionRegionParams BoxParams(int shape, const Box3& box) {
  return CrgWriter::Params(shape, 0, CrgWriter::BoxFrame(box), 0.5f, 0.4f);
}

// A flat square of two faces in z = 0, 10 x 10 from the origin, normal up,
// and a large triangle whose plane arithmetic passes 32 bits.
CrgWriter::RegionDesc SquareMesh() {
  CrgWriter::RegionDesc r;
  r.params = CrgWriter::Params(kCollisionMesh, 0, CrgWriter::ScaleFrame(1.0f, Vector3(0, 0, 0)), 0.5f, 0.4f);
  r.verts = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  r.faces = {{0, 1, 2}, {0, 2, 3}};
  return r;
}

std::vector<uint8_t> Image(const std::vector<CrgWriter::RegionDesc>& regions) {
  CrgWriter::CrgDesc desc;
  desc.regions = regions;
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(CrgWriter::Write(desc, &image, &error)) << error;
  return image;
}

CollisionMesh* LoadMesh(MainArena& arena, const CrgWriter::RegionDesc& mesh) {
  CollisionRegionList list;
  std::string why;
  EXPECT_TRUE(CollisionTest::LoadRegions(arena, Image({mesh}), list, &why)) << why;
  return list.nSolids == 1 ? static_cast<CollisionMesh*>(list.solids[0]) : nullptr;
}

struct Hit {
  bool hit;
  Vector3 p, n;
};

Hit Segment(const CollisionRegion& r, const Vector3& a, const Vector3& b, bool directional) {
  Hit h{false, {0, 0, 0}, {9, 9, 9}};
  h.hit = r.Collision(LineSeg3(a, b), h.p, h.n, directional);
  return h;
}

Hit Swept(const CollisionRegion& r, const Vector3& a, const Vector3& b, const Vector3& pa, const Vector3& pb) {
  Hit h{false, {0, 0, 0}, {9, 9, 9}};
  h.hit = r.Collision(LineSeg3(a, b), pa, pb, h.p, h.n);
  return h;
}

void ExpectNear(const Vector3& got, const Vector3& want) {
  EXPECT_TRUE(got.Equals(want, 1e-4f)) << "got (" << got.x << ", " << got.y << ", " << got.z << ") want (" << want.x
                                       << ", " << want.y << ", " << want.z << ")";
}

}  // namespace

// Each shape at the edges of its tests: the direction and one-way rules, the
// normal without its component along the segment, the short cylinder test,
// the cube passed straight through, the mesh's directional-only rule.
TEST(CollisionRegion, ShapesAtTheirEdges) {
  MainArena arena;
  const CollisionRegionParams plane = BoxParams(kCollisionPlane, Box3(0, 0, -1, 10, 10, 1));
  const CollisionRegionParams sphere = BoxParams(kCollisionSphere, Box3(-1, -1, -1, 1, 1, 1));
  const CollisionRegionParams cylinder = BoxParams(kCollisionCylinder, Box3(-1, -1, 0, 1, 1, 4));
  const CollisionRegionParams cube = BoxParams(kCollisionCube, Box3(0, 0, 0, 2, 2, 2));
  const CollisionRegionParams plain = BoxParams(7, Box3(0, 0, 0, 2, 2, 2));
  const float s = std::sqrt(0.75f), r2 = std::sqrt(0.5f);
  const Vector3 kAny(9, 9, 9);

  struct Case {
    const char* what;
    const CollisionRegionParams* params;
    bool oneWay;
    Vector3 a, b;
    bool directional;
    bool hit;
    Vector3 p, n;  // n = kAny: not checked
  } cases[] = {
      {"plane from the front", &plane, true, {5, 5, 1}, {5, 5, -1}, true, true, {5, 5, 0}, {0, 0, 1}},
      {"plane from behind, one-way", &plane, true, {5, 5, -1}, {5, 5, 1}, true, false, {}, kAny},
      {"plane from behind, a trigger", &plane, false, {5, 5, -1}, {5, 5, 1}, true, true, {5, 5, 0}, {0, 0, 1}},
      {"plane from behind, not directional", &plane, true, {5, 5, -1}, {5, 5, 1}, false, true, {5, 5, 0}, {0, 0, 1}},
      {"plane beside its edge", &plane, true, {11, 5, 1}, {11, 5, -1}, true, false, {}, kAny},
      {"sphere along a diameter", &sphere, true, {-3, 0, 0}, {3, 0, 0}, false, true, {-1, 0, 0}, {0, 0, 0}},
      {"sphere off centre", &sphere, true, {-3, 0.5f, 0}, {3, 0.5f, 0}, false, true, {-s, 0.5f, 0}, {0, 1, 0}},
      {"sphere off centre, directional", &sphere, true, {-3, 0.5f, 0}, {3, 0.5f, 0}, true, true, {-s, 0.5f, 0},
       {-s, 0.5f, 0}},
      {"cylinder, short, inside", &cylinder, true, {0, 0, 1}, {0, 0, 1.5f}, false, false, {}, kAny},
      {"cylinder, short, directional", &cylinder, true, {-1.2f, 0, 2}, {-0.9f, 0, 2}, true, true, {-1, 0, 2},
       {-1, 0, 0}},
      {"cylinder through", &cylinder, true, {-3, 0, 2}, {3, 0, 2}, false, true, {-1, 0, 2}, kAny},
      {"cube entered", &cube, true, {-1, 1, 1}, {1, 1, 1}, true, true, {0, 1, 1}, {-1, 0, 0}},
      {"cube missed", &cube, true, {-1, 3, 1}, {3, 3, 1}, true, false, {}, kAny},
      {"shape code 7", &plain, true, {-1, 1, 1}, {1, 1, 1}, false, false, {}, kAny},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CollisionRegion* r = CollisionRegion::CreateCollisionRegion(&arena.alloc, c.params);
    r->SetFlag(CollisionRegion::cOneWay, c.oneWay);
    const Hit h = Segment(*r, c.a, c.b, c.directional);
    EXPECT_EQ(h.hit, c.hit);
    if (!h.hit || !c.hit) continue;
    ExpectNear(h.p, c.p);
    if (c.n != kAny) ExpectNear(h.n, c.n);
  }

  // The swept plane: the same crossing hits only when the earlier position
  // of that point lay on the normal's side; the normal loses its component
  // along the segment.
  CollisionRegion* pl = CollisionRegion::CreateCollisionRegion(&arena.alloc, &plane);
  Hit h = Swept(*pl, {5, 5, 1}, {7, 5, -1}, {5, 5, 3}, {7, 5, 1});
  EXPECT_TRUE(h.hit);
  ExpectNear(h.p, {6, 5, 0});
  ExpectNear(h.n, {r2, 0, r2});
  EXPECT_FALSE(Swept(*pl, {5, 5, 1}, {7, 5, -1}, {5, 5, -1}, {7, 5, -3}).hit);

  // The cube passed straight through along x: the faces cancel, and the
  // earlier position (above) decides through the midpoint.
  CollisionRegion* cb = CollisionRegion::CreateCollisionRegion(&arena.alloc, &cube);
  h = Swept(*cb, {-1, 1, 1}, {3, 1, 1}, {-1, 1, 5}, {3, 1, 5});
  EXPECT_TRUE(h.hit);
  ExpectNear(h.p, {1, 1, 1});
  ExpectNear(h.n, {0, 0, 1});
  // A diagonal pass blends entry and exit.
  h = Swept(*cb, {-1, 0.5f, 1}, {1.5f, 3, 1}, {-1, 0.5f, 1}, {1.5f, 3, 1});
  EXPECT_TRUE(h.hit);
  EXPECT_NEAR(h.n.Mag(), 1.0f, 1e-5f);

  // The plain region keeps its frame's box and never collides, swept or not.
  CollisionRegion* pr = CollisionRegion::CreateCollisionRegion(&arena.alloc, &plain);
  EXPECT_FALSE(Swept(*pr, {-1, 1, 1}, {1, 1, 1}, {-2, 1, 1}, {0, 1, 1}).hit);
  EXPECT_NEAR(pr->boundingBox.mn.x, -0.01f, 1e-6f);
  EXPECT_NEAR(pr->boundingBox.mx.z, 2.01f, 1e-6f);
}

// Moving a region replaces its primitive and its box; the record stays.
TEST(CollisionRegion, SetTransformMovesShapeAndBox) {
  MainArena arena;
  const CollisionRegionParams cube = BoxParams(kCollisionCube, Box3(0, 0, 0, 2, 2, 2));
  CollisionRegion* r = CollisionRegion::CreateCollisionRegion(&arena.alloc, &cube);
  r->SetTransform(KyrMath::Matrix43::Trx(Vector3(10, 0, 0)));
  EXPECT_NEAR(r->boundingBox.mn.x, 9.99f, 1e-5f);
  EXPECT_NEAR(r->boundingBox.mx.x, 12.01f, 1e-5f);
  EXPECT_FALSE(Segment(*r, {-1, 1, 1}, {1, 1, 1}, true).hit);
  EXPECT_TRUE(Segment(*r, {9, 1, 1}, {11, 1, 1}, true).hit);
  ExpectNear(r->Center(), {1, 1, 1});  // from the record
}

// The mesh: a hit from the front at the crossing, nothing from behind or
// undirected; a face range that meets nothing tests nothing.
TEST(CollisionRegion, MeshTestAndFaceRange) {
  MainArena arena;
  CollisionMesh* mesh = LoadMesh(arena, SquareMesh());
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->iStartFace, 0);
  EXPECT_EQ(mesh->iEndFace, 2);
  ExpectNear(mesh->boundingBox.mx, {10.01f, 10.01f, 0.01f});

  Hit h = Segment(*mesh, {5, 2, 1}, {5, 2, -1}, true);
  EXPECT_TRUE(h.hit);
  ExpectNear(h.p, {5, 2, 0});
  ExpectNear(h.n, {0, 0, 1});
  EXPECT_FALSE(Segment(*mesh, {5, 2, -1}, {5, 2, 1}, true).hit);
  EXPECT_FALSE(Segment(*mesh, {5, 2, 1}, {5, 2, -1}, false).hit);
  EXPECT_FALSE(Segment(*mesh, {15, 2, 1}, {15, 2, -1}, true).hit);

  KyrMath::SVector2 range;
  mesh->SetBounds(Box3(4, 1, -1, 6, 3, 1), range);
  EXPECT_LT(range.x, range.y);
  EXPECT_TRUE(Segment(*mesh, {5, 2, 1}, {5, 2, -1}, true).hit);
  mesh->SetBounds(Box3(40, 40, -1, 50, 50, 1), range);
  EXPECT_EQ(range, KyrMath::SVector2(2, 0));
  EXPECT_FALSE(Segment(*mesh, {5, 2, 1}, {5, 2, -1}, true).hit);
  mesh->SetFaceRange(KyrMath::SVector2(0, 2));
  EXPECT_TRUE(Segment(*mesh, {5, 2, 1}, {5, 2, -1}, true).hit);
  // A segment beyond the 16-bit local range never collides.
  EXPECT_FALSE(Segment(*mesh, {5, 2, 40000}, {5, 2, -1}, true).hit);
}

// A face some 4000 local units across, crossed 100 units above its plane:
// the plane distance is about 1.6e11, far past 32 bits.
TEST(CollisionRegion, MeshArithmeticOnLargeFaces) {
  MainArena arena;
  CrgWriter::RegionDesc big;
  big.params = CrgWriter::Params(kCollisionMesh, 0, CrgWriter::ScaleFrame(0.1f, Vector3(0, 0, 0)), 0.5f, 0.4f);
  big.verts = {{-20000, -20000, 0}, {20000, -20000, 0}, {0, 20000, 0}};
  big.faces = {{0, 1, 2}};
  CollisionMesh* mesh = LoadMesh(arena, big);
  ASSERT_NE(mesh, nullptr);
  const Hit h = Segment(*mesh, {0, 0, 10}, {0, 0, -10}, true);
  EXPECT_TRUE(h.hit);
  ExpectNear(h.p, {0, 0, 0});
  ExpectNear(h.n, {0, 0, 1});
  EXPECT_FALSE(Segment(*mesh, {0, 0, -10}, {0, 0, 10}, true).hit);
}

// The sort: vertices along the widest axis (x before y before z on ties),
// faces renumbered, turned to lead with their smallest index, then sorted.
TEST(CollisionRegion, MeshSortAndFaceRotation) {
  MainArena arena;
  struct Case {
    const char* what;
    std::vector<KyrMath::SVector3> verts;
    std::vector<std::array<int16_t, 3>> faces;
    std::vector<KyrMath::SVector3> sortedVerts;
    std::vector<std::array<int16_t, 3>> sortedFaces;
  } cases[] = {
      {"x and y ranges equal: along x", {{0, 5, 0}, {5, 0, 1}, {3, 3, 0}}, {{0, 1, 2}},
       {{0, 5, 0}, {3, 3, 0}, {5, 0, 1}}, {{0, 2, 1}}},
      {"y and z equal, above x: along y", {{0, 0, 5}, {1, 5, 0}, {0, 3, 3}}, {{0, 1, 2}},
       {{0, 0, 5}, {0, 3, 3}, {1, 5, 0}}, {{0, 2, 1}}},
      {"z widest", {{0, 0, 9}, {1, 1, 0}, {0, 0, 4}}, {{2, 1, 0}},
       {{1, 1, 0}, {0, 0, 4}, {0, 0, 9}}, {{0, 2, 1}}},
      {"rotations with the identity order", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
       {{1, 3, 2}, {3, 1, 2}, {2, 3, 1}, {0, 2, 3}},
       {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {{0, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 3, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CrgWriter::RegionDesc r;
    r.params = CrgWriter::Params(kCollisionMesh, 0, CrgWriter::ScaleFrame(1.0f, Vector3(0, 0, 0)), 0.5f, 0.4f);
    r.verts = c.verts;
    r.faces = c.faces;
    CollisionMesh* mesh = LoadMesh(arena, r);
    ASSERT_NE(mesh, nullptr);
    const CollisionMeshData& m = *mesh->meshData;
    for (size_t i = 0; i < c.sortedVerts.size(); ++i) EXPECT_EQ(m.verts.get()[i], c.sortedVerts[i]) << i;
    for (size_t i = 0; i < c.sortedFaces.size(); ++i)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(m.faces.get()[i].iv[k], c.sortedFaces[i][k]) << i << "," << k;
  }
}

// A sound file: solids and triggers apart in file order, the static mesh
// attached and boxed, a material beyond the craft's classes recorded as 0.
TEST(CollisionRegionFile, LoadsSolidsTriggersAndMeshes) {
  MainArena arena;
  CrgWriter::RegionDesc cube, trigger;
  cube.params = BoxParams(kCollisionCube, Box3(0, 0, 0, 2, 2, 2));
  cube.params.mat_type = 9;
  trigger.params = CrgWriter::Params(kCollisionSphere, 3, CrgWriter::BoxFrame(Box3(5, 5, 5, 6, 6, 6)), 0, 0);
  trigger.params.mat_type = cMaterialMetal;
  CollisionRegionList list;
  std::string why;
  ASSERT_TRUE(CollisionTest::LoadRegions(arena, Image({cube, trigger, SquareMesh()}), list, &why)) << why;
  ASSERT_EQ(list.nSolids, 2);
  ASSERT_EQ(list.nTriggers, 1);
  EXPECT_EQ(list.solids[0]->GetRegionType(), kCollisionCube);
  EXPECT_EQ(list.solids[0]->Mat_type(), 0.0f);
  EXPECT_EQ(list.triggers[0]->GetObjectType(), 3);
  EXPECT_EQ(list.triggers[0]->Mat_type(), float(cMaterialMetal));
  EXPECT_TRUE(list.triggers[0]->OneWay());
  auto* mesh = static_cast<CollisionMesh*>(list.solids[1]);
  ASSERT_NE(mesh->meshData, nullptr);
  EXPECT_EQ(mesh->meshData->nFaces, 2);
  EXPECT_TRUE(mesh->boundingBox.NotEmpty());

  CrgWriter::CrgDesc none;
  std::vector<uint8_t> empty;
  ASSERT_TRUE(CrgWriter::Write(none, &empty, &why));
  ASSERT_TRUE(CollisionTest::LoadRegions(arena, empty, list, &why)) << why;
  EXPECT_EQ(list.nSolids + list.nTriggers, 0);
}

// Damaged files are refused before anything is written or made, naming
// the fault.
TEST(CollisionRegionFile, DamagedFilesAreRefused) {
  CrgWriter::RegionDesc cube;
  cube.params = BoxParams(kCollisionCube, Box3(0, 0, 0, 2, 2, 2));
  CrgWriter::RegionDesc mesh = SquareMesh();
  const std::vector<uint8_t> good = Image({cube, mesh});
  // Offsets: header 16, cube record 16..88, mesh record 88..160, blob from
  // 160 (nVerts at 162, nFaces at 164, vertices from 176, faces from 200).
  auto put16 = [](std::vector<uint8_t>& b, size_t at, int v) {
    const int16_t x = int16_t(v);
    std::memcpy(&b[at], &x, 2);
  };
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  auto putf = [](std::vector<uint8_t>& b, size_t at, float v) { std::memcpy(&b[at], &v, 4); };
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* says;
  } cases[] = {
      {"ident", [&](auto& b) { put32(b, 0, 208); }, "ident 208, not 207"},
      {"short header", [](auto& b) { b.resize(12); }, "shorter than the header"},
      {"negative count", [&](auto& b) { put32(b, 12, 0xFFFFFFFFu); }, "negative region count"},
      {"count beyond the records", [&](auto& b) { put32(b, 12, 3); }, "region 2 of 3: record at"},
      {"blob cut short", [](auto& b) { b.resize(190); }, "region 1: mesh of 4 vertices and 2 faces"},
      {"face past the vertices", [&](auto& b) { put16(b, 200 + 4, 4); }, "face 0 names vertex 4 of 4"},
      {"negative face index", [&](auto& b) { put16(b, 200 + 6, -1); }, "face 1 names vertex -1 of 4"},
      {"too many faces",
       [&](auto& b) {
         put16(b, 164, 32768);
         b.resize(160 + 16 + 6 * (4 + 32768) + 4, 0);
       },
       "32768 mesh faces, more than 32767"},
      {"not finite", [&](auto& b) { putf(b, 16 + 48, NAN); }, "surface value not finite"},
      {"frame not finite", [&](auto& b) { putf(b, 16, INFINITY); }, "frame value 0 not finite"},
      {"outside the world", [&](auto& b) { putf(b, 16 + 36, 1e6f); }, "outside the world bound"},
      {"mesh outside the world", [&](auto& b) { putf(b, 88, 1e4f); }, "region 1: box"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainArena arena;
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    void* mem = arena.Copy(bad);
    const std::vector<uint8_t> before(static_cast<uint8_t*>(mem), static_cast<uint8_t*>(mem) + bad.size());
    CollisionRegionList list;
    char diag[256] = {};
    EXPECT_FALSE(CollisionRegionFile::Load(mem, bad.size(), "BAD.CRG", &arena.alloc, list, diag, sizeof diag));
    EXPECT_NE(std::string(diag).find("BAD.CRG: damaged region file: "), std::string::npos) << diag;
    EXPECT_NE(std::string(diag).find(c.says), std::string::npos) << diag;
    EXPECT_EQ(list.nSolids + list.nTriggers, 0);
    EXPECT_EQ(std::memcmp(mem, before.data(), bad.size()), 0);
  }
}

// Random damage never crashes the loader: it refuses or it loads.
TEST(CollisionRegionFile, FuzzedImagesLoadOrAreRefused) {
  CrgWriter::RegionDesc cube, sphere;
  cube.params = BoxParams(kCollisionCube, Box3(0, 0, 0, 2, 2, 2));
  sphere.params = BoxParams(kCollisionSphere, Box3(4, 0, 0, 6, 2, 2));
  const std::vector<uint8_t> good = Image({cube, SquareMesh(), sphere});
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  MainArena arena;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bad = good;
    const int flips = 1 + int(next() % 4);
    for (int k = 0; k < flips; ++k) bad[next() % bad.size()] = uint8_t(next() >> 24);
    if (next() % 8 == 0) bad.resize(next() % bad.size());
    arena.heap.SetHeap(Host::Mem::MainMemory() + 0x02000000u, 0x01000000);
    CollisionRegionList list;
    if (CollisionRegionFile::Load(arena.Copy(bad), bad.size(), "fuzz", &arena.alloc, list)) {
      for (int i = 0; i < list.nSolids; ++i) Segment(*list.solids[i], {-1, 1, 1}, {3, 1, 1}, true);
    }
  }
}
