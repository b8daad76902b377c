#include "common/Math/Matrix.h"

#include <cstring>
#include <iterator>

#include "common/Math/Quaternion.h"

namespace KyrMath {

using KyrCore::zstring;

namespace {

// Element by element: r = f(a, b) over every entry of the matrices.
template <class M, class F>
M Elementwise(const M& a, const M& b, F f) {
  M r;
  for (size_t i = 0; i < std::size(a.m); ++i)
    for (size_t j = 0; j < std::size(a.m[0]); ++j) r.m[i][j] = f(a.m[i][j], b.m[i][j]);
  return r;
}

template <int R, int C>
zstring FmtRows(const float (&m)[R][C], int indent) {
  zstring ind = getIndent(indent);
  zstring out;
  for (int i = 0; i < R; ++i) {
    out += ind;
    out += "| ";
    for (int j = 0; j < C; ++j) {
      if (j) out += " ";
      out += zstring::Format("%8.5f", static_cast<double>(m[i][j]));
    }
    out += " |\n";
  }
  return out;
}

template <int R, int C>
bool SameEntries(const float (&a)[R][C], const float (&b)[R][C]) {
  for (int i = 0; i < R; ++i)
    for (int j = 0; j < C; ++j)
      if (a[i][j] != b[i][j]) return false;
  return true;
}

template <int R, int C>
bool NearEntries(const float (&a)[R][C], const float (&b)[R][C], float tol) {
  for (int i = 0; i < R; ++i)
    for (int j = 0; j < C; ++j)
      if (std::fabs(a[i][j] - b[i][j]) > tol) return false;
  return true;
}

// 1 / tan(fov / 2), the division in double precision.
float FovFactor(float fov) { return static_cast<float>(1.0 / static_cast<double>(std::tan(fov / 2.0f))); }

}  // namespace

// ---------------------------------------------------------------------------
// Matrix22

Matrix22 Matrix22::operator*(const Matrix22& B) const {
  const Matrix22& A = *this;
  Matrix22 R;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) R.m[i][j] = B.m[i][0] * A.m[0][j] + B.m[i][1] * A.m[1][j];
  return R;
}

Box2 Matrix22::operator*(const Box2& b) const {
  Box2 r = Box2::cEmpty;
  for (int k = 0; k < 4; ++k) r.ExpandBy(*this * Vector2((k & 1) ? b.mx.x : b.mn.x, (k & 2) ? b.mx.y : b.mn.y));
  return r;
}

bool Matrix22::operator==(const Matrix22& o) const { return SameEntries(m, o.m); }
bool Matrix22::Equals(const Matrix22& o, float tol) const { return NearEntries(m, o.m, tol); }
zstring Matrix22::Fmt(int indent) const { return FmtRows(m, indent); }

Matrix22 Matrix22::R(float t) {
  const float c = std::cos(t), s = std::sin(t);
  return Matrix22(c, s, -s, c);
}

// ---------------------------------------------------------------------------
// Matrix33

Matrix33::Matrix33(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                   float m21, float m22) {
  m[0][0] = m00; m[0][1] = m01; m[0][2] = m02;
  m[1][0] = m10; m[1][1] = m11; m[1][2] = m12;
  m[2][0] = m20; m[2][1] = m21; m[2][2] = m22;
}

Matrix33::Matrix33(const Matrix43& a) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = a.m[i][j];
}

Matrix33::Matrix33(const Matrix44& a) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = a.m[i][j];
}

Matrix33::Matrix33(const Quaternion& q) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float n = x * x + y * y + z * z + w * w;
  const float k = (n == 0.0f) ? 0.0f : 2.0f / n;
  m[0][0] = 1.0f - k * (y * y + z * z);
  m[1][1] = 1.0f - k * (x * x + z * z);
  m[2][2] = 1.0f - k * (x * x + y * y);
  m[0][1] = k * (x * y + z * w);
  m[1][0] = k * (x * y - z * w);
  m[0][2] = k * (x * z - y * w);
  m[2][0] = k * (x * z + y * w);
  m[1][2] = k * (y * z + x * w);
  m[2][1] = k * (y * z - x * w);
}

Matrix33::Matrix33(const Vector3& axis, float angle) { SetAxisAngle(axis, std::cos(angle), std::sin(angle)); }

void Matrix33::Identity() {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = (i == j) ? 1.0f : 0.0f;
}

