// Small value types of the math library: float, 32-bit and 16-bit integer
// vectors, complex numbers, axis-aligned boxes, spheres and named constants.
//
// Every type is a plain record: no bases, no virtual table, fields stored in
// the order declared, so data files and vector-unit transfers hold them as is.
#pragma once

#include <cmath>
#include <cstdint>

#include "common/KyrCore/ZString.h"

namespace KyrMath {

// ---------------------------------------------------------------------------
// Named constants.
inline constexpr float cPI = 3.14159265358979323846f;
inline constexpr double cPI8 = 3.141592653589793;
inline constexpr float cE = 2.718282f;
inline constexpr double cE8 = 2.718281828459045;
inline constexpr float cGoldenRatio = 1.618034f;
inline constexpr double cGoldenRatio8 = 1.618033988749894;
inline constexpr float cC = 2.997925e8f;
inline constexpr float cG = 6.673e-8f;
inline constexpr float cEarthGravity = 32.1726f;
inline constexpr float cMetricEarthGravity = 9.8062f;
inline constexpr float cFreshWaterDensity = 1000.0f;
inline constexpr float cSaltWaterDensity = 1027.0f;
inline constexpr float cAirDensity = 1.225f;
inline constexpr float cFtPerMile = 5280.0f;
inline constexpr float cMilePerFt = 1.0f / 5280.0f;
inline constexpr float cInchPerFt = 12.0f;
inline constexpr float cFtPerInch = 1.0f / 12.0f;
inline constexpr float cFtPerMeter = 3.28084f;
inline constexpr float cMeterPerFt = 0.3048f;
inline constexpr float cMilePerKm = 0.6213711f;
inline constexpr float cKmPerMile = 1.6093442f;
inline constexpr float cDefaultCoordinateEpsilon = 1e-5f;
inline constexpr float cVeryLarge = 1e30f;
inline constexpr int32_t cVeryLargeInt = 2147483647;
inline constexpr float cOneOver2to32 = 1.0f / 4294967296.0f;
inline constexpr float cOneOver2to31 = 1.0f / 2147483648.0f;
inline constexpr float cRadToDeg = 57.295776f;

// Indentation of the matrix text forms: n times two spaces, empty for n < 1.
KyrCore::zstring getIndent(int n);

// Angle between two directions from the cosine, kept inside acos's domain.
inline float AngleFromCos(float c) {
  if (c > 1.0f) c = 1.0f;
  if (c < -1.0f) c = -1.0f;
  return std::acos(c);
}

struct Vector3;
struct Vector4;
struct SVector3;

// ---------------------------------------------------------------------------
struct Vector2 {
  float x, y;

  Vector2() = default;  // components unset
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
  inline Vector2(const Vector3& v);
  inline Vector2(const Vector4& v);
  inline Vector2& operator=(const Vector3& v);
  inline Vector2& operator=(const Vector4& v);

  bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Vector2& o) const { return !(*this == o); }
  bool Equals(const Vector2& o, float tol) const {
    return std::fabs(x - o.x) <= tol && std::fabs(y - o.y) <= tol;
  }

  Vector2 operator+(const Vector2& o) const { return Vector2(x + o.x, y + o.y); }
  Vector2 operator-(const Vector2& o) const { return Vector2(x - o.x, y - o.y); }
  Vector2 operator-() const { return Vector2(-x, -y); }
  float operator%(const Vector2& o) const { return x * o.y - y * o.x; }
  Vector2 operator*(float s) const { return Vector2(x * s, y * s); }
  Vector2 operator/(float s) const { return Vector2(x / s, y / s); }
  float operator*(const Vector2& o) const { return x * o.x + y * o.y; }
  Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
  Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
  Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
  Vector2& operator/=(float s) { x /= s; y /= s; return *this; }
  Vector2& operator*=(const Vector2& o) { x *= o.x; y *= o.y; return *this; }

  Vector2 Recip() const { return Vector2(1.0f / x, 1.0f / y); }
  float Mag2() const { return x * x + y * y; }
  float Mag() const { return std::sqrt(Mag2()); }
  Vector2 Normalized() const { Vector2 r = *this; r.Normalize(); return r; }
  void Normalize() {
    float m = Mag();
    if (m > 0.0f) { x /= m; y /= m; }
  }
  bool IsZero() const { return x == 0.0f && y == 0.0f; }
  bool IsZero(float tol) const { return std::fabs(x) <= tol && std::fabs(y) <= tol; }
  float RadAngBetween(const Vector2& o) const {
    float m = Mag() * o.Mag();
    return m > 0.0f ? AngleFromCos((*this * o) / m) : 0.0f;
  }
  float DegAngBetween(const Vector2& o) const { return RadAngBetween(o) * cRadToDeg; }
  // Angle of the vector from the x axis, in (-pi, pi].
  float PrincipleAngle() const { return std::atan2(y, x); }
  float* Coordinates() { return &x; }
  const float* Coordinates() const { return &x; }
  float& operator[](int i) { return (&x)[i]; }
  const float& operator[](int i) const { return (&x)[i]; }

