// Bicubic Bezier patch of 4 x 4 control points. net[i][j]: row i follows the
// parameter v, column j the parameter u.
#pragma once

#include "common/Math/La.h"

namespace KyrMath {

struct QuadPatch {
  Vector3 net[4][4];

  QuadPatch() = default;

  Vector3 Interpolate(float u, float v) const;
  // Points at u = c / nx, v = r / ny for c < nx, r < ny: (x, y) into xyGrid,
  // z into zGrid; the row pointers advance by their strides in bytes.
  void GetMeshPointsXY_Z(int nx, int ny, Vector2* xyGrid, int xyRowStride, float* zGrid,
                         int zRowStride) const;
  // Completes the parallelogram at each corner for the four interior points.
  void CalculateInteriorHandles();
  void CalculateAxisAlignedBBox(Box3& out) const;
  bool Equals(const QuadPatch& B, float eps) const;

  Vector3* operator[](int i) { return net[i]; }
  const Vector3* operator[](int i) const { return net[i]; }
};

static_assert(sizeof(QuadPatch) == 16 * 12);

}  // namespace KyrMath
