// Quaternions: (x, y, z) the vector part, w the scalar part. A quaternion
// times a vector rotates it; the product of two quaternions is the Hamilton
// product, whose rotation applies the right operand first.
#pragma once

#include <cstdint>

#include "common/Math/La.h"
#include "common/Math/Matrix.h"

namespace KyrMath {

struct Pack8Quaternion;
struct Pack16Quaternion;

struct Quaternion {
  float x, y, z, w;

  Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  Quaternion(const Vector3& axis, float angle);
  Quaternion(const Vector3& from, const Vector3& to);
  explicit Quaternion(const Matrix33& m);
  explicit Quaternion(const Pack8Quaternion& p);
  explicit Quaternion(const Pack16Quaternion& p);

  void Identity() { x = 0.0f; y = 0.0f; z = 0.0f; w = 1.0f; }

  Quaternion operator+(const Quaternion& o) const { return Quaternion(x + o.x, y + o.y, z + o.z, w + o.w); }
  Quaternion operator-(const Quaternion& o) const { return Quaternion(x - o.x, y - o.y, z - o.z, w - o.w); }
  Quaternion operator-() const { return Quaternion(-x, -y, -z, -w); }
  Quaternion operator*(float s) const { return Quaternion(x * s, y * s, z * s, w * s); }
  Quaternion operator/(float s) const { return Quaternion(x / s, y / s, z / s, w / s); }
  Quaternion operator*(const Quaternion& q) const {
    return Quaternion(x * q.w + w * q.x + y * q.z - z * q.y, y * q.w + w * q.y + z * q.x - x * q.z,
                      z * q.w + w * q.z + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z);
  }
  // this * q^-1.
  Quaternion operator/(const Quaternion& q) const { return *this * q.Inverse(); }
  // Rotation of v (scaled by |q|^2 for a non-unit quaternion).
  Vector3 operator*(const Vector3& v) const;
  Quaternion& operator+=(const Quaternion& o) { *this = *this + o; return *this; }
  Quaternion& operator-=(const Quaternion& o) { *this = *this - o; return *this; }
  Quaternion& operator*=(const Quaternion& o) { *this = *this * o; return *this; }
  Quaternion& operator*=(float s) { *this = *this * s; return *this; }
  Quaternion& operator/=(float s) { *this = *this / s; return *this; }

  float Dot(const Quaternion& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
  Quaternion Conjugate() const { return Quaternion(-x, -y, -z, w); }
  float Norm() const { return x * x + y * y + z * z + w * w; }  // squared length
  float Tensor() const { return std::sqrt(Norm()); }              // length
  // Conjugate / Norm; the zero quaternion comes back unchanged.
  Quaternion Inverse() const {
    float n = Norm();
    return n == 0.0f ? *this : Conjugate() * (1.0f / n);
  }
  bool operator==(const Quaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  bool operator!=(const Quaternion& o) const { return !(*this == o); }
  bool Equals(const Quaternion& o, float tol) const {
    return std::fabs(x - o.x) <= tol && std::fabs(y - o.y) <= tol && std::fabs(z - o.z) <= tol &&
           std::fabs(w - o.w) <= tol;
  }
  float& operator[](int i) { return (&x)[i]; }
  const float& operator[](int i) const { return (&x)[i]; }
  float* Coordinates() { return &x; }
  const float* Coordinates() const { return &x; }

  void Normalize();
  Quaternion Normalized() const { Quaternion r = *this; r.Normalize(); return r; }
  void AxisAngle(Vector3* axis, float* angle) const;
  Quaternion Exp() const;
  Quaternion Log() const;
  // dq/dt for the angular velocity w: 0.5 (w, 0) * q.
  Quaternion Poinsot_dRdT(const Vector3& w) const;

  static Quaternion Slerp(const Quaternion& from, const Quaternion& too, float t);
  static Quaternion Lerp(const Quaternion& from, const Quaternion& to, float t);
  static void Intermediate(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2,
                           Quaternion& a, Quaternion& b);
  static Quaternion Squad(float t, const Quaternion& p, const Quaternion& a, const Quaternion& b,
                          const Quaternion& q);
  static Quaternion RX(float t);
  static Quaternion RY(float t);
  static Quaternion RZ(float t);

  KyrCore::zstring Fmt() const;
};

// Packed forms: components scaled by 127 (int8) or 32767 (int16), rounded to
// the nearest and clamped.
struct Pack8Quaternion {
  int8_t x, y, z, w;

  Pack8Quaternion() = default;
  constexpr Pack8Quaternion(int x_, int y_, int z_, int w_)
      : x(static_cast<int8_t>(x_)), y(static_cast<int8_t>(y_)), z(static_cast<int8_t>(z_)),
        w(static_cast<int8_t>(w_)) {}
  explicit Pack8Quaternion(const Quaternion& q);
  bool operator==(const Pack8Quaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  bool operator!=(const Pack8Quaternion& o) const { return !(*this == o); }
};

struct Pack16Quaternion {
  int16_t x, y, z, w;

  Pack16Quaternion() = default;
  constexpr Pack16Quaternion(int x_, int y_, int z_, int w_)
      : x(static_cast<int16_t>(x_)), y(static_cast<int16_t>(y_)), z(static_cast<int16_t>(z_)),
        w(static_cast<int16_t>(w_)) {}
  explicit Pack16Quaternion(const Quaternion& q);
  explicit Pack16Quaternion(const Pack8Quaternion& p);
  bool operator==(const Pack16Quaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  bool operator!=(const Pack16Quaternion& o) const { return !(*this == o); }
};

static_assert(sizeof(Quaternion) == 16 && alignof(Quaternion) == 4);
static_assert(sizeof(Pack8Quaternion) == 4 && sizeof(Pack16Quaternion) == 8);

}  // namespace KyrMath