  static Vector2 UnitFromAngle(float theta) { return Vector2(std::cos(theta), std::sin(theta)); }
  // The unit vector of the sum of the two angles (a complex product).
  static Vector2 UnitAngleAdd(const Vector2& a, const Vector2& b) {
    return Vector2(a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x);
  }
  // The unit vector of the negated angle.
  static Vector2 UnitAngleNeg(const Vector2& a) { return Vector2(a.x, -a.y); }
  static bool SolveInverseBilinearInterpolation(const Vector2& A, const Vector2& B, const Vector2& C,
                                                const Vector2& D, const Vector2& P, float& s, float& t);

  KyrCore::zstring Fmt() const;
};
inline Vector2 operator*(float s, const Vector2& v) { return Vector2(v.x * s, v.y * s); }

// ---------------------------------------------------------------------------
struct Vector3 {
  float x, y, z;

  Vector3() = default;  // components unset
  constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr Vector3(const Vector2& v) : x(v.x), y(v.y), z(0.0f) {}
  inline Vector3(const Vector4& v);
  inline Vector3(const SVector3& v);
  Vector3& operator=(const Vector2& v) { x = v.x; y = v.y; z = 0.0f; return *this; }
  inline Vector3& operator=(const Vector4& v);
  inline Vector3& operator=(const SVector3& v);

  // Homogeneous division: (x / z, y / z).
  Vector2 AsEuclidian() const { return Vector2(x / z, y / z); }

  bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const Vector3& o) const { return !(*this == o); }
  bool Equals(const Vector3& o, float tol) const {
    return std::fabs(x - o.x) <= tol && std::fabs(y - o.y) <= tol && std::fabs(z - o.z) <= tol;
  }

  Vector3 operator+(const Vector3& o) const { return Vector3(x + o.x, y + o.y, z + o.z); }
  Vector3 operator-(const Vector3& o) const { return Vector3(x - o.x, y - o.y, z - o.z); }
  Vector3 operator-() const { return Vector3(-x, -y, -z); }
  Vector3 operator%(const Vector3& b) const {
    return Vector3(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
  }
  Vector3 operator*(float s) const { return Vector3(x * s, y * s, z * s); }
  Vector3 operator/(float s) const { return Vector3(x / s, y / s, z / s); }
  float operator*(const Vector3& o) const { return x * o.x + y * o.y + z * o.z; }
  Vector3 Mul(const Vector3& o) const { return Vector3(x * o.x, y * o.y, z * o.z); }
  Vector3& operator%=(const Vector3& o) { *this = *this % o; return *this; }
  Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
  Vector3& operator*=(const Vector3& o) { x *= o.x; y *= o.y; z *= o.z; return *this; }
  Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }

  Vector3 Recip() const { return Vector3(1.0f / x, 1.0f / y, 1.0f / z); }
  float Mag2() const { return x * x + y * y + z * z; }
  float Mag() const { return std::sqrt(Mag2()); }
  Vector3 Normalized() const { Vector3 r = *this; r.Normalize(); return r; }
  void Normalize() {
    float m = Mag();
    if (m > 0.0f) { x /= m; y /= m; z /= m; }
  }
  bool IsZero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
  bool IsZero(float tol) const {
    return std::fabs(x) <= tol && std::fabs(y) <= tol && std::fabs(z) <= tol;
  }
  float RadAngBetween(const Vector3& o) const {
    float m = Mag() * o.Mag();
    return m > 0.0f ? AngleFromCos((*this * o) / m) : 0.0f;
  }
  float DegAngBetween(const Vector3& o) const { return RadAngBetween(o) * cRadToDeg; }
  float* Coordinates() { return &x; }
  const float* Coordinates() const { return &x; }
  float& operator[](int i) { return (&x)[i]; }
  const float& operator[](int i) const { return (&x)[i]; }
  // Index of the component of largest magnitude; ties go to the lower index.
  int Bias() const {
    float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    int i = 0;
    float best = ax;
    if (ay > best) { i = 1; best = ay; }
    if (az > best) i = 2;
    return i;
  }

  KyrCore::zstring Fmt() const;
};
inline Vector3 operator*(float s, const Vector3& v) { return v * s; }

// ---------------------------------------------------------------------------
struct alignas(16) Vector4 {
  float x, y, z, w;

