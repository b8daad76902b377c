#include "common/Math/Quaternion.h"

namespace KyrMath {

using KyrCore::zstring;

Quaternion::Quaternion(const Vector3& axis, float angle) {
  const Vector3 a = axis.Normalized();
  const float s = std::sin(angle / 2.0f);
  x = a.x * s;
  y = a.y * s;
  z = a.z * s;
  w = std::cos(angle / 2.0f);
}

Quaternion::Quaternion(const Vector3& from, const Vector3& to) {
  const Vector3 cross = from % to;
  const Vector3 axis = cross.Normalized();
  // Opposite directions have no cross product (or only rounding's): any axis
  // square to `from` turns one onto the other by half a turn (the one across the component of
  // `from` that is smallest, so the cross product is well away from zero).
  if (cross * cross <= 1e-10f * (from * from) * (to * to) && from * to < 0.0f) {
    const float ax = std::fabs(from.x), ay = std::fabs(from.y), az = std::fabs(from.z);
    const Vector3 other = ax <= ay && ax <= az ? Vector3(1, 0, 0) : ay <= az ? Vector3(0, 1, 0) : Vector3(0, 0, 1);
    const Vector3 a = (from % other).Normalized();
    x = a.x;
    y = a.y;
    z = a.z;
    w = 0.0f;
    return;
  }
  // The dot product of two unit vectors may round past 1; acos is kept in range.
  const float half = AngleFromCos(from.Normalized() * to.Normalized()) / 2.0f;
  const float s = std::sin(half);
  x = axis.x * s;
  y = axis.y * s;
  z = axis.z * s;
  w = std::cos(half);
}

Quaternion::Quaternion(const Matrix33& mat) {
  const auto& m = mat.m;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f);
    w = s / 2.0f;
    const float k = 0.5f / s;
    x = (m[1][2] - m[2][1]) * k;
    y = (m[2][0] - m[0][2]) * k;
    z = (m[0][1] - m[1][0]) * k;
  } else {
    static const int next[3] = {1, 2, 0};
    int i = 0;
    if (m[0][0] < m[1][1]) i = 1;
    if (m[i][i] < m[2][2]) i = 2;
    const int j = next[i], k = next[j];
    const float s = std::sqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
    float q[3];
    q[i] = s / 2.0f;
    const float h = 0.5f / s;
    w = (m[j][k] - m[k][j]) * h;
    q[j] = (m[i][j] + m[j][i]) * h;
    q[k] = (m[i][k] + m[k][i]) * h;
    x = q[0];
    y = q[1];
    z = q[2];
  }
}

Quaternion::Quaternion(const Pack8Quaternion& p)
    : x(p.x / 127.0f), y(p.y / 127.0f), z(p.z / 127.0f), w(p.w / 127.0f) {}

Quaternion::Quaternion(const Pack16Quaternion& p)
    : x(p.x / 32767.0f), y(p.y / 32767.0f), z(p.z / 32767.0f), w(p.w / 32767.0f) {}

Vector3 Quaternion::operator*(const Vector3& v) const {
  // q (v, 0) q*: v (w^2 - |u|^2) + 2 u (u . v) + 2 w (u x v), u the vector part.
  const Vector3 u(x, y, z);
  return v * (w * w - u * u) + u * (2.0f * (u * v)) + (u % v) * (2.0f * w);
}

void Quaternion::Normalize() {
  const float n = std::sqrt(x * x + y * y + z * z + w * w);
  if (n != 0.0f) {
    const float k = 1.0f / n;
    x *= k;
    y *= k;
    z *= k;
    w *= k;
  }
}

void Quaternion::AxisAngle(Vector3* axis, float* angle) const {
  // A unit quaternion may carry |w| a little above 1 after rounding; acos is
  // kept in range so the angle stays finite.
  const float h = AngleFromCos(w);
  const float s = std::sin(h);
  if (s != 0.0f) *axis = Vector3(x, y, z) / s;
  *angle = 2.0f * h;
}

