// Matrices. Points are row vectors multiplied on the left, the translation is
// the last row, and the product A * B applies B first and then A.
#pragma once

#include "common/Math/La.h"

namespace KyrMath {

struct Quaternion;
struct Matrix43;
struct Matrix44;

// ---------------------------------------------------------------------------
struct Matrix22 {
  float m[2][2];

  Matrix22() { Identity(); }
  Matrix22(float m00, float m01, float m10, float m11) {
    m[0][0] = m00; m[0][1] = m01; m[1][0] = m10; m[1][1] = m11;
  }

  void Identity() { m[0][0] = 1.0f; m[0][1] = 0.0f; m[1][0] = 0.0f; m[1][1] = 1.0f; }
  Matrix22 operator*(const Matrix22& B) const;
  Matrix22& operator*=(const Matrix22& B) { *this = *this * B; return *this; }
  Vector2 operator*(const Vector2& v) const {
    return Vector2(v.x * m[0][0] + v.y * m[1][0], v.x * m[0][1] + v.y * m[1][1]);
  }
  Box2 operator*(const Box2& b) const;
  Matrix22 Transpose() const { return Matrix22(m[0][0], m[1][0], m[0][1], m[1][1]); }
  Vector2 Diagonal() const { return Vector2(m[0][0], m[1][1]); }
  float Trace() const { return m[0][0] + m[1][1]; }
  bool operator==(const Matrix22& o) const;
  bool operator!=(const Matrix22& o) const { return !(*this == o); }
  bool Equals(const Matrix22& o, float tol) const;
  Vector2 Row(int i) const { return Vector2(m[i][0], m[i][1]); }
  float* Coordinates() { return &m[0][0]; }
  const float* Coordinates() const { return &m[0][0]; }
  float* operator[](int i) { return m[i]; }
  const float* operator[](int i) const { return m[i]; }
  KyrCore::zstring Fmt(int indent = 0) const;

  static Matrix22 R(float t);
  static Matrix22 ScaleXY(const Vector2& v) { return Matrix22(v.x, 0.0f, 0.0f, v.y); }
  static Matrix22 Scale(float s) { return Matrix22(s, 0.0f, 0.0f, s); }
};

// ---------------------------------------------------------------------------
struct Matrix33 {
  float m[3][3];

  Matrix33() { Identity(); }
  Matrix33(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
           float m22);
  explicit Matrix33(const Matrix43& a);
  explicit Matrix33(const Matrix44& a);
  explicit Matrix33(const Quaternion& q);
  Matrix33(const Vector3& axis, float angle);
  Matrix33(const Vector3& axis, float c, float s) { SetAxisAngle(axis, c, s); }

  void Identity();
  void Zero();
  Matrix33 operator+(const Matrix33& o) const;
  Matrix33 operator-(const Matrix33& o) const;
  Matrix33 operator-() const { return *this * -1.0f; }
  Matrix33 operator*(const Matrix33& B) const;
  Matrix43 operator*(const Matrix43& B) const;
  Matrix33 operator*(float s) const;
  Matrix33 operator/(float s) const { return *this * (1.0f / s); }
  Vector3 operator*(const Vector3& v) const {
    return Vector3(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
                   v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                   v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
  }
  Box3 operator*(const Box3& b) const;
  Matrix33& operator+=(const Matrix33& o) { *this = *this + o; return *this; }
  Matrix33& operator-=(const Matrix33& o) { *this = *this - o; return *this; }
  Matrix33& operator*=(const Matrix33& B) { *this = *this * B; return *this; }
  Matrix33& operator*=(float s) { *this = *this * s; return *this; }
  Matrix33& operator/=(float s) { *this = *this / s; return *this; }

  // The axis must be of unit length.
  void SetAxisAngle(const Vector3& axis, float c, float s);
  Matrix33 Transpose() const;
  Matrix33 Inverse() const;  // a singular matrix comes back unchanged
  Matrix33 Adjoint() const;
  float Det() const;
  void Orthogonalize();
  Vector3 Diagonal() const { return Vector3(m[0][0], m[1][1], m[2][2]); }
  float Trace() const { return m[0][0] + m[1][1] + m[2][2]; }
  // Rate of change of a rotation whose axes (rows) turn with angular velocity w.
  Matrix33 Poinsot_dRdT(const Vector3& w) const;
  // Adds the inertia of a unit point mass at p: |p|^2 I - p p^T.
  void AccumulateRotationalInertiaTensor(const Vector3& p);

  bool operator==(const Matrix33& o) const;
  bool operator!=(const Matrix33& o) const { return !(*this == o); }
  bool Equals(const Matrix33& o, float tol) const;
  bool IsIdentity(float tol) const { return Equals(Matrix33(), tol); }
  Vector3 Row(int i) const { return Vector3(m[i][0], m[i][1], m[i][2]); }
  float* Coordinates() { return &m[0][0]; }
  const float* Coordinates() const { return &m[0][0]; }
  float* operator[](int i) { return m[i]; }
  const float* operator[](int i) const { return m[i]; }
  KyrCore::zstring Fmt(int indent = 0) const;

  static Matrix33 RX(float t);
  static Matrix33 RY(float t);
  static Matrix33 RZ(float t);
  static Matrix33 RXYZ(const Vector3& a);
  static Matrix33 ScaleXYZ(const Vector3& v);
  static Matrix33 Scale(float s) { return ScaleXYZ(Vector3(s, s, s)); }
  static Matrix33 FovMTX(float fov);
  // Cross-product matrix: (Star(a) * v) == a % v.
  static Matrix33 Star(const Vector3& a);
  // Projection onto the direction of v: (Proj(v) * u) == v (u.v) / |v|^2.
  static Matrix33 Proj(const Vector3& v);
  static Matrix33 SphereInertiaTensor(float radius, float mass);
  static Matrix33 BoxInertiaTensor(const Vector3& size, float mass);
  static Matrix33 BoxInertiaTensor(const Box3& box, float mass);
};

// ---------------------------------------------------------------------------
struct Matrix43 {
  float m[4][3];

