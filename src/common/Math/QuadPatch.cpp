#include "common/Math/QuadPatch.h"

#include <cstdint>

namespace KyrMath {

namespace {
inline void Bernstein(float t, float b[4]) {
  const float s = 1.0f - t;
  b[0] = s * s * s;
  b[1] = 3.0f * t * s * s;
  b[2] = 3.0f * t * t * s;
  b[3] = t * t * t;
}
}  // namespace

Vector3 QuadPatch::Interpolate(float u, float v) const {
  float bu[4], bv[4];
  Bernstein(u, bu);
  Bernstein(v, bv);
  Vector3 r(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r += net[i][j] * (bv[i] * bu[j]);
  return r;
}

void QuadPatch::GetMeshPointsXY_Z(int nx, int ny, Vector2* xyGrid, int xyRowStride, float* zGrid,
                                  int zRowStride) const {
  const float uStep = nx > 0 ? 1.0f / static_cast<float>(nx) : 0.0f;
  const float vStep = ny > 0 ? 1.0f / static_cast<float>(ny) : 0.0f;
  uintptr_t xyRow = reinterpret_cast<uintptr_t>(xyGrid);
  uintptr_t zRow = reinterpret_cast<uintptr_t>(zGrid);
  float v = 0.0f;
  for (int r = 0; r < ny; ++r) {
    Vector2* xy = reinterpret_cast<Vector2*>(xyRow);
    float* z = reinterpret_cast<float*>(zRow);
    float u = 0.0f;
    for (int c = 0; c < nx; ++c) {
      const Vector3 p = Interpolate(u, v);
      xy[c] = Vector2(p.x, p.y);
      z[c] = p.z;
      u += uStep;
    }
    xyRow += static_cast<intptr_t>(xyRowStride);
    zRow += static_cast<intptr_t>(zRowStride);
    v += vStep;
  }
}

void QuadPatch::CalculateInteriorHandles() {
  net[1][1] = net[0][1] + net[1][0] - net[0][0];
  net[1][2] = net[0][2] + net[1][3] - net[0][3];
  net[2][1] = net[2][0] + net[3][1] - net[3][0];
  net[2][2] = net[2][3] + net[3][2] - net[3][3];
}

void QuadPatch::CalculateAxisAlignedBBox(Box3& out) const {
  out.SetEmpty();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.ExpandBy(net[i][j]);
}

bool QuadPatch::Equals(const QuadPatch& B, float eps) const {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!net[i][j].Equals(B.net[i][j], eps)) return false;
  return true;
}

}  // namespace KyrMath