void Matrix33::Zero() {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = 0.0f;
}

Matrix33 Matrix33::operator+(const Matrix33& o) const {
  return Elementwise(*this, o, [](float x, float y) { return x + y; });
}

Matrix33 Matrix33::operator-(const Matrix33& o) const {
  return Elementwise(*this, o, [](float x, float y) { return x - y; });
}

Matrix33 Matrix33::operator*(float s) const {
  return Elementwise(*this, *this, [s](float x, float) { return x * s; });
}

Matrix33 Matrix33::operator*(const Matrix33& B) const {
  const Matrix33& A = *this;
  Matrix33 R;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      R.m[i][j] = B.m[i][0] * A.m[0][j] + B.m[i][1] * A.m[1][j] + B.m[i][2] * A.m[2][j];
  return R;
}

Matrix43 Matrix33::operator*(const Matrix43& B) const {
  const Matrix33& A = *this;
  Matrix43 R;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j)
      R.m[i][j] = B.m[i][0] * A.m[0][j] + B.m[i][1] * A.m[1][j] + B.m[i][2] * A.m[2][j];
  return R;
}

Box3 Matrix33::operator*(const Box3& b) const {
  Box3 r = Box3::cEmpty;
  for (int k = 0; k < 8; ++k) r.ExpandBy(*this * BoxCorner(b, k));
  return r;
}

void Matrix33::SetAxisAngle(const Vector3& a, float c, float s) {
  const float C = 1.0f - c;
  m[0][0] = c + C * a.x * a.x;
  m[0][1] = C * a.x * a.y + a.z * s;
  m[0][2] = C * a.x * a.z - a.y * s;
  m[1][0] = C * a.x * a.y - a.z * s;
  m[1][1] = c + C * a.y * a.y;
  m[1][2] = C * a.y * a.z + a.x * s;
  m[2][0] = C * a.x * a.z + a.y * s;
  m[2][1] = C * a.y * a.z - a.x * s;
  m[2][2] = c + C * a.z * a.z;
}

Matrix33 Matrix33::Transpose() const {
  Matrix33 r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m[j][i];
  return r;
}

float Matrix33::Det() const {
  return m[0][0] * m[1][1] * m[2][2] + m[1][0] * m[2][1] * m[0][2] + m[2][0] * m[0][1] * m[1][2] -
         m[2][0] * m[1][1] * m[0][2] - m[1][0] * m[0][1] * m[2][2] - m[0][0] * m[2][1] * m[1][2];
}

Matrix33 Matrix33::Adjoint() const {
  // adj[i][j] = cofactor of [j][i].
  Matrix33 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int r0 = (j + 1) % 3, r1 = (j + 2) % 3;  // rows without j, cyclic keeps the sign
      const int c0 = (i + 1) % 3, c1 = (i + 2) % 3;  // columns without i
      r.m[i][j] = m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
    }
  }
  return r;
}

Matrix33 Matrix33::Inverse() const {
  const float det = Det();
  if (det == 0.0f) return *this;
  return Adjoint() * (1.0f / det);
}

void Matrix33::Orthogonalize() {
  Vector3 r0 = Row(0), r1 = Row(1), r2 = Row(2);
  Vector3 n0 = r0;
  n0.Normalize();
  Vector3 n1 = r1 - n0 * (r1 * n0);
  n1.Normalize();
  Vector3 n2 = r2 - n0 * (r2 * n0) - n1 * (r2 * n1);
  n2.Normalize();
  const Vector3 rows[3] = {n0, n1, n2};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = rows[i][j];
}

Matrix33 Matrix33::Poinsot_dRdT(const Vector3& w) const {
  Matrix33 r;
  for (int i = 0; i < 3; ++i) {
    const Vector3 d = w % Row(i);
    r.m[i][0] = d.x; r.m[i][1] = d.y; r.m[i][2] = d.z;
  }
  return r;
}

void Matrix33::AccumulateRotationalInertiaTensor(const Vector3& p) {
  const float p2 = p.Mag2();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] += ((i == j) ? p2 : 0.0f) - p[i] * p[j];
}

bool Matrix33::operator==(const Matrix33& o) const { return SameEntries(m, o.m); }
bool Matrix33::Equals(const Matrix33& o, float tol) const { return NearEntries(m, o.m, tol); }
zstring Matrix33::Fmt(int indent) const { return FmtRows(m, indent); }