  Matrix43() { Identity(); }
  Matrix43(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21,
           float m22, float m30, float m31, float m32);
  explicit Matrix43(const Matrix33& a);
  explicit Matrix43(const Matrix44& a);

  void Identity();
  Matrix43 operator+(const Matrix43& o) const;
  Matrix43 operator-(const Matrix43& o) const;
  Matrix43 operator*(const Matrix43& B) const;
  Matrix43 operator*(const Matrix33& B) const;
  Matrix43 operator*(float s) const;
  Matrix43 operator/(float s) const { return *this * (1.0f / s); }
  // A point: rows 0-2 then the translation.
  Vector3 operator*(const Vector3& p) const {
    return Vector3(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                   p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                   p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]);
  }
  // A direction: no translation.
  Vector3 VectorTransform(const Vector3& v) const {
    return Vector3(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
                   v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                   v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
  }
  Box3 operator*(const Box3& b) const;
  Matrix43 Inverse() const;  // a singular transform comes back unchanged
  Matrix43& operator+=(const Matrix43& o) { *this = *this + o; return *this; }
  Matrix43& operator-=(const Matrix43& o) { *this = *this - o; return *this; }
  Matrix43& operator*=(const Matrix43& B) { *this = *this * B; return *this; }
  Matrix43& operator*=(const Matrix33& B) { *this = *this * B; return *this; }
  Matrix43& operator*=(float s) { *this = *this * s; return *this; }
  Matrix43& operator/=(float s) { *this = *this / s; return *this; }
  bool operator==(const Matrix43& o) const;
  bool operator!=(const Matrix43& o) const { return !(*this == o); }
  bool Equals(const Matrix43& o, float tol) const;

  Vector3 Row(int i) const { return Vector3(m[i][0], m[i][1], m[i][2]); }
  float* Coordinates() { return &m[0][0]; }
  const float* Coordinates() const { return &m[0][0]; }
  float* operator[](int i) { return m[i]; }
  const float* operator[](int i) const { return m[i]; }

  void SetTranslation(const Vector3& t) { m[3][0] = t.x; m[3][1] = t.y; m[3][2] = t.z; }
  Vector3 GetTranslation() const { return Row(3); }
  // The translation by v applied before this transform (this * Trx(v)).
  void RightTranslate(const Vector3& v);
  // The translation by v applied after this transform (Trx(v) * this).
  void LeftTranslate(const Vector3& v);
  // Scale s, rotation of the unit quaternion q, translation t.
  void SetSRT(float s, const Quaternion& q, const Vector3& t);
  // As SetSRT for any quaternion (normalised through 2 / |q|^2).
  void SetSRT_QNorm(float s, const Quaternion& q, const Vector3& t);

  static Matrix43 Trx(const Vector3& t);
  static Matrix43 WorldToOrthonormalBasis(const Vector3& X, const Vector3& Y, const Vector3& Z,
                                          const Vector3& O);
  static Matrix43 OrthonormalBasisToWorld(const Vector3& X, const Vector3& Y, const Vector3& Z,
                                          const Vector3& O);
  KyrCore::zstring Fmt(int indent = 0) const;
};

// ---------------------------------------------------------------------------
struct alignas(16) Matrix44 {
  float m[4][4];

  Matrix44() { Identity(); }
  explicit Matrix44(const Matrix43& a);
  explicit Matrix44(const Matrix33& a);
  Matrix44(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13,
           float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33);
  // An affine matrix from its four rows (column 3 = 0, 0, 0, 1).
  Matrix44(const Vector3& r0, const Vector3& r1, const Vector3& r2, const Vector3& r3);

