// Terrain height grids: the window, sample heights and seams, the surface
// inside a sub-cell, point and segment tests, missing ground, overlapping
// sets, and the terrain file's validation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/KyrEngine/AACollisionGrid.h"
#include "common/KyrEngine/tests/CollisionTestKit.h"
#include "cotwriter/CotWriter.h"

using CollisionTest::MainArena;
using KyrMath::Box3;
using KyrMath::LineSeg3;
using KyrMath::Vector3;

namespace {

// Cells of 10 with subdivision 4 over 4 x 4 cells from the origin, heights
// in hundredths.
CotWriter::CotDesc Cover() {
  CotWriter::CotDesc d;
  d.cellSize = 10.0f;
  d.maxDiv = 4;
  d.heightUnit = 0.01f;
  d.nX = 4;
  d.nY = 4;
  return d;
}

std::vector<uint8_t> Image(const CotWriter::CotDesc& d) {
  std::vector<uint8_t> image;
  std::string error;
  EXPECT_TRUE(CotWriter::Write(d, &image, &error)) << error;
  return image;
}

std::vector<uint8_t> Parse(const std::string& text) {
  CotWriter::CotDesc d;
  std::string error;
  EXPECT_TRUE(CotWriter::ParseDescription(text, "", &d, &error)) << error;
  return Image(d);
}

// A client over the sets, its window centred at (20, 20).
struct Client {
  std::vector<const AACollisionGridSet*> sets;
  AACollisionGridClient c;
  explicit Client(std::vector<const AACollisionGridSet*> s) : sets(std::move(s)) {
    c.SetGridSets(sets.data(), int(sets.size()));
    c.SetBounds(Box3(15, 15, -1, 24, 24, 1));
  }
  // The height the point test reports under (x, y).
  float Height(float x, float y) {
    CollisionInfo info{};
    EXPECT_TRUE(c.Collision(Vector3(x, y, -100.0f), info));
    return info.collisionPoint.z;
  }
};

// A height for each global sample position that no interpolation of its
// neighbours reproduces.
float Bumpy(float x, float y) {
  const int i = int(std::floor(x / 2.5f)), j = int(std::floor(y / 2.5f));
  return 1.0f + 0.1f * float((i * 7 + j * 3) % 5);
}

}  // namespace

TEST(TerrainGrid, WindowAndSamples) {
  MainArena arena;
  CotWriter::CotDesc d = Cover();
  CotWriter::AddCells(&d, 0, 0, 4, 4, CotWriter::CellDesc{}, Bumpy);
  const AACollisionGridSet* set = CollisionTest::LoadTerrain(arena, Image(d));
  ASSERT_NE(set, nullptr);
  Client cl({set});
  EXPECT_EQ(cl.c.center, KyrMath::Vector2(20, 20));
  EXPECT_EQ(cl.c.boundingBox, KyrMath::Box2(10, 10, 30, 30));
  EXPECT_EQ(cl.c.quadrants[AACollisionGridClient::cRightUpper].xIndex, 2);
  EXPECT_EQ(cl.c.quadrants[AACollisionGridClient::cLeftLower].yIndex, 1);

  // 3.75 right of (and above) the centre: u = 1.5, quadrant-local 1.0, sample
  // (1, 1) of the right-upper cell exactly.
  EXPECT_NEAR(cl.Height(23.75f, 23.75f), Bumpy(23.75f, 23.75f), 0.006f);
  // A box that stays inside the window keeps it; one that leaves moves it.
  cl.c.SetBounds(Box3(12, 12, -1, 13, 13, 1));
  EXPECT_EQ(cl.c.center, KyrMath::Vector2(20, 20));
  cl.c.SetBounds(Box3(31, 12, -1, 32, 13, 1));
  EXPECT_EQ(cl.c.center, KyrMath::Vector2(30, 20));
  EXPECT_EQ(cl.c.quadrants[AACollisionGridClient::cRightUpper].xIndex, 3);
}