  Vector4() = default;  // components unset
  constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  explicit Vector4(const float* p) : x(p[0]), y(p[1]), z(p[2]), w(p[3]) {}
  // Widening fills z with 0 and w with 1 (a point).
  constexpr Vector4(const Vector2& v) : x(v.x), y(v.y), z(0.0f), w(1.0f) {}
  constexpr Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z), w(1.0f) {}
  Vector4& operator=(const Vector2& v) { *this = Vector4(v); return *this; }
  Vector4& operator=(const Vector3& v) { *this = Vector4(v); return *this; }

  Vector3 AsEuclidian() const { return Vector3(x / w, y / w, z / w); }

  bool operator==(const Vector4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  bool operator!=(const Vector4& o) const { return !(*this == o); }
  bool Equals(const Vector4& o, float tol) const {
    return std::fabs(x - o.x) <= tol && std::fabs(y - o.y) <= tol && std::fabs(z - o.z) <= tol &&
           std::fabs(w - o.w) <= tol;
  }

  Vector4 operator+(const Vector4& o) const { return Vector4(x + o.x, y + o.y, z + o.z, w + o.w); }
  Vector4 operator+(float s) const { return Vector4(x + s, y + s, z + s, w + s); }
  Vector4 operator-(const Vector4& o) const { return Vector4(x - o.x, y - o.y, z - o.z, w - o.w); }
  Vector4 operator-() const { return Vector4(-x, -y, -z, -w); }
  Vector4 operator*(float s) const { return Vector4(x * s, y * s, z * s, w * s); }
  Vector4 operator/(float s) const { return Vector4(x / s, y / s, z / s, w / s); }
  float operator*(const Vector4& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
  Vector4& operator+=(const Vector4& o) { *this = *this + o; return *this; }
  Vector4& operator-=(const Vector4& o) { *this = *this - o; return *this; }
  Vector4& operator*=(float s) { *this = *this * s; return *this; }
  Vector4& operator/=(float s) { *this = *this / s; return *this; }

  float Mag2() const { return x * x + y * y + z * z + w * w; }
  float Mag() const { return std::sqrt(Mag2()); }
  Vector4 Normalized() const { Vector4 r = *this; r.Normalize(); return r; }
  void Normalize() {
    float m = Mag();
    if (m > 0.0f) { x /= m; y /= m; z /= m; w /= m; }
  }
  bool IsZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }
  bool IsZero(float tol) const {
    return std::fabs(x) <= tol && std::fabs(y) <= tol && std::fabs(z) <= tol && std::fabs(w) <= tol;
  }
  float RadAngBetween(const Vector4& o) const {
    float m = Mag() * o.Mag();
    return m > 0.0f ? AngleFromCos((*this * o) / m) : 0.0f;
  }
  float DegAngBetween(const Vector4& o) const { return RadAngBetween(o) * cRadToDeg; }
  float* Coordinates() { return &x; }
  const float* Coordinates() const { return &x; }
  float& operator[](int i) { return (&x)[i]; }
  const float& operator[](int i) const { return (&x)[i]; }

  KyrCore::zstring Fmt() const;
};
inline Vector4 operator*(float s, const Vector4& v) { return v * s; }

inline Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}
inline Vector2::Vector2(const Vector4& v) : x(v.x), y(v.y) {}
inline Vector2& Vector2::operator=(const Vector3& v) { x = v.x; y = v.y; return *this; }
inline Vector2& Vector2::operator=(const Vector4& v) { x = v.x; y = v.y; return *this; }
inline Vector3::Vector3(const Vector4& v) : x(v.x), y(v.y), z(v.z) {}
inline Vector3& Vector3::operator=(const Vector4& v) { x = v.x; y = v.y; z = v.z; return *this; }

// ---------------------------------------------------------------------------
struct IVector2 {
  int32_t x, y;

  IVector2() = default;
  constexpr IVector2(int32_t x_, int32_t y_) : x(x_), y(y_) {}

  bool operator==(const IVector2& o) const { return x == o.x && y == o.y; }
  bool operator!=(const IVector2& o) const { return !(*this == o); }
  IVector2 operator-() const { return IVector2(-x, -y); }
  IVector2 operator-(const IVector2& o) const { return IVector2(x - o.x, y - o.y); }
  IVector2 operator+(const IVector2& o) const { return IVector2(x + o.x, y + o.y); }
  IVector2& operator+=(const IVector2& o) { x += o.x; y += o.y; return *this; }
  IVector2& operator-=(const IVector2& o) { x -= o.x; y -= o.y; return *this; }

  KyrCore::zstring Fmt() const;
};

struct IVector4 {
  int32_t x, y, z, w;

  IVector4() = default;
  constexpr IVector4(int32_t x_, int32_t y_, int32_t z_, int32_t w_) : x(x_), y(y_), z(z_), w(w_) {}
  IVector4 operator-(const IVector4& o) const { return IVector4(x - o.x, y - o.y, z - o.z, w - o.w); }
};

// ---------------------------------------------------------------------------
// 16-bit integer vectors. Conversions from floats truncate toward zero.
struct SVector2 {
  int16_t x, y;

  SVector2() = default;
  constexpr SVector2(int x_, int y_) : x(static_cast<int16_t>(x_)), y(static_cast<int16_t>(y_)) {}
  constexpr SVector2(const IVector2& v) : SVector2(v.x, v.y) {}
  SVector2(const Vector2& v) : SVector2(static_cast<int>(v.x), static_cast<int>(v.y)) {}