Matrix33 Matrix33::RX(float t) {
  const float c = std::cos(t), s = std::sin(t);
  Matrix33 r;
  r.m[1][1] = c; r.m[1][2] = s; r.m[2][1] = -s; r.m[2][2] = c;
  return r;
}

Matrix33 Matrix33::RY(float t) {
  const float c = std::cos(t), s = std::sin(t);
  Matrix33 r;
  r.m[0][0] = c; r.m[0][2] = -s; r.m[2][0] = s; r.m[2][2] = c;
  return r;
}

Matrix33 Matrix33::RZ(float t) {
  const float c = std::cos(t), s = std::sin(t);
  Matrix33 r;
  r.m[0][0] = c; r.m[0][1] = s; r.m[1][0] = -s; r.m[1][1] = c;
  return r;
}

Matrix33 Matrix33::RXYZ(const Vector3& a) { return RX(a.x) * RY(a.y) * RZ(a.z); }

Matrix33 Matrix33::ScaleXYZ(const Vector3& v) {
  Matrix33 r;
  r.m[0][0] = v.x; r.m[1][1] = v.y; r.m[2][2] = v.z;
  return r;
}

Matrix33 Matrix33::FovMTX(float fov) {
  const float l = FovFactor(fov);
  return ScaleXYZ(Vector3(l, l, 1.0f));
}

Matrix33 Matrix33::Star(const Vector3& a) {
  return Matrix33(0.0f, a.z, -a.y, -a.z, 0.0f, a.x, a.y, -a.x, 0.0f);
}

Matrix33 Matrix33::Proj(const Vector3& v) {
  Matrix33 r;
  r.Zero();
  const float n = v.Mag2();
  if (n == 0.0f) return r;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = v[i] * v[j] / n;
  return r;
}

Matrix33 Matrix33::SphereInertiaTensor(float radius, float mass) {
  return Scale(0.4f * mass * radius * radius);
}

Matrix33 Matrix33::BoxInertiaTensor(const Vector3& size, float mass) {
  const float k = mass / 12.0f;
  const float x2 = size.x * size.x, y2 = size.y * size.y, z2 = size.z * size.z;
  return ScaleXYZ(Vector3(k * (y2 + z2), k * (x2 + z2), k * (x2 + y2)));
}

Matrix33 Matrix33::BoxInertiaTensor(const Box3& box, float mass) {
  Matrix33 r = BoxInertiaTensor(box.mx - box.mn, mass);
  const Vector3 c = (box.mn + box.mx) * 0.5f;
  Matrix33 p(c.y * c.y + c.z * c.z, -c.x * c.y, -c.x * c.z,
             -c.x * c.y, c.x * c.x + c.z * c.z, -c.y * c.z,
             -c.x * c.z, -c.y * c.z, c.x * c.x + c.y * c.y);
  return r + p * mass;
}

// ---------------------------------------------------------------------------
// Matrix43

Matrix43::Matrix43(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                   float m21, float m22, float m30, float m31, float m32) {
  m[0][0] = m00; m[0][1] = m01; m[0][2] = m02;
  m[1][0] = m10; m[1][1] = m11; m[1][2] = m12;
  m[2][0] = m20; m[2][1] = m21; m[2][2] = m22;
  m[3][0] = m30; m[3][1] = m31; m[3][2] = m32;
}

Matrix43::Matrix43(const Matrix33& a) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = a.m[i][j];
  m[3][0] = m[3][1] = m[3][2] = 0.0f;
}

Matrix43::Matrix43(const Matrix44& a) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = a.m[i][j];
}

void Matrix43::Identity() {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = (i == j) ? 1.0f : 0.0f;
}

Matrix43 Matrix43::operator+(const Matrix43& o) const {
  return Elementwise(*this, o, [](float x, float y) { return x + y; });
}

Matrix43 Matrix43::operator-(const Matrix43& o) const {
  return Elementwise(*this, o, [](float x, float y) { return x - y; });
}

Matrix43 Matrix43::operator*(float s) const {
  return Elementwise(*this, *this, [s](float x, float) { return x * s; });
}

Matrix43 Matrix43::operator*(const Matrix43& B) const {
  const Matrix43& A = *this;
  Matrix43 R;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j)
      R.m[i][j] = B.m[i][0] * A.m[0][j] + B.m[i][1] * A.m[1][j] + B.m[i][2] * A.m[2][j];
  for (int j = 0; j < 3; ++j) R.m[3][j] += A.m[3][j];
  return R;
}

