// A trigger plane: a named quadrilateral (four corners, the plane through
// the first three, a padded bounding box) that reports whether a segment of
// motion crossed it. The environment sounds make each reverb zone of a
// course's ".ES" file one of these and test the listener's last move
// against it every frame.
//
// Owns nothing. Corners that do not span a plane (the first three in a line
// or coincident) leave a zero normal: Spans() says so, and such a plane
// reports no crossing; callers skip them.
#pragma once

#include "common/Math/Geometry.h"
#include "common/Math/La.h"

class TriggerPlane {
 public:
  TriggerPlane() { Reset(); }
  virtual ~TriggerPlane() = default;

  // Empty name, corners (0,0,0) (1,0,0) (0,1,0) (0,0,0), an inverted box
  // (high -999999.875, low 999999.875) and the plane through the first three.
  void Reset();
  // The box from the corners (widened from its current values, then padded
  // by 0.001), ignore_radius its diagonal, the plane through p1, p2, p3.
  void InitPlane();
  void InitPlane(const KyrMath::Vector3& a, const KyrMath::Vector3& b, const KyrMath::Vector3& c,
                 const KyrMath::Vector3& d);

  // Whether p1, p2 and p3 span a plane.
  bool Spans() const;
  // Whether segment a-b meets the plane (both ends farther than
  // ignore_radius from it: no; parallel within 1e-5: no).
  bool CrossesInfinitePlane(const KyrMath::Vector3& a, const KyrMath::Vector3& b) const;
  // The same, with the crossing point inside the box on every axis.
  bool CrossesPlane(const KyrMath::Vector3& a, const KyrMath::Vector3& b) const;

  char PlaneName[128];
  KyrMath::Vector3 p1, p2, p3, p4;
  KyrMath::Vector3 high, low;
  float ignore_radius;
  KyrMath::Plane plane;

 private:
  bool Crossing(const KyrMath::Vector3& a, const KyrMath::Vector3& b, KyrMath::Vector3* at) const;
};