  bool operator==(const SVector2& o) const { return x == o.x && y == o.y; }
  bool operator!=(const SVector2& o) const { return !(*this == o); }
  SVector2 operator-() const { return SVector2(-x, -y); }
  SVector2 operator-(const SVector2& o) const { return SVector2(x - o.x, y - o.y); }
  SVector2 operator+(const SVector2& o) const { return SVector2(x + o.x, y + o.y); }
  SVector2& operator+=(const SVector2& o) { *this = *this + o; return *this; }
  SVector2& operator-=(const SVector2& o) { *this = *this - o; return *this; }
  SVector2 operator*(float s) const { return SVector2(static_cast<int>(x * s), static_cast<int>(y * s)); }
  SVector2 operator/(float s) const { return SVector2(static_cast<int>(x / s), static_cast<int>(y / s)); }
  int32_t operator*(const SVector2& o) const { return int32_t(x) * o.x + int32_t(y) * o.y; }
  SVector2& operator*=(float s) { *this = *this * s; return *this; }
  SVector2& operator/=(float s) { *this = *this / s; return *this; }

  int32_t Mag2() const { return *this * *this; }
  float Mag() const { return std::sqrt(static_cast<float>(Mag2())); }
  SVector2 Normalized() const { SVector2 r = *this; r.Normalize(); return r; }
  void Normalize() {
    float m = Mag();
    if (m > 0.0f) *this = *this / m;
  }
  bool IsZero() const { return x == 0 && y == 0; }
  int16_t* Coordinates() { return &x; }
  const int16_t* Coordinates() const { return &x; }
  int16_t& operator[](int i) { return (&x)[i]; }
  const int16_t& operator[](int i) const { return (&x)[i]; }

  KyrCore::zstring Fmt() const;
};

struct SVector3 {
  int16_t x, y, z;

  SVector3() = default;
  constexpr SVector3(int x_, int y_, int z_)
      : x(static_cast<int16_t>(x_)), y(static_cast<int16_t>(y_)), z(static_cast<int16_t>(z_)) {}
  SVector3(const Vector3& v)
      : SVector3(static_cast<int>(v.x), static_cast<int>(v.y), static_cast<int>(v.z)) {}

  bool operator==(const SVector3& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const SVector3& o) const { return !(*this == o); }
  SVector3 operator-() const { return SVector3(-x, -y, -z); }
  SVector3 operator-(const SVector3& o) const { return SVector3(x - o.x, y - o.y, z - o.z); }
  SVector3 operator+(const SVector3& o) const { return SVector3(x + o.x, y + o.y, z + o.z); }
  SVector3 operator%(const SVector3& b) const {
    return SVector3(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x);
  }
  SVector3& operator%=(const SVector3& o) { *this = *this % o; return *this; }
  SVector3& operator+=(const SVector3& o) { *this = *this + o; return *this; }
  SVector3& operator-=(const SVector3& o) { *this = *this - o; return *this; }
  SVector3 operator*(float s) const {
    return SVector3(static_cast<int>(x * s), static_cast<int>(y * s), static_cast<int>(z * s));
  }
  SVector3 operator/(float s) const {
    return SVector3(static_cast<int>(x / s), static_cast<int>(y / s), static_cast<int>(z / s));
  }
  int32_t operator*(const SVector3& o) const {
    return int32_t(x) * o.x + int32_t(y) * o.y + int32_t(z) * o.z;
  }
  SVector3& operator*=(float s) { *this = *this * s; return *this; }
  SVector3& operator/=(float s) { *this = *this / s; return *this; }

  int32_t Mag2() const { return *this * *this; }
  float Mag() const { return std::sqrt(static_cast<float>(Mag2())); }
  SVector3 Normalized() const { SVector3 r = *this; r.Normalize(); return r; }
  void Normalize() {
    float m = Mag();
    if (m > 0.0f) *this = *this / m;
  }
  bool IsZero() const { return x == 0 && y == 0 && z == 0; }
  Vector3 AsVector3() const { return Vector3(float(x), float(y), float(z)); }
  int16_t* Coordinates() { return &x; }
  const int16_t* Coordinates() const { return &x; }
  int16_t& operator[](int i) { return (&x)[i]; }
  const int16_t& operator[](int i) const { return (&x)[i]; }

  KyrCore::zstring Fmt() const;
};

inline Vector3::Vector3(const SVector3& v) : x(v.x), y(v.y), z(v.z) {}
inline Vector3& Vector3::operator=(const SVector3& v) { x = v.x; y = v.y; z = v.z; return *this; }

// ---------------------------------------------------------------------------
struct Complex {
  float real, imag;

  Complex() = default;
  constexpr Complex(float r, float i) : real(r), imag(i) {}
  constexpr Complex(float r) : real(r), imag(0.0f) {}  // NOLINT: a real number is a complex one

