#include "common/Math/La.h"

namespace KyrMath {

using KyrCore::zstring;

zstring getIndent(int n) {
  zstring r;
  for (int i = 0; i < n; ++i) r += "  ";
  return r;
}

static zstring F(float v) { return zstring::Format("%f", static_cast<double>(v)); }
static zstring D(int v) { return zstring::Format("%d", v); }

zstring Complex::Fmt() const { return zstring("Complex(") + F(real) + ", " + F(imag) + ")"; }
zstring Vector2::Fmt() const { return zstring("Vector2(") + F(x) + ", " + F(y) + ")"; }
zstring IVector2::Fmt() const { return zstring("IVector2(") + D(x) + ", " + D(y) + ")"; }
zstring SVector2::Fmt() const { return zstring("SVector2(") + D(x) + ", " + D(y) + ")"; }
zstring SVector3::Fmt() const {
  return zstring("SVector3(") + D(x) + ", " + D(y) + ", " + D(z) + ")";
}
zstring Vector3::Fmt() const {
  return zstring("Vector3(") + F(x) + ", " + F(y) + ", " + F(z) + ")";
}
zstring Vector4::Fmt() const {
  return zstring("Vector4(") + F(x) + ", " + F(y) + ", " + F(z) + ", " + F(w) + ")";
}
zstring Box2::Fmt() const { return zstring("Box2(") + mn.Fmt() + ", " + mx.Fmt() + ")"; }
zstring Box3::Fmt() const { return zstring("Box3(") + mn.Fmt() + ", " + mx.Fmt() + ")"; }
zstring IBox2::Fmt() const { return zstring("IBox2(") + mn.Fmt() + ", " + mx.Fmt() + ")"; }
zstring Sphere3::Fmt() const { return zstring("Sphere3(") + c.Fmt() + ", " + F(r) + ")"; }

bool Vector2::SolveInverseBilinearInterpolation(const Vector2& A, const Vector2& B, const Vector2& C,
                                                const Vector2& D, const Vector2& P, float& s,
                                                float& t) {
  const Vector2 e = B - A, f = D - C, g = C - A, q = P - A, r = P - C;
  const float a = e % f;
  const float b = f % q + r % e;
  const float c = g % q;
  float ss;
  if (std::fabs(a) > 0.01f) {
    const float disc = b * b - 4.0f * a * c;
    if (disc < 0.0f) return false;
    const float root = std::sqrt(disc);
    const float s1 = (-b - root) / (2.0f * a);
    const float s2 = (-b + root) / (2.0f * a);
    ss = (std::fabs(s2 - 0.5f) < std::fabs(s1 - 0.5f)) ? s2 : s1;
  } else {
    if (std::fabs(b) < 0.01f) return false;
    ss = -c / b;
  }
  const Vector2 E = A + e * ss;
  const Vector2 F = C + f * ss;
  const Vector2 d = F - E;
  const float L = d * d;
  const float tt = (L < 0.01f) ? 0.5f : ((P - E) * d) / L;
  s = ss;
  t = tt;
  return !(ss < -0.01f || ss > 1.01f || tt < -0.01f || tt > 1.01f);
}

}  // namespace KyrMath