Matrix43 Matrix43::operator*(const Matrix33& B) const {
  const Matrix43& A = *this;
  Matrix43 R;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      R.m[i][j] = B.m[i][0] * A.m[0][j] + B.m[i][1] * A.m[1][j] + B.m[i][2] * A.m[2][j];
  for (int j = 0; j < 3; ++j) R.m[3][j] = A.m[3][j];
  return R;
}

Box3 Matrix43::operator*(const Box3& b) const {
  Box3 r = Box3::cEmpty;
  for (int k = 0; k < 8; ++k) r.ExpandBy(*this * BoxCorner(b, k));
  return r;
}

Matrix43 Matrix43::Inverse() const {
  const Matrix44 inv = Matrix44(*this).Inverse();
  return Matrix43(inv);
}

bool Matrix43::operator==(const Matrix43& o) const { return SameEntries(m, o.m); }
bool Matrix43::Equals(const Matrix43& o, float tol) const { return NearEntries(m, o.m, tol); }
zstring Matrix43::Fmt(int indent) const { return FmtRows(m, indent); }

void Matrix43::RightTranslate(const Vector3& v) { *this = *this * Trx(v); }
void Matrix43::LeftTranslate(const Vector3& v) { *this = Trx(v) * *this; }

void Matrix43::SetSRT(float s, const Quaternion& q, const Vector3& t) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float k = 2.0f * s;
  m[0][0] = s - k * (y * y + z * z);
  m[1][1] = s - k * (x * x + z * z);
  m[2][2] = s - k * (x * x + y * y);
  m[0][1] = k * (x * y + z * w);
  m[1][0] = k * (x * y - z * w);
  m[0][2] = k * (x * z - y * w);
  m[2][0] = k * (x * z + y * w);
  m[1][2] = k * (y * z + x * w);
  m[2][1] = k * (y * z - x * w);
  SetTranslation(t);
}

void Matrix43::SetSRT_QNorm(float s, const Quaternion& q, const Vector3& t) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  const float n = x * x + y * y + z * z + w * w;
  const float k = (n == 0.0f) ? 0.0f : 2.0f * s / n;
  m[0][0] = s - k * (y * y + z * z);
  m[1][1] = s - k * (x * x + z * z);
  m[2][2] = s - k * (x * x + y * y);
  m[0][1] = k * (x * y + z * w);
  m[1][0] = k * (x * y - z * w);
  m[0][2] = k * (x * z - y * w);
  m[2][0] = k * (x * z + y * w);
  m[1][2] = k * (y * z + x * w);
  m[2][1] = k * (y * z - x * w);
  SetTranslation(t);
}

Matrix43 Matrix43::Trx(const Vector3& t) {
  Matrix43 r;
  r.SetTranslation(t);
  return r;
}

Matrix43 Matrix43::WorldToOrthonormalBasis(const Vector3& X, const Vector3& Y, const Vector3& Z,
                                           const Vector3& O) {
  return Matrix43(X.x, Y.x, Z.x, X.y, Y.y, Z.y, X.z, Y.z, Z.z, -(O * X), -(O * Y), -(O * Z));
}

Matrix43 Matrix43::OrthonormalBasisToWorld(const Vector3& X, const Vector3& Y, const Vector3& Z,
                                           const Vector3& O) {
  return Matrix43(X.x, X.y, X.z, Y.x, Y.y, Y.z, Z.x, Z.y, Z.z, O.x, O.y, O.z);
}

// ---------------------------------------------------------------------------
// Matrix44

Matrix44::Matrix44(const Matrix43& a) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 3; ++j) m[i][j] = a.m[i][j];
    m[i][3] = (i == 3) ? 1.0f : 0.0f;
  }
}

Matrix44::Matrix44(const Matrix33& a) {
  Identity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = a.m[i][j];
}

Matrix44::Matrix44(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                   float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                   float m32, float m33) {
  const float v[16] = {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33};
  std::memcpy(m, v, sizeof(m));
}