  void Identity();
  Matrix44 operator*(const Matrix44& B) const;
  Matrix44 operator*(float s) const;
  Matrix44 operator/(float s) const { return *this * (1.0f / s); }
  Vector4 operator*(const Vector4& v) const {
    return Vector4(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + v.w * m[3][0],
                   v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + v.w * m[3][1],
                   v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + v.w * m[3][2],
                   v.x * m[0][3] + v.y * m[1][3] + v.z * m[2][3] + v.w * m[3][3]);
  }
  // The box of the eight transformed corners (w = 1, nothing divided by w).
  Box3 operator*(const Box3& b) const;
  Matrix44& operator*=(const Matrix44& B) { *this = *this * B; return *this; }
  Matrix44& operator*=(float s) { *this = *this * s; return *this; }
  Matrix44& operator/=(float s) { *this = *this / s; return *this; }
  Matrix44 Transpose() const;
  Matrix44 Inverse() const;  // a singular matrix comes back unchanged
  Matrix44 Adjoint() const;
  float Cof(int i, int j) const;
  float Det() const;
  Vector4 Diagonal() const { return Vector4(m[0][0], m[1][1], m[2][2], m[3][3]); }
  float Trace() const { return m[0][0] + m[1][1] + m[2][2] + m[3][3]; }
  bool operator==(const Matrix44& o) const;
  bool operator!=(const Matrix44& o) const { return !(*this == o); }
  bool Equals(const Matrix44& o, float tol) const;

  Vector4 Row(int i) const { return Vector4(m[i]); }
  float* Coordinates() { return &m[0][0]; }
  const float* Coordinates() const { return &m[0][0]; }
  float* operator[](int i) { return m[i]; }
  const float* operator[](int i) const { return m[i]; }
  void SetTranslation(const Vector3& t) { m[3][0] = t.x; m[3][1] = t.y; m[3][2] = t.z; }
  Vector4 GetTranslationV4() const { return Row(3); }
  Vector3 GetTranslationV3() const { return Vector3(m[3][0], m[3][1], m[3][2]); }
  // The row-major row-vector layout is the column-major column-vector layout
  // of the same transform, so both copy the 16 floats unchanged.
  void ToGL(float* out) const;
  void FromGL(const float* in);
  KyrCore::zstring Fmt(int indent = 0) const;

  // Projection and clip matrices.
  static Matrix44 ScreenMTX(float scrz, float ax, float ay, float cx, float cy, float zHither,
                            float zYon, float hither, float yon);
  static Matrix44 ClipMTX(const Vector2& scale, float hither, float yon);
  static Matrix44 ClipMTX(float scale, float hither, float yon);
  static Matrix44 GluPerspective(float fovy, float aspect, float zNear, float zFar);
  static Matrix44 MAXPerspectiveGL(float fovy, float aspect, float zNear, float zFar);
  static Matrix44 GetMaxPerspMTX(float fov, float hither, float yon, float zHither, float zYon,
                                 float cx, float cy, float ax, float ay, float screenW);
  static Matrix44 GetMaxOrthoMTX(float scale, float hither, float yon, float zHither, float zYon,
                                 float cx, float cy, float ax, float ay, float screenW);
  static Matrix44 ShadowMTX(const Vector3& LIGHT_POS, const Vector3& PLANE_NORMAL);

  // Screen bounds of the eight corners after the divide by w (no clipping).
  Box2 Project(const Box3& b) const;
  // (x / w, y / w) of the point (p, 1).
  Vector2 Project(const Vector3& p) const;
  // Clip flags of (p, 1) against |w|: 1 +x, 2 -x, 4 +y, 8 -y, 16 +z, 32 -z.
  int ClipJudgement(const Vector3& p) const;
  int ClipJudgementAND(const Box3& b) const;
  int ClipJudgementOR(const Box3& b) const;
  // Scalar counterpart of HwClipTest2 over the eight corners of a box
  // (0 inside, 1 straddling, 2 wholly outside one plane).
  int ClipTest(const Box3& b) const;
  // Flags of the first point outside, or 0 (scalar counterpart of HwClipTest).
  int ClipTest(const Vector4* v, unsigned n) const;

  // Vector-unit routines (SSE here). Every matrix and vector passed is 16-byte
  // aligned. A count of 0 does nothing (the tests return 0).
  static void HwMul_M44(Matrix44* R, const Matrix44* A, const Matrix44* B);
  static void HwMul_M44_N(Matrix44* R, const Matrix44* A, const Matrix44* B, unsigned N);
  static void HwTransform(Vector4* R, const Matrix44* M, const Vector4* V, unsigned N);
  static void HwBounds(Vector4* R, const Matrix44* M, const Vector4* V, unsigned N);
  static void HwBoxTransform(const Matrix44& M, const Box3& in, Box3& out);
  int HwClipTest(const Vector4* V, unsigned N) const;
  int HwClipTest2(const Vector4* V, unsigned N) const;
};

static_assert(sizeof(Matrix22) == 16 && sizeof(Matrix33) == 36 && sizeof(Matrix43) == 48);
static_assert(sizeof(Matrix44) == 64 && alignof(Matrix44) == 16);

// A corner of a box: x from mx when bit 0 of k is set, y by bit 1, z by bit 2.
inline Vector3 BoxCorner(const Box3& b, int k) {
  return Vector3((k & 1) ? b.mx.x : b.mn.x, (k & 2) ? b.mx.y : b.mn.y, (k & 4) ? b.mx.z : b.mn.z);
}

}  // namespace KyrMath