// The surface inside a sub-cell: the split along the diagonal whose corners
// differ less, and the triangle the point lies in.
TEST(TerrainGrid, SurfaceInsideASubCell) {
  AACollisionGridClient c;
  c.gridSize = 10.0f;
  c.maxDiv = 4.0f;
  struct Case {
    float a, b, cc, d, fx, fy, height;
  } cases[] = {
      {0, 1, 1, 0, 0.25f, 0.5f, 0.25f},   // a-d split, triangle a, b, d
      {0, 1, 1, 0, 0.75f, 0.5f, 0.25f},   // a-d split, triangle a, c, d
      {0, 1, 1, 4, 0.25f, 0.25f, 0.5f},   // b-c split, triangle a, b, c
      {0, 1, 1, 4, 0.75f, 0.75f, 2.5f},   // b-c split, triangle b, c, d
  };
  for (const Case& k : cases) {
    CollisionInfo info{};
    EXPECT_TRUE(c.FindIntersection(k.a, k.b, k.cc, k.d, k.fx, k.fy, -10.0f, info, true));
    EXPECT_NEAR(info.collisionPoint.z, k.height, 1e-5f) << k.a << k.b << k.cc << k.d << " " << k.fx << "," << k.fy;
  }
  CollisionInfo info{};
  c.FindIntersection(0, 1, 1, 0, 0.25f, 0.5f, 0.0f, info, false);
  EXPECT_TRUE(info.collisionNormal.Equals(Vector3(1, -1, 2.5f).Normalized(), 1e-5f));
  // Below: a point above the surface, or above all three corners, misses.
  EXPECT_FALSE(c.FindIntersection(0, 1, 1, 0, 0.25f, 0.5f, 0.5f, info, true));
  EXPECT_FALSE(c.FindIntersection(0, 1, 1, 0, 0.25f, 0.5f, 1.5f, info, true));
}

// Seams mix the neighbouring cells' samples; a coarse cell serves two
// sub-cell positions per sample.
TEST(TerrainGrid, SeamsAndCoarseCells) {
  MainArena arena;
  const AACollisionGridSet* set = CollisionTest::LoadTerrain(
      arena, Parse("cell 10\ndiv 4\nunit 0.01\nsize 4 4\nflat 1 0 0 2 4\nflat 2 2 0 4 4\n"
                   "subdiv 2\nsamples 1 1 1.0 1.5 2.0 2.5\n"));
  ASSERT_NE(set, nullptr);
  Client cl({set});
  // Half a sub-cell either side of x = 20: left cells at 1, right at 2.
  EXPECT_NEAR(cl.Height(20.5f, 23.75f), 1.7f, 1e-4f);
  EXPECT_NEAR(cl.Height(19.5f, 23.75f), 1.3f, 1e-4f);
  EXPECT_NEAR(cl.Height(18.0f, 23.75f), 1.0f, 1e-4f);
  EXPECT_NEAR(cl.Height(22.0f, 23.75f), 2.0f, 1e-4f);
  // The centre seam, all four cells around it: left-lower's last sample 2.5,
  // left-upper 1, the right cells 2; the split along a-d, triangle a, c, d.
  EXPECT_NEAR(cl.Height(20.0f, 20.0f), 2.25f, 1e-4f);
  // Cell (1, 1), subdivision 2 under maximum 4: positions 0 and 1 read one
  // sample, 2 the next.
  const auto q = AACollisionGridClient::cLeftLower;
  EXPECT_NEAR(cl.c.GetGridSetZ(q, 0, 0), 1.0f, 1e-4f);
  EXPECT_NEAR(cl.c.GetGridSetZ(q, 1, 0), 1.0f, 1e-4f);
  EXPECT_NEAR(cl.c.GetGridSetZ(q, 2, 0), 1.5f, 1e-4f);
  EXPECT_NEAR(cl.c.GetGridSetZ(q, 3, 3), 2.5f, 1e-4f);
}