  bool operator==(const Complex& o) const { return real == o.real && imag == o.imag; }
  bool operator!=(const Complex& o) const { return !(*this == o); }
  Complex operator+(const Complex& o) const { return Complex(real + o.real, imag + o.imag); }
  Complex operator-(const Complex& o) const { return Complex(real - o.real, imag - o.imag); }
  Complex operator-() const { return Complex(-real, -imag); }
  Complex operator*(const Complex& o) const {
    return Complex(real * o.real - imag * o.imag, real * o.imag + imag * o.real);
  }
  Complex operator/(const Complex& o) const {
    float n = o.Norm();
    return Complex((real * o.real + imag * o.imag) / n, (imag * o.real - real * o.imag) / n);
  }
  Complex operator*(float s) const { return Complex(real * s, imag * s); }
  Complex operator/(float s) const { return Complex(real / s, imag / s); }
  Complex& operator+=(const Complex& o) { *this = *this + o; return *this; }
  Complex& operator-=(const Complex& o) { *this = *this - o; return *this; }
  Complex& operator*=(const Complex& o) { *this = *this * o; return *this; }
  Complex& operator/=(const Complex& o) { *this = *this / o; return *this; }
  Complex& operator*=(float s) { *this = *this * s; return *this; }
  Complex& operator/=(float s) { *this = *this / s; return *this; }

  float Norm() const { return real * real + imag * imag; }  // squared magnitude
  float Mag() const { return std::sqrt(Norm()); }
  float Arg() const { return std::atan2(imag, real); }
  float PrincipleAngle() const { return Arg(); }
  Complex Log() const { return Complex(std::log(Mag()), Arg()); }
  Complex Exp() const {
    float e = std::exp(real);
    return Complex(e * std::cos(imag), e * std::sin(imag));
  }
  Complex Conjugate() const { return Complex(real, -imag); }
  // Principal square root.
  Complex Sqrt() const {
    float m = Mag();
    if (m == 0.0f) return Complex(0.0f, 0.0f);
    float r = std::sqrt(m);
    float h = Arg() * 0.5f;
    return Complex(r * std::cos(h), r * std::sin(h));
  }
  Complex RaiseTo(float p) const {
    float m = Mag();
    if (m == 0.0f) return Complex(0.0f, 0.0f);
    float r = std::pow(m, p);
    float a = Arg() * p;
    return Complex(r * std::cos(a), r * std::sin(a));
  }
  float& operator[](int i) { return (&real)[i]; }
  const float& operator[](int i) const { return (&real)[i]; }

  KyrCore::zstring Fmt() const;
};

// ---------------------------------------------------------------------------
// Axis-aligned boxes. An empty box has its minimum above its maximum, so that
// growing it by a first point makes it that point.
struct Box2 {
  Vector2 mn, mx;

  Box2() = default;
  constexpr Box2(const Vector2& mn_, const Vector2& mx_) : mn(mn_), mx(mx_) {}
  constexpr Box2(float x0, float y0, float x1, float y1) : mn(x0, y0), mx(x1, y1) {}

  static const Box2 cEmpty;
  inline void SetEmpty();

  bool operator==(const Box2& o) const { return mn == o.mn && mx == o.mx; }
  bool operator!=(const Box2& o) const { return !(*this == o); }
  // + grows (union with a box, or by a point); * with a box intersects.
  Box2 operator+(const Box2& o) const { Box2 r = *this; r += o; return r; }
  Box2 operator+(const Vector2& p) const { Box2 r = *this; r += p; return r; }
  Box2& operator+=(const Box2& o) {
    mn.x = std::fmin(mn.x, o.mn.x); mn.y = std::fmin(mn.y, o.mn.y);
    mx.x = std::fmax(mx.x, o.mx.x); mx.y = std::fmax(mx.y, o.mx.y);
    return *this;
  }
  Box2& operator+=(const Vector2& p) { ExpandBy(p); return *this; }
  Box2 operator*(float s) const { return Box2(mn * s, mx * s); }
  Box2 operator*(const Box2& o) const { Box2 r = *this; r *= o; return r; }
  Box2& operator*=(float s) { mn *= s; mx *= s; return *this; }
  Box2& operator*=(const Box2& o) {
    mn.x = std::fmax(mn.x, o.mn.x); mn.y = std::fmax(mn.y, o.mn.y);
    mx.x = std::fmin(mx.x, o.mx.x); mx.y = std::fmin(mx.y, o.mx.y);
    return *this;
  }
  Box2 operator/(float s) const { return Box2(mn / s, mx / s); }
  Box2& operator/=(float s) { mn /= s; mx /= s; return *this; }

  float XLen() const { return mx.x - mn.x; }
  float YLen() const { return mx.y - mn.y; }
  float Area() const { return XLen() * YLen(); }
  float Perimeter() const { return 2.0f * (XLen() + YLen()); }
  float AspectRatio() const { return XLen() / YLen(); }
  float Hypotenuse() const { return std::sqrt(XLen() * XLen() + YLen() * YLen()); }
  Vector2 Center() const { return (mn + mx) * 0.5f; }

  // Empty: some minimum above its maximum. Pure: exactly the empty constant.
  bool IsEmpty() const { return mn.x > mx.x || mn.y > mx.y; }
  bool NotEmpty() const { return !IsEmpty(); }
  explicit operator bool() const { return NotEmpty(); }