Quaternion Quaternion::Log() const {
  if (std::fabs(w) < 1.0f) {
    const float theta = std::acos(w);
    const float s = std::sin(theta);
    if (std::fabs(s) >= 0.001f) {
      const float k = theta / s;
      return Quaternion(x * k, y * k, z * k, 0.0f);
    }
  }
  return Quaternion(x, y, z, 0.0f);
}

Quaternion Quaternion::Exp() const {
  const float theta = std::sqrt(x * x + y * y + z * z);
  const float s = std::sin(theta);
  const float c = std::cos(theta);
  if (std::fabs(s) >= 0.001f) {
    const float k = s / theta;
    return Quaternion(x * k, y * k, z * k, c);
  }
  return Quaternion(x, y, z, c);
}

Quaternion Quaternion::Poinsot_dRdT(const Vector3& om) const {
  return Quaternion(om.x, om.y, om.z, 0.0f) * *this * 0.5f;
}

Quaternion Quaternion::Lerp(const Quaternion& from, const Quaternion& to, float t) {
  return from + (to - from) * t;
}

Quaternion Quaternion::Slerp(const Quaternion& from, const Quaternion& too, float t) {
  float d = from.Dot(too);
  if (1.0f - d < 0.2f) return Lerp(from, too, t);
  Quaternion to = too;
  if (d < 0.0f) {
    to = -too;
    d = -d;
  }
  // Opposite quaternions (d = -1, or rounded below it) are the same rotation:
  // after the sign change there is no angle left to divide by.
  if (d >= 1.0f) return Lerp(from, to, t);
  const float theta = std::acos(d);
  const float s = std::sin(theta);
  return from * (std::sin((1.0f - t) * theta) / s) + to * (std::sin(t * theta) / s);
}

void Quaternion::Intermediate(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2,
                              Quaternion& a, Quaternion& b) {
  const Quaternion D = ((q0.Conjugate() * q1).Log() - (q1.Conjugate() * q2).Log()) * 0.25f;
  a = q1 * D.Exp();
  b = q1 * (-D).Exp();
}

Quaternion Quaternion::Squad(float t, const Quaternion& p, const Quaternion& a, const Quaternion& b,
                             const Quaternion& q) {
  return Slerp(Slerp(p, q, t), Slerp(a, b, t), 2.0f * t * (1.0f - t));
}

Quaternion Quaternion::RX(float t) { return Quaternion(std::sin(t / 2.0f), 0.0f, 0.0f, std::cos(t / 2.0f)); }
Quaternion Quaternion::RY(float t) { return Quaternion(0.0f, std::sin(t / 2.0f), 0.0f, std::cos(t / 2.0f)); }
Quaternion Quaternion::RZ(float t) { return Quaternion(0.0f, 0.0f, std::sin(t / 2.0f), std::cos(t / 2.0f)); }

zstring Quaternion::Fmt() const {
  auto F = [](float v) { return zstring::Format("%f", static_cast<double>(v)); };
  return zstring("Quaternion(") + F(x) + ", " + F(y) + ", " + F(z) + ", " + F(w) + ")";
}

namespace {
int PackComponent(float v, float scale, int limit) {
  float r = std::round(v * scale);
  if (!(r >= -limit)) r = static_cast<float>(-limit);  // NaN packs as -limit
  if (r > limit) r = static_cast<float>(limit);
  return static_cast<int>(r);
}
}  // namespace

Pack8Quaternion::Pack8Quaternion(const Quaternion& q)
    : Pack8Quaternion(PackComponent(q.x, 127.0f, 127), PackComponent(q.y, 127.0f, 127),
                      PackComponent(q.z, 127.0f, 127), PackComponent(q.w, 127.0f, 127)) {}

Pack16Quaternion::Pack16Quaternion(const Quaternion& q)
    : Pack16Quaternion(PackComponent(q.x, 32767.0f, 32767), PackComponent(q.y, 32767.0f, 32767),
                       PackComponent(q.z, 32767.0f, 32767), PackComponent(q.w, 32767.0f, 32767)) {}

Pack16Quaternion::Pack16Quaternion(const Pack8Quaternion& p)
    : Pack16Quaternion(Quaternion(p)) {}

}  // namespace KyrMath