// Segments: a directional end under the ground reports its own z; short
// moves are tested at their end only; longer ones where they cross
// sub-cell boundaries.
TEST(TerrainGrid, SegmentTests) {
  MainArena arena;
  const AACollisionGridSet* set = CollisionTest::LoadTerrain(arena, Parse("cell 10\nsize 4 4\nflat 1 0 0 4 4\n"));
  ASSERT_NE(set, nullptr);
  Client cl({set});
  CollisionInfo info{};
  EXPECT_TRUE(cl.c.Collision(LineSeg3(Vector3(25, 25, 3), Vector3(25.1f, 25, 0.5f)), info, true));
  EXPECT_FLOAT_EQ(info.collisionPoint.z, 0.5f);
  EXPECT_FALSE(cl.c.Collision(LineSeg3(Vector3(25, 25, 3), Vector3(25.05f, 25.05f, 0.5f)), info, false));
  EXPECT_TRUE(cl.c.Collision(LineSeg3(Vector3(25, 25, 3), Vector3(25.05f, 25.05f, 0.5f)), info, true));
  // Boundaries at 22.5, 25, 27.5: the first under the ground is 27.5.
  EXPECT_TRUE(cl.c.Collision(LineSeg3(Vector3(21, 25, 3), Vector3(29, 25, 0.5f)), info, false));
  EXPECT_NEAR(info.collisionPoint.x, 27.5f, 1e-4f);
  EXPECT_NEAR(info.collisionPoint.z, 3.0f - 6.5f / 8.0f * 2.5f, 1e-4f);
  EXPECT_FALSE(cl.c.Collision(LineSeg3(Vector3(21, 25, 3), Vector3(29, 25, 1.5f)), info, false));
  // The box test: samples at or above the box's bottom.
  EXPECT_TRUE(cl.c.BoxCollides(Box3(24, 24, 0.5f, 26, 26, 2)));
  EXPECT_FALSE(cl.c.BoxCollides(Box3(24, 24, 1.5f, 26, 26, 2)));
}

// Where no cell is stored the ground is solid without a height; a seam with
// one cell is a wall facing it; a missing sample is filled by an overlapping
// set, else it is a wall too. No sets: nothing at all.
TEST(TerrainGrid, MissingGroundAndOverlaps) {
  MainArena arena;
  const AACollisionGridSet* left = CollisionTest::LoadTerrain(
      arena, Parse("cell 10\nsize 4 4\nsurface 0.4 0.2\nmaterial wood\nflat 1 0 0 2 4\n"
                   "samples 1 1 - 1 1 1  1 1 1 1  1 1 1 1  1 1 1 1\n"));
  const AACollisionGridSet* under = CollisionTest::LoadTerrain(arena, Parse("cell 10\nsize 4 4\nflat 3 0 0 4 4\n"));
  ASSERT_NE(left, nullptr);
  ASSERT_NE(under, nullptr);
  Client cl({left});
  CollisionInfo info{};
  EXPECT_TRUE(cl.c.Collision(Vector3(25, 15, 50), info));
  EXPECT_EQ(info.collisionPoint.z, AACollisionGridClient::kNoHeight);
  EXPECT_EQ(info.collisionNormal, Vector3(0, 0, 0));
  EXPECT_EQ(info.COR, 0.0f);
  // The seam at x = 20 with only the left cell: a wall facing -x, the left
  // cell's surface.
  EXPECT_TRUE(cl.c.Collision(Vector3(20.2f, 15, 50), info));
  EXPECT_EQ(info.collisionPoint.z, AACollisionGridClient::kNoHeight);
  EXPECT_EQ(info.collisionNormal, Vector3(-1, 0, 0));
  EXPECT_NEAR(info.COR, 0.2f, 0.005f);
  EXPECT_EQ(info.mat_type, cMaterialWood);
  // Sample (0, 0) of cell (1, 1) is missing: a wall, unless a set below has it.
  EXPECT_EQ(cl.c.GetGridSetZ(AACollisionGridClient::cLeftLower, 0, 0), AACollisionGridClient::kNoHeight);
  Client both({left, under});
  EXPECT_NEAR(both.c.GetGridSetZ(AACollisionGridClient::cLeftLower, 0, 0), 3.0f, 1e-4f);
  EXPECT_NEAR(both.c.GetGridSetZ(AACollisionGridClient::cLeftLower, 1, 0), 1.0f, 1e-4f);
  EXPECT_NEAR(both.Height(25, 15), 3.0f, 1e-4f);

  float h;
  Vector3 n;
  EXPECT_FALSE(cl.c.GetHeightAtPos(Vector3(25, 15, 0), h, n));
  EXPECT_EQ(h, AACollisionGridClient::kNoHeight);
  EXPECT_EQ(n, Vector3(0, 0, 1));
  EXPECT_TRUE(cl.c.GetHeightAtPos(Vector3(5, 5, 0), h, n));
  EXPECT_NEAR(h, 1.0f, 1e-4f);
  EXPECT_FALSE(cl.c.GetHeightAtPos(Vector3(NAN, 5, 0), h, n));

  AACollisionGridClient none;
  EXPECT_FALSE(none.SetBounds(Box3(0, 0, 0, 1, 1, 1)));
  EXPECT_FALSE(none.GetHeightAtPos(Vector3(5, 5, 0), h, n));
  EXPECT_EQ(h, -AACollisionGridClient::kNoHeight);
  EXPECT_EQ(n, Vector3(0, 0, 1));
}