  void ExpandBy(const Vector2& p) {
    if (p.x < mn.x) mn.x = p.x;
    if (p.y < mn.y) mn.y = p.y;
    if (p.x > mx.x) mx.x = p.x;
    if (p.y > mx.y) mx.y = p.y;
  }
  void ExpandBy(float margin) {
    mn.x -= margin; mn.y -= margin;
    mx.x += margin; mx.y += margin;
  }
  // Open overlap (touching boxes do not intersect).
  bool Intersects(const Box2& o) const {
    return mn.x < o.mx.x && o.mn.x < mx.x && mn.y < o.mx.y && o.mn.y < mx.y;
  }
  // Contains: strictly inside; Inclusive: boundary counts; ExcInc: above the
  // minimum strictly, up to the maximum inclusively.
  bool Contains(const Vector2& p) const { return mn.x < p.x && p.x < mx.x && mn.y < p.y && p.y < mx.y; }
  bool ContainsInclusive(const Vector2& p) const {
    return mn.x <= p.x && p.x <= mx.x && mn.y <= p.y && p.y <= mx.y;
  }
  bool ContainsExcInc(const Vector2& p) const {
    return mn.x < p.x && p.x <= mx.x && mn.y < p.y && p.y <= mx.y;
  }
  bool Contains(const Box2& b) const {
    return mn.x < b.mn.x && b.mx.x < mx.x && mn.y < b.mn.y && b.mx.y < mx.y;
  }
  bool ContainsInclusive(const Box2& b) const {
    return mn.x <= b.mn.x && b.mx.x <= mx.x && mn.y <= b.mn.y && b.mx.y <= mx.y;
  }
  bool ContainsExcInc(const Box2& b) const {
    return mn.x < b.mn.x && b.mx.x <= mx.x && mn.y < b.mn.y && b.mx.y <= mx.y;
  }
  Vector2& operator[](int i) { return i == 0 ? mn : mx; }
  const Vector2& operator[](int i) const { return i == 0 ? mn : mx; }

  KyrCore::zstring Fmt() const;
};
inline constexpr Box2 Box2::cEmpty{cVeryLarge, cVeryLarge, -cVeryLarge, -cVeryLarge};
inline void Box2::SetEmpty() { *this = cEmpty; }

struct Box3 {
  Vector3 mn, mx;

  Box3() = default;
  constexpr Box3(const Vector3& mn_, const Vector3& mx_) : mn(mn_), mx(mx_) {}
  constexpr Box3(float x0, float y0, float z0, float x1, float y1, float z1)
      : mn(x0, y0, z0), mx(x1, y1, z1) {}

  static const Box3 cEmpty;
  inline void SetEmpty();

  bool operator==(const Box3& o) const { return mn == o.mn && mx == o.mx; }
  bool operator!=(const Box3& o) const { return !(*this == o); }
  Box3 operator+(const Box3& o) const { Box3 r = *this; r += o; return r; }
  Box3 operator+(const Vector3& p) const { Box3 r = *this; r += p; return r; }
  Box3& operator+=(const Box3& o) {
    for (int i = 0; i < 3; ++i) {
      mn[i] = std::fmin(mn[i], o.mn[i]);
      mx[i] = std::fmax(mx[i], o.mx[i]);
    }
    return *this;
  }
  Box3& operator+=(const Vector3& p) { ExpandBy(p); return *this; }
  Box3 operator*(float s) const { return Box3(mn * s, mx * s); }
  Box3 operator*(const Box3& o) const { Box3 r = *this; r *= o; return r; }
  Box3& operator*=(float s) { mn *= s; mx *= s; return *this; }
  Box3& operator*=(const Box3& o) {
    for (int i = 0; i < 3; ++i) {
      mn[i] = std::fmax(mn[i], o.mn[i]);
      mx[i] = std::fmin(mx[i], o.mx[i]);
    }
    return *this;
  }
  Box3 operator/(float s) const { return Box3(mn / s, mx / s); }
  Box3& operator/=(float s) { mn /= s; mx /= s; return *this; }

  float XLen() const { return mx.x - mn.x; }
  float YLen() const { return mx.y - mn.y; }
  float ZLen() const { return mx.z - mn.z; }
  float SurfaceArea() const { return 2.0f * (XLen() * YLen() + YLen() * ZLen() + ZLen() * XLen()); }
  float Volume() const { return XLen() * YLen() * ZLen(); }
  float Perimeter() const { return 4.0f * (XLen() + YLen() + ZLen()); }
  float Hypotenuse() const { return (mx - mn).Mag(); }
  Vector3 Center() const { return (mn + mx) * 0.5f; }

  // Empty: some minimum above its maximum. Pure: exactly the empty constant.
  bool IsEmpty() const { return mn.x > mx.x || mn.y > mx.y || mn.z > mx.z; }
  bool NotEmpty() const { return !IsEmpty(); }
  inline bool IsEmptyPure() const;
  bool NotEmptyPure() const { return !IsEmptyPure(); }
  explicit operator bool() const { return NotEmpty(); }

