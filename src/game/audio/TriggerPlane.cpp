/*
 * Stores four corners, derives a box, a cut-off radius and a plane from them, and tests segments
 * against that plane. Reset must give the box its inverted start before InitPlane widens it. Both
 * public tests go through Crossing, which finds the meeting point, and CrossesPlane then also
 * checks that point against the box.
 */
#include "game/audio/TriggerPlane.h"

#include <algorithm>
#include <cmath>

using KyrMath::Vector3;

namespace {
constexpr float kEmptyBox = 999999.875f;
constexpr float kPad = 0.001f;
constexpr float kParallel = 1e-5f;
}  // namespace

void TriggerPlane::Reset() {
  PlaneName[0] = '\0';
  p1 = Vector3(0, 0, 0);
  p2 = Vector3(1, 0, 0);
  p3 = Vector3(0, 1, 0);
  p4 = Vector3(0, 0, 0);
  high = Vector3(-kEmptyBox, -kEmptyBox, -kEmptyBox);
  low = Vector3(kEmptyBox, kEmptyBox, kEmptyBox);
  ignore_radius = 0.0f;
  plane = KyrMath::Plane(p1, p2, p3);
}

// The box only grows here, so a second call without Reset still covers the earlier corners.
void TriggerPlane::InitPlane() {
  for (const Vector3* p : {&p1, &p2, &p3, &p4}) {
    high = Vector3(std::max(high.x, p->x), std::max(high.y, p->y), std::max(high.z, p->z));
    low = Vector3(std::min(low.x, p->x), std::min(low.y, p->y), std::min(low.z, p->z));
  }
  // A quad lying flat on an axis has no thickness there. Without the pad, rounding could put a
  // true crossing outside the box.
  high = high + Vector3(kPad, kPad, kPad);
  low = low - Vector3(kPad, kPad, kPad);
  ignore_radius = (high - low).Mag();
  plane = KyrMath::Plane(p1, p2, p3);
}

void TriggerPlane::InitPlane(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
  p1 = a;
  p2 = b;
  p3 = c;
  p4 = d;
  InitPlane();
}

bool TriggerPlane::Spans() const { return ((p1 - p2) % (p1 - p3)).Mag() > 1e-6f; }

bool TriggerPlane::Crossing(const Vector3& a, const Vector3& b, Vector3* at) const {
  if (!Spans()) return false;
  const float da = (a - plane.anyPointOnPlane) * plane.normal;
  const float db = (b - plane.anyPointOnPlane) * plane.normal;
  if (std::fabs(da) > ignore_radius && std::fabs(db) > ignore_radius) return false;
  const Vector3 ray = b - a;
  const float length = ray.Mag();
  if (length <= 0.0f) return false;
  // Dividing by the length keeps the parallel limit independent of how far the segment runs.
  const float nr = (plane.normal * ray) / length;
  if (std::fabs(nr) < kParallel) return false;
  // The ends on opposite sides (or one on the plane): the crossing lies
  // between them.
  if ((da > 0.0f && db > 0.0f) || (da < 0.0f && db < 0.0f)) return false;
  // With da = 2 and db = -6, t = 2 / 8 = 0.25, a quarter of the way from a to b.
  const float t = da / (da - db);
  *at = a + ray * t;
  return true;
}

bool TriggerPlane::CrossesInfinitePlane(const Vector3& a, const Vector3& b) const {
  Vector3 at;
  return Crossing(a, b, &at);
}

bool TriggerPlane::CrossesPlane(const Vector3& a, const Vector3& b) const {
  Vector3 at;
  if (!Crossing(a, b, &at)) return false;
  return at.x >= low.x && at.x <= high.x && at.y >= low.y && at.y <= high.y && at.z >= low.z && at.z <= high.z;
}
