// The listener's geometry: distance, distance volume, pan angle, nearest
// point of a segment.

#include <cmath>

#include "common/SndEngine/SndEngine.h"

using KyrMath::Vector3;

void SndListener::Reset() {
  pos = Vector3(0.0f, 0.0f, 0.0f);
  vel = Vector3(0.0f, 0.0f, 0.0f);
  face = Vector3(0.0f, 0.0f, 0.0f);
}

float SndListener::GetDistance(const Vector3& p) const { return (pos - p).Mag(); }

// The volume falls in a straight line, so factor has to be 1 / (max - min) to meet 1 at min. With
// 5, 200 and 1/195, a distance of 102.5 gives 0.5.
float SndListener::GetDistVolume(float d, float min, float max, float factor) {
  if (d <= min) return 1.0f;
  if (d >= max) return 0.0f;
  return (max - d) * factor;
}

float SndListener::GetPan(const Vector3& p) const {
  const float dx = p.x - pos.x, dy = p.y - pos.y;
  const float fx = face.x, fy = face.y;
  const float lengths = std::sqrt(dx * dx + dy * dy) * std::sqrt(fx * fx + fy * fy);
  if (!(lengths > 0.0f)) return 0.0f;  // no direction to measure
  // Rounding can put the cosine just past +-1: keep it inside arccos's domain.
  float cosine = (dx * fx + dy * fy) / lengths;
  if (cosine > 1.0f) cosine = 1.0f;
  if (cosine < -1.0f) cosine = -1.0f;
  const float a = std::acos(cosine) * KyrMath::cRadToDeg;
  // Arccos cannot tell the sides apart, so the cross product's sign does. With face (0, 1), dx = 1
  // gives 90 and dx = -1 gives 270.
  return dx * fy - dy * fx < 0.0f ? 360.0f - a : a;
}

Vector3 SndListener::GetNearPt(const Vector3& a, const Vector3& b) const {
  const Vector3 ab = b - a, ap = pos - a;
  const float abLen = ab.Mag(), apLen = ap.Mag();
  if (!(abLen > 0.0f) || !(apLen > 0.0f)) return a;
  const float cosA = (ap * ab) / (apLen * abLen);
  // An angle of 90 degrees or more at either end puts the perpendicular's foot off the segment, so
  // that end is nearest.
  if (cosA <= 0.0f) return a;
  const Vector3 ba = a - b, bp = pos - b;
  const float bpLen = bp.Mag();
  if (!(bpLen > 0.0f) || (bp * ba) / (bpLen * abLen) <= 0.0f) return b;
  // For a = (0,0,0), b = (10,0,0), pos = (3,4,0): 5 * 0.6 / 10 = 0.3, giving (3,0,0).
  return a + ab * (apLen * cosA / abLen);
}