  void ExpandBy(const Vector3& p) {
    if (p.x < mn.x) mn.x = p.x;
    if (p.y < mn.y) mn.y = p.y;
    if (p.z < mn.z) mn.z = p.z;
    if (p.x > mx.x) mx.x = p.x;
    if (p.y > mx.y) mx.y = p.y;
    if (p.z > mx.z) mx.z = p.z;
  }
  void ExpandBy(float margin) {
    mn -= Vector3(margin, margin, margin);
    mx += Vector3(margin, margin, margin);
  }
  void TranslateBy(const Vector3& v) { mn += v; mx += v; }
  Box3 TranslatedBy(const Vector3& v) const { return Box3(mn + v, mx + v); }

  bool Intersects(const Box3& o) const {
    return mn.x < o.mx.x && o.mn.x < mx.x && mn.y < o.mx.y && o.mn.y < mx.y && mn.z < o.mx.z &&
           o.mn.z < mx.z;
  }
  bool IntersectsInclusive(const Box3& o) const {
    return mn.x <= o.mx.x && o.mn.x <= mx.x && mn.y <= o.mx.y && o.mn.y <= mx.y && mn.z <= o.mx.z &&
           o.mn.z <= mx.z;
  }
  bool Contains(const Vector3& p) const {
    return mn.x < p.x && p.x < mx.x && mn.y < p.y && p.y < mx.y && mn.z < p.z && p.z < mx.z;
  }
  bool ContainsInclusive(const Vector3& p) const {
    return mn.x <= p.x && p.x <= mx.x && mn.y <= p.y && p.y <= mx.y && mn.z <= p.z && p.z <= mx.z;
  }
  bool ContainsExcInc(const Vector3& p) const {
    return mn.x < p.x && p.x <= mx.x && mn.y < p.y && p.y <= mx.y && mn.z < p.z && p.z <= mx.z;
  }
  bool Contains(const Box3& b) const { return Contains(b.mn) && Contains(b.mx); }
  bool ContainsInclusive(const Box3& b) const { return ContainsInclusive(b.mn) && ContainsInclusive(b.mx); }
  bool ContainsExcInc(const Box3& b) const {
    return mn.x < b.mn.x && b.mx.x <= mx.x && mn.y < b.mn.y && b.mx.y <= mx.y && mn.z < b.mn.z &&
           b.mx.z <= mx.z;
  }
  Vector3& operator[](int i) { return i == 0 ? mn : mx; }
  const Vector3& operator[](int i) const { return i == 0 ? mn : mx; }

  KyrCore::zstring Fmt() const;
};
inline constexpr Box3 Box3::cEmpty{cVeryLarge, cVeryLarge, cVeryLarge, -cVeryLarge, -cVeryLarge, -cVeryLarge};
inline void Box3::SetEmpty() { *this = cEmpty; }
inline bool Box3::IsEmptyPure() const { return *this == cEmpty; }

struct IBox2 {
  IVector2 mn, mx;

  IBox2() = default;
  constexpr IBox2(const IVector2& mn_, const IVector2& mx_) : mn(mn_), mx(mx_) {}
  constexpr IBox2(int32_t x0, int32_t y0, int32_t x1, int32_t y1) : mn(x0, y0), mx(x1, y1) {}

  static const IBox2 cEmpty;
  inline void SetEmpty();

  bool operator==(const IBox2& o) const { return mn == o.mn && mx == o.mx; }
  bool operator!=(const IBox2& o) const { return !(*this == o); }
  IBox2 operator+(const IBox2& o) const { IBox2 r = *this; r += o; return r; }
  IBox2 operator+(const IVector2& p) const { IBox2 r = *this; r += p; return r; }
  IBox2& operator+=(const IBox2& o) {
    if (o.mn.x < mn.x) mn.x = o.mn.x;
    if (o.mn.y < mn.y) mn.y = o.mn.y;
    if (o.mx.x > mx.x) mx.x = o.mx.x;
    if (o.mx.y > mx.y) mx.y = o.mx.y;
    return *this;
  }
  IBox2& operator+=(const IVector2& p) { ExpandBy(p); return *this; }
  IBox2 operator*(const IBox2& o) const { IBox2 r = *this; r *= o; return r; }
  IBox2& operator*=(const IBox2& o) {
    if (o.mn.x > mn.x) mn.x = o.mn.x;
    if (o.mn.y > mn.y) mn.y = o.mn.y;
    if (o.mx.x < mx.x) mx.x = o.mx.x;
    if (o.mx.y < mx.y) mx.y = o.mx.y;
    return *this;
  }

  // Swaps corner components so that mn <= mx on both axes.
  void Rectify() {
    if (mn.x > mx.x) { int32_t t = mn.x; mn.x = mx.x; mx.x = t; }
    if (mn.y > mx.y) { int32_t t = mn.y; mn.y = mx.y; mx.y = t; }
  }
  int32_t W() const { return mx.x - mn.x; }
  int32_t H() const { return mx.y - mn.y; }
  IVector2 Size() const { return IVector2(W(), H()); }
  void SetSize(const IVector2& s) { mx = mn + s; }
  int32_t Area() const { return W() * H(); }
  int32_t Perimeter() const { return 2 * (W() + H()); }
  float AspectRatio() const { return float(W()) / float(H()); }
  IVector2 Center() const { return IVector2(mn.x + W() / 2, mn.y + H() / 2); }
  void OffsetBy(const IVector2& v) { mn += v; mx += v; }