Matrix44::Matrix44(const Vector3& r0, const Vector3& r1, const Vector3& r2, const Vector3& r3) {
  const Vector3* rows[4] = {&r0, &r1, &r2, &r3};
  for (int i = 0; i < 4; ++i) {
    m[i][0] = rows[i]->x; m[i][1] = rows[i]->y; m[i][2] = rows[i]->z;
    m[i][3] = (i == 3) ? 1.0f : 0.0f;
  }
}

void Matrix44::Identity() {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = (i == j) ? 1.0f : 0.0f;
}

Matrix44 Matrix44::operator*(const Matrix44& B) const {
  const Matrix44& A = *this;
  Matrix44 R;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      R.m[i][j] = B.m[i][0] * A.m[0][j] + B.m[i][1] * A.m[1][j] + B.m[i][2] * A.m[2][j] +
                  B.m[i][3] * A.m[3][j];
  return R;
}

Matrix44 Matrix44::operator*(float s) const {
  return Elementwise(*this, *this, [s](float x, float) { return x * s; });
}

Box3 Matrix44::operator*(const Box3& b) const {
  Box3 r = Box3::cEmpty;
  for (int k = 0; k < 8; ++k) r.ExpandBy(Vector3(*this * Vector4(BoxCorner(b, k))));
  return r;
}

Matrix44 Matrix44::Transpose() const {
  Matrix44 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m[j][i];
  return r;
}

float Matrix44::Cof(int i, int j) const {
  // Determinant of the 3x3 minor without row j and column i, signed.
  float s[3][3];
  int r = 0;
  for (int row = 0; row < 4; ++row) {
    if (row == j) continue;
    int c = 0;
    for (int col = 0; col < 4; ++col) {
      if (col == i) continue;
      s[r][c++] = m[row][col];
    }
    ++r;
  }
  const float det = s[0][0] * s[1][1] * s[2][2] + s[1][0] * s[2][1] * s[0][2] + s[2][0] * s[0][1] * s[1][2] -
                    s[2][0] * s[1][1] * s[0][2] - s[1][0] * s[0][1] * s[2][2] - s[0][0] * s[2][1] * s[1][2];
  return ((i + j) & 1) ? -det : det;
}

float Matrix44::Det() const {
  float d = 0.0f;
  for (int k = 0; k < 4; ++k) d += m[k][0] * Cof(0, k);
  return d;
}

Matrix44 Matrix44::Adjoint() const {
  Matrix44 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = Cof(i, j);
  return r;
}

Matrix44 Matrix44::Inverse() const {
  const float det = Det();
  if (det == 0.0f) return *this;
  return Adjoint() * (1.0f / det);
}

bool Matrix44::operator==(const Matrix44& o) const { return SameEntries(m, o.m); }
bool Matrix44::Equals(const Matrix44& o, float tol) const { return NearEntries(m, o.m, tol); }
zstring Matrix44::Fmt(int indent) const { return FmtRows(m, indent); }
void Matrix44::ToGL(float* out) const { std::memcpy(out, m, sizeof(m)); }
void Matrix44::FromGL(const float* in) { std::memcpy(m, in, sizeof(m)); }

// ---------------------------------------------------------------------------
// Projection and clip matrices

Matrix44 Matrix44::ScreenMTX(float scrz, float ax, float ay, float cx, float cy, float zHither,
                             float zYon, float hither, float yon) {
  Matrix44 r;
  r.m[0][0] = -scrz * ax;
  r.m[1][1] = -scrz * ay;
  r.m[2][0] = cx;
  r.m[2][1] = cy;
  r.m[2][2] = zHither + yon * (zYon - zHither) / (yon - hither);
  r.m[2][3] = 1.0f;
  r.m[3][2] = hither * yon * (zYon - zHither) / (hither - yon);
  r.m[3][3] = 0.0f;
  return r;
}

Matrix44 Matrix44::ClipMTX(const Vector2& scale, float hither, float yon) {
  Matrix44 r;
  r.m[0][0] = -scale.x;
  r.m[1][1] = -scale.y;
  r.m[2][2] = (yon + hither) / (yon - hither);
  r.m[2][3] = -1.0f;
  r.m[3][2] = 2.0f * hither * yon / (hither - yon);
  r.m[3][3] = 0.0f;
  return r;
}

Matrix44 Matrix44::ClipMTX(float scale, float hither, float yon) {
  return ClipMTX(Vector2(scale, scale), hither, yon);
}

