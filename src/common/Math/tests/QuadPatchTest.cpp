#include <gtest/gtest.h>

#include <vector>

#include "common/Math/QuadPatch.h"

using namespace KyrMath;

namespace {
// A curved patch: an even grid in x and y with heights that vary by point.
QuadPatch Curved() {
  QuadPatch p;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) p.net[i][j] = Vector3(float(j), float(i), float((i * 7 + j * 3) % 5) - 2.0f);
  return p;
}

Vector3 Reference(const QuadPatch& p, float u, float v) {
  // de Casteljau along the rows, then along the column.
  auto lerp = [](const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; };
  auto curve = [&](const Vector3* c, float t) {
    Vector3 a = lerp(c[0], c[1], t), b = lerp(c[1], c[2], t), d = lerp(c[2], c[3], t);
    return lerp(lerp(a, b, t), lerp(b, d, t), t);
  };
  Vector3 col[4];
  for (int i = 0; i < 4; ++i) col[i] = curve(p.net[i], u);
  return curve(col, v);
}
}  // namespace

TEST(QuadPatch, InterpolateCornersAndReference) {
  const QuadPatch p = Curved();
  EXPECT_EQ(p.Interpolate(0, 0), p.net[0][0]);
  EXPECT_EQ(p.Interpolate(1, 0), p.net[0][3]);
  EXPECT_EQ(p.Interpolate(0, 1), p.net[3][0]);
  EXPECT_EQ(p.Interpolate(1, 1), p.net[3][3]);
  for (float u : {0.1f, 0.5f, 0.77f})
    for (float v : {0.0f, 0.33f, 0.9f}) EXPECT_TRUE(p.Interpolate(u, v).Equals(Reference(p, u, v), 1e-5f));
  // The evenly spaced grid interpolates x and y linearly: x = 3u, y = 3v.
  const Vector3 q = p.Interpolate(0.25f, 0.5f);
  EXPECT_NEAR(q.x, 0.75f, 1e-6f);
  EXPECT_NEAR(q.y, 1.5f, 1e-6f);
}

TEST(QuadPatch, PlanarAndRepeatedRows) {
  QuadPatch flat;
  const Vector3 n = Vector3(0.2f, -0.3f, 1).Normalized();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      const float x = float(j) * 1.3f + float(i) * 0.2f, y = float(i) * 0.9f - float(j * j) * 0.1f;
      flat.net[i][j] = Vector3(x, y, -(n.x * x + n.y * y) / n.z + 0.0f);
    }
  for (float u : {0.2f, 0.6f})
    for (float v : {0.4f, 0.95f}) EXPECT_NEAR(flat.Interpolate(u, v) * n, 0.0f, 1e-5f);

  QuadPatch rows;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) rows.net[i][j] = Vector3(float(j), float(j * j), 1);
  for (float v : {0.0f, 0.3f, 1.0f}) EXPECT_TRUE(rows.Interpolate(0.4f, v).Equals(rows.Interpolate(0.4f, 0), 1e-6f));
}

TEST(QuadPatch, MeshPoints) {
  const QuadPatch p = Curved();
  // Rows of 3 Vector2 padded to 32 bytes; z rows of 3 floats padded to 16.
  std::vector<unsigned char> xy(32 * 2, 0xAB), z(16 * 2, 0xAB);
  p.GetMeshPointsXY_Z(3, 2, reinterpret_cast<Vector2*>(xy.data()), 32, reinterpret_cast<float*>(z.data()), 16);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) {
      const Vector3 want = p.Interpolate(float(c) / 3, float(r) / 2);
      const Vector2* xr = reinterpret_cast<const Vector2*>(xy.data() + 32 * r);
      const float* zr = reinterpret_cast<const float*>(z.data() + 16 * r);
      EXPECT_TRUE(Vector3(xr[c].x, xr[c].y, zr[c]).Equals(want, 1e-5f));
    }
  EXPECT_EQ(xy[24], 0xAB);  // padding untouched
  EXPECT_EQ(z[12], 0xAB);

  Vector2 one(9, 9);
  float oneZ = 9;
  p.GetMeshPointsXY_Z(1, 1, &one, 8, &oneZ, 4);
  EXPECT_EQ(Vector3(one.x, one.y, oneZ), p.net[0][0]);
  p.GetMeshPointsXY_Z(0, 3, &one, 8, &oneZ, 4);  // nothing written
  EXPECT_EQ(oneZ, p.net[0][0].z);
}

TEST(QuadPatch, HandlesBoxAndEquals) {
  QuadPatch grid;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) grid.net[i][j] = Vector3(float(j) * 2, float(i) * 3, 1);
  QuadPatch h = grid;
  h.net[1][1] = h.net[2][2] = Vector3(50, 50, 50);
  h.CalculateInteriorHandles();
  EXPECT_TRUE(h.Equals(grid, 0));

  Box3 b;
  Curved().CalculateAxisAlignedBBox(b);
  EXPECT_EQ(b, Box3(0, 0, -2, 3, 3, 2));

  QuadPatch d = grid;
  d.net[3][2].z += 0.5f;
  EXPECT_FALSE(d.Equals(grid, 0));
  EXPECT_TRUE(d.Equals(grid, 0.5f));  // a difference of exactly eps matches
  EXPECT_FALSE(d.Equals(grid, 0.25f));
}