  bool IsEmpty() const { return mn.x > mx.x || mn.y > mx.y; }
  bool NotEmpty() const { return !IsEmpty(); }
  explicit operator bool() const { return NotEmpty(); }
  void ExpandBy(const IVector2& p) {
    if (p.x < mn.x) mn.x = p.x;
    if (p.y < mn.y) mn.y = p.y;
    if (p.x > mx.x) mx.x = p.x;
    if (p.y > mx.y) mx.y = p.y;
  }
  void ExpandBy(int32_t margin) {
    mn.x -= margin; mn.y -= margin;
    mx.x += margin; mx.y += margin;
  }
  bool Intersects(const IBox2& o) const {
    return mn.x < o.mx.x && o.mn.x < mx.x && mn.y < o.mx.y && o.mn.y < mx.y;
  }
  bool Contains(const IVector2& p) const { return mn.x < p.x && p.x < mx.x && mn.y < p.y && p.y < mx.y; }
  bool ContainsInclusive(const IVector2& p) const {
    return mn.x <= p.x && p.x <= mx.x && mn.y <= p.y && p.y <= mx.y;
  }
  bool ContainsExcInc(const IVector2& p) const {
    return mn.x < p.x && p.x <= mx.x && mn.y < p.y && p.y <= mx.y;
  }
  bool Contains(const IBox2& b) const { return Contains(b.mn) && Contains(b.mx); }
  bool ContainsInclusive(const IBox2& b) const { return ContainsInclusive(b.mn) && ContainsInclusive(b.mx); }
  bool ContainsExcInc(const IBox2& b) const {
    return mn.x < b.mn.x && b.mx.x <= mx.x && mn.y < b.mn.y && b.mx.y <= mx.y;
  }
  IVector2& operator[](int i) { return i == 0 ? mn : mx; }
  const IVector2& operator[](int i) const { return i == 0 ? mn : mx; }

  KyrCore::zstring Fmt() const;
};
inline constexpr IBox2 IBox2::cEmpty{cVeryLargeInt, cVeryLargeInt, -cVeryLargeInt, -cVeryLargeInt};
inline void IBox2::SetEmpty() { *this = cEmpty; }

// ---------------------------------------------------------------------------
struct Sphere3 {
  Vector3 c;
  float r;

  Sphere3() = default;
  constexpr Sphere3(const Vector3& c_, float r_) : c(c_), r(r_) {}
  constexpr Sphere3(float x, float y, float z, float r_) : c(x, y, z), r(r_) {}

  bool operator==(const Sphere3& o) const { return c == o.c && r == o.r; }
  bool operator!=(const Sphere3& o) const { return !(*this == o); }
  // Scaling moves the centre and scales the radius.
  Sphere3 operator*(float s) const { return Sphere3(c * s, r * s); }
  Sphere3 operator/(float s) const { return Sphere3(c / s, r / s); }
  Sphere3& operator*=(float s) { *this = *this * s; return *this; }
  Sphere3& operator/=(float s) { *this = *this / s; return *this; }

  float SurfaceArea() const { return 4.0f * cPI * r * r; }
  float Volume() const { return (4.0f / 3.0f) * cPI * r * r * r; }
  Vector3& Center() { return c; }
  const Vector3& Center() const { return c; }

  // An empty sphere has a negative radius.
  bool IsEmpty() const { return r < 0.0f; }
  bool NotEmpty() const { return !IsEmpty(); }
  explicit operator bool() const { return NotEmpty(); }
  void SetEmpty() { c = Vector3(0.0f, 0.0f, 0.0f); r = -1.0f; }
  void ExpandBy(float margin) { r += margin; }

  bool Intersects(const Sphere3& o) const {
    float rr = r + o.r;
    return (c - o.c).Mag2() <= rr * rr;
  }
  // Conservative: true when the centre lies in the box grown by the radius.
  bool QuickBoxIntersectTest(const Box3& b) const {
    return c.x >= b.mn.x - r && c.x <= b.mx.x + r && c.y >= b.mn.y - r && c.y <= b.mx.y + r &&
           c.z >= b.mn.z - r && c.z <= b.mx.z + r;
  }
  bool Contains(const Sphere3& o) const { return (c - o.c).Mag() + o.r <= r; }
  bool Contains(const Vector3& p) const { return (p - c).Mag2() <= r * r; }

  KyrCore::zstring Fmt() const;
};

static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16);
static_assert(alignof(Vector4) == 16 && alignof(Vector3) == 4);
static_assert(sizeof(IVector2) == 8 && sizeof(IVector4) == 16 && alignof(IVector4) == 4);
static_assert(sizeof(SVector2) == 4 && sizeof(SVector3) == 6 && alignof(SVector3) == 2);
static_assert(sizeof(Complex) == 8 && sizeof(Box2) == 16 && sizeof(Box3) == 24);
static_assert(sizeof(IBox2) == 16 && sizeof(Sphere3) == 16);

}  // namespace KyrMath