Matrix44 Matrix44::GluPerspective(float fovy, float aspect, float zNear, float zFar) {
  const float l = FovFactor(fovy);
  const float rho = -2.0f * zNear / (zFar - zNear);
  Matrix44 r;
  r.m[0][0] = l / aspect;
  r.m[1][1] = l;
  r.m[2][2] = rho - 1.0f;
  r.m[2][3] = -1.0f;
  r.m[3][2] = rho * zFar;
  r.m[3][3] = 0.0f;
  return r;
}

Matrix44 Matrix44::MAXPerspectiveGL(float fovy, float aspect, float zNear, float zFar) {
  const float l = FovFactor(fovy);
  const float rho = -2.0f * zNear / (zFar - zNear);
  Matrix44 r;
  r.m[0][0] = l;
  r.m[1][1] = l * aspect;
  r.m[2][2] = rho - 1.0f;
  r.m[2][3] = -1.0f;
  r.m[3][2] = rho * zFar;
  r.m[3][3] = 0.0f;
  return r;
}

Matrix44 Matrix44::GetMaxPerspMTX(float fov, float hither, float yon, float zHither, float zYon,
                                  float cx, float cy, float ax, float ay, float screenW) {
  return ScreenMTX(screenW / 2.0f, ax, ay, cx, cy, zHither, zYon, hither, yon) *
         Matrix44(Matrix33::FovMTX(fov));
}

Matrix44 Matrix44::GetMaxOrthoMTX(float scale, float hither, float yon, float zHither, float zYon,
                                  float cx, float cy, float ax, float ay, float screenW) {
  const float k = 0.75f * screenW / scale;
  Matrix44 r;
  r.m[0][0] = k * ax;
  r.m[1][1] = k * ay;
  r.m[2][2] = (zYon - zHither) / (yon - hither);
  r.m[3][0] = cx;
  r.m[3][1] = cy;
  r.m[3][2] = zHither - hither * (zYon - zHither) / (yon - hither);
  r.m[3][3] = 1.0f;
  return r;
}

Matrix44 Matrix44::ShadowMTX(const Vector3& L, const Vector3& N) {
  const float d = L * N;
  Matrix44 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = ((i == j) ? d : 0.0f) - N[i] * L[j];
    r.m[i][3] = -N[i];
  }
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
  r.m[3][3] = d;
  return r;
}

Box2 Matrix44::Project(const Box3& b) const {
  Box2 r = Box2::cEmpty;
  for (int k = 0; k < 8; ++k) {
    const Vector4 v = *this * Vector4(BoxCorner(b, k));
    r.ExpandBy(Vector2(v.x / v.w, v.y / v.w));
  }
  return r;
}

Vector2 Matrix44::Project(const Vector3& p) const {
  const Vector4 v = *this * Vector4(p);
  return Vector2(v.x / v.w, v.y / v.w);
}

namespace {
int Flags(const Vector4& v) {
  const float a = std::fabs(v.w);
  int f = 0;
  if (v.x > a) f |= 1;
  if (v.x < -a) f |= 2;
  if (v.y > a) f |= 4;
  if (v.y < -a) f |= 8;
  if (v.z > a) f |= 16;
  if (v.z < -a) f |= 32;
  return f;
}
}  // namespace

int Matrix44::ClipJudgement(const Vector3& p) const { return Flags(*this * Vector4(p)); }

int Matrix44::ClipJudgementAND(const Box3& b) const {
  int f = 63;
  for (int k = 0; k < 8; ++k) f &= ClipJudgement(BoxCorner(b, k));
  return f;
}

int Matrix44::ClipJudgementOR(const Box3& b) const {
  int f = 0;
  for (int k = 0; k < 8; ++k) f |= ClipJudgement(BoxCorner(b, k));
  return f;
}

int Matrix44::ClipTest(const Box3& b) const {
  int mask = ClipJudgement(BoxCorner(b, 0));
  for (int k = 1; k < 8; ++k) {
    const int f = ClipJudgement(BoxCorner(b, k));
    if (f) {
      mask &= f;
      if (!mask) return 1;
    } else if (mask) {
      return 1;
    }
  }
  return mask ? 2 : 0;
}

int Matrix44::ClipTest(const Vector4* v, unsigned n) const {
  for (unsigned k = 0; k < n; ++k) {
    const int f = Flags(*this * v[k]);
    if (f) return f;
  }
  return 0;
}

}  // namespace KyrMath