// The cell left of (or below) a set is no cell of it: columns count down
// from the set's corner, not towards it.
TEST(TerrainGrid, NothingLeftOfASet) {
  MainArena arena;
  const AACollisionGridSet* set =
      CollisionTest::LoadTerrain(arena, Parse("cell 10\norigin 10 10 0\nsize 2 2\nflat 1 0 0 2 2\n"));
  ASSERT_NE(set, nullptr);
  AACollisionGridClient c;
  const AACollisionGridSet* sets[] = {set};
  c.SetGridSets(sets, 1);
  float h;
  Vector3 n;
  EXPECT_TRUE(c.GetHeightAtPos(Vector3(15, 15, 0), h, n));
  EXPECT_FALSE(c.GetHeightAtPos(Vector3(5, 15, 0), h, n));
  EXPECT_FALSE(c.GetHeightAtPos(Vector3(15, 5, 0), h, n));
}

// Damaged terrain files are refused before anything is written, naming
// the fault; the structural messages are the set check's own.
TEST(TerrainGridFile, DamagedFilesAreRefused) {
  // 3 x 2 cells: row 0 holds columns 0-1, row 1 column 2. Layout: header 84,
  // zValueIndex 84, yRunIndex 92, yGridIndex 96, runs 100, cells 108,
  // samples 132..180.
  const std::vector<uint8_t> good =
      Parse("cell 10\ndiv 4\nsize 3 2\nmaterial 9\nweight 3\nflat 1 0 0 2 1\nflat 2 2 1 3 2\n");
  ASSERT_EQ(good.size(), 180u);
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
  auto put16 = [](std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); };
  auto putf = [](std::vector<uint8_t>& b, size_t at, float v) { std::memcpy(&b[at], &v, 4); };
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* says;
  } cases[] = {
      {"short header", [](auto& b) { b.resize(80); }, "shorter than the header"},
      {"bounds not finite", [&](auto& b) { putf(b, 0, NAN); }, "header value 0 not finite"},
      {"maxDiv 0", [&](auto& b) { put32(b, 36, 0); }, "Invalid dimension in gridSet!"},
      {"no rows", [&](auto& b) { put32(b, 44, 0); }, "Invalid dimension in gridSet!"},
      {"arrays past the end", [](auto& b) { b.resize(179); }, "arrays end at 180, beyond the file's 179 bytes"},
      {"cells not square", [&](auto& b) { putf(b, 28, 12.0f); }, "not square and positive"},
      {"bounds before rows", [&](auto& b) { put32(b, 40, 2); put32(b, 88, 0); }, "Bad bounding box in gridSet!"},
      {"row 0 samples", [&](auto& b) { put32(b, 84, 49); }, "Bad zvalue index in gridSet! (row 0)"},
      {"row 1 samples go back", [&](auto& b) { put32(b, 88, 16); }, "Bad zvalue index in gridSet! (row 1)"},
      {"run index", [&](auto& b) { put16(b, 94, 3); }, "Bad run index in gridSet! (row 1)"},
      {"grid index", [&](auto& b) { put16(b, 98, 4); }, "Bad grid index in gridSet! (row 1)"},
      {"row 0 cells", [&](auto& b) { put16(b, 96, 1); }, "row 0: runs hold 2 cells, the row index 1"},
      {"empty run", [&](auto& b) { put16(b, 102, 0); }, "Bad run length in gridSet!"},
      {"run past the row", [&](auto& b) { put16(b, 104, 2); put16(b, 106, 2); }, "beyond 3 columns"},
      {"subdivision 0", [&](auto& b) { b[108 + 3] = 0; }, "Bad grid division in gridSet!"},
      {"subdivision above maxDiv", [&](auto& b) { b[108 + 3] = 5; }, "Bad grid division in gridSet!"},
      {"sample count", [&](auto& b) { put32(b, 56, 49); b.push_back(0); }, "Bad zvalue count in gridSet!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MainArena arena;
    std::vector<uint8_t> bad = good;
    c.damage(bad);
    std::string why;
    EXPECT_EQ(CollisionTest::LoadTerrain(arena, bad, &why), nullptr);
    EXPECT_NE(why.find("test.cot: damaged terrain file: "), std::string::npos) << why;
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
  }

  // The sound file loads; its material beyond the craft's classes becomes
  // the default, the weight stays.
  MainArena arena;
  const AACollisionGridSet* set = CollisionTest::LoadTerrain(arena, good);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->gridList.get()[0].GetMat_type(), 0);
  EXPECT_NEAR(set->gridList.get()[0].GetMat_wt(), 3.0f / 6.0f - 1.0f, 1e-6f);
  EXPECT_EQ(set->DebugCheckGridSet(), nullptr);
  // The set check's order: bounds before everything after them.
  auto* s = const_cast<AACollisionGridSet*>(set);
  s->gridList.get()[2].nDiv = 0;
  EXPECT_STREQ(s->DebugCheckGridSet(), "Bad grid division in gridSet!\n");
  s->bounds.mx.x += 1.0f;
  s->yRunIndex.get()[1] = 0;
  EXPECT_STREQ(s->DebugCheckGridSet(), "Bad bounding box in gridSet!\n");
}

// Random damage never crashes the check or the queries after it.
TEST(TerrainGridFile, FuzzedImagesLoadOrAreRefused) {
  const std::vector<uint8_t> good = Parse("cell 10\nsize 4 4\nflat 1 0 0 2 2\nslope 0.5 0.01 0.02 2 1 4 4\n");
  uint32_t seed = 777;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  MainArena arena;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bad = good;
    const int flips = 1 + int(next() % 4);
    for (int k = 0; k < flips; ++k) bad[next() % bad.size()] = uint8_t(next() >> 24);
    arena.heap.SetHeap(Host::Mem::MainMemory() + 0x02000000u, 0x01000000);
    const AACollisionGridSet* set = CollisionTest::LoadTerrain(arena, bad);
    if (!set) continue;
    AACollisionGridClient c;
    c.SetGridSets(&set, 1);
    float h;
    Vector3 n;
    for (float x = -5; x < 45; x += 3.3f) c.GetHeightAtPos(Vector3(x, x * 0.7f, 0), h, n);
  }
}
