// Generated shapes for the sample disc and the tests.
#include <cmath>

#include "kmic/KmiCompiler.h"

namespace Kmic {

using KyrMath::Vector2;
using KyrMath::Vector3;

namespace {

constexpr float kPi = 3.14159265f;

Mesh Start(const std::string& name, const std::string& texture) {
  Mesh m;
  m.name = name;
  Material mat;
  mat.texture = texture;
  m.materials.push_back(mat);
  return m;
}

uint32_t Add(Mesh& m, const Vector3& p, const Vector3& n, const Vector2& uv, Color c) {
  Vertex v;
  v.pos = p;
  v.normal = n;
  v.uv = uv;
  v.color = c;
  m.vertices.push_back(v);
  return static_cast<uint32_t>(m.vertices.size() - 1);
}

void Tri(Mesh& m, uint32_t a, uint32_t b, uint32_t c) {
  Triangle t;
  t.v[0] = a;
  t.v[1] = b;
  t.v[2] = c;
  m.triangles.push_back(t);
}

// A flat quad a b c d (counter-clockwise seen from outside) with its own
// vertices.
void Quad(Mesh& m, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, Color col, float uvU,
          float uvV) {
  const Vector3 n = (b - a) % (d - a);
  const uint32_t i0 = Add(m, a, n, Vector2(0.0f, uvV), col);
  const uint32_t i1 = Add(m, b, n, Vector2(uvU, uvV), col);
  const uint32_t i2 = Add(m, c, n, Vector2(uvU, 0.0f), col);
  const uint32_t i3 = Add(m, d, n, Vector2(0.0f, 0.0f), col);
  Tri(m, i0, i1, i3);
  Tri(m, i3, i1, i2);
}

}  // namespace

Mesh Box(const std::string& name, const Vector3& mn, const Vector3& mx, Color c, const std::string& texture,
         float uvScale) {
  Mesh m = Start(name, texture);
  const Vector3 p[8] = {{mn.x, mn.y, mn.z}, {mx.x, mn.y, mn.z}, {mx.x, mx.y, mn.z}, {mn.x, mx.y, mn.z},
                        {mn.x, mn.y, mx.z}, {mx.x, mn.y, mx.z}, {mx.x, mx.y, mx.z}, {mn.x, mx.y, mx.z}};
  const float u = uvScale;
  Quad(m, p[0], p[1], p[5], p[4], c, u, u);  // -y
  Quad(m, p[1], p[2], p[6], p[5], c, u, u);  // +x
  Quad(m, p[2], p[3], p[7], p[6], c, u, u);  // +y
  Quad(m, p[3], p[0], p[4], p[7], c, u, u);  // -x
  Quad(m, p[4], p[5], p[6], p[7], c, u, u);  // top
  Quad(m, p[3], p[2], p[1], p[0], c, u, u);  // bottom
  return m;
}

Mesh Cylinder(const std::string& name, float r, float h, int segments, Color c, const std::string& texture) {
  Mesh m = Start(name, texture);
  if (segments < 3) segments = 3;
  const uint32_t top = Add(m, Vector3(0.0f, 0.0f, h), Vector3(0.0f, 0.0f, 1.0f), Vector2(0.5f, 0.5f), c);
  for (int i = 0; i < segments; ++i) {
    const float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
    const Vector3 n0(std::cos(a0), std::sin(a0), 0.0f), n1(std::cos(a1), std::sin(a1), 0.0f);
    const float u0 = static_cast<float>(i) / static_cast<float>(segments);
    const float u1 = static_cast<float>(i + 1) / static_cast<float>(segments);
    const uint32_t b0 = Add(m, n0 * r, n0, Vector2(u0, 1.0f), c);
    const uint32_t b1 = Add(m, n1 * r, n1, Vector2(u1, 1.0f), c);
    const uint32_t t0 = Add(m, n0 * r + Vector3(0.0f, 0.0f, h), n0, Vector2(u0, 0.0f), c);
    const uint32_t t1 = Add(m, n1 * r + Vector3(0.0f, 0.0f, h), n1, Vector2(u1, 0.0f), c);
    Tri(m, b0, b1, t0);
    Tri(m, t0, b1, t1);
    const uint32_t c0 = Add(m, n0 * r + Vector3(0.0f, 0.0f, h), Vector3(0.0f, 0.0f, 1.0f),
                            Vector2(0.5f + 0.5f * n0.x, 0.5f + 0.5f * n0.y), c);
    const uint32_t c1 = Add(m, n1 * r + Vector3(0.0f, 0.0f, h), Vector3(0.0f, 0.0f, 1.0f),
                            Vector2(0.5f + 0.5f * n1.x, 0.5f + 0.5f * n1.y), c);
    Tri(m, top, c0, c1);
  }
  return m;
}

Mesh Ramp(const std::string& name, float w, float l, float h, Color c, const std::string& texture) {
  Mesh m = Start(name, texture);
  const float x0 = -w / 2, x1 = w / 2;
  const Vector3 a(x0, 0.0f, 0.0f), b(x1, 0.0f, 0.0f), cc(x1, l, h), d(x0, l, h), e(x1, l, 0.0f), f(x0, l, 0.0f);
  Quad(m, a, b, cc, d, c, 1.0f, 2.0f);  // the slope
  Quad(m, f, e, cc, d, c, 1.0f, 1.0f);  // the back (seen from behind)
  const Vector3 nx(1.0f, 0.0f, 0.0f);
  Tri(m, Add(m, b, nx, Vector2(0.0f, 1.0f), c), Add(m, e, nx, Vector2(1.0f, 1.0f), c),
      Add(m, cc, nx, Vector2(1.0f, 0.0f), c));
  Tri(m, Add(m, a, nx * -1.0f, Vector2(0.0f, 1.0f), c), Add(m, d, nx * -1.0f, Vector2(1.0f, 0.0f), c),
      Add(m, f, nx * -1.0f, Vector2(1.0f, 1.0f), c));
  return m;
}

Mesh Buoy(const std::string& name, float r, float h, Color a, Color b, const std::string& texture) {
  Mesh m = Start(name, texture);
  const int seg = 12, bands = 4;
  for (int k = 0; k < bands; ++k) {
    const Color c = (k & 1) ? b : a;
    const float z0 = h * 0.7f * static_cast<float>(k) / bands, z1 = h * 0.7f * static_cast<float>(k + 1) / bands;
    for (int i = 0; i < seg; ++i) {
      const float a0 = 2.0f * kPi * static_cast<float>(i) / seg, a1 = 2.0f * kPi * static_cast<float>(i + 1) / seg;
      const Vector3 n0(std::cos(a0), std::sin(a0), 0.0f), n1(std::cos(a1), std::sin(a1), 0.0f);
      const float u0 = static_cast<float>(i) / seg, u1 = static_cast<float>(i + 1) / seg;
      const uint32_t p0 = Add(m, n0 * r + Vector3(0, 0, z0), n0, Vector2(u0, 1.0f), c);
      const uint32_t p1 = Add(m, n1 * r + Vector3(0, 0, z0), n1, Vector2(u1, 1.0f), c);
      const uint32_t p2 = Add(m, n0 * r + Vector3(0, 0, z1), n0, Vector2(u0, 0.0f), c);
      const uint32_t p3 = Add(m, n1 * r + Vector3(0, 0, z1), n1, Vector2(u1, 0.0f), c);
      Tri(m, p0, p1, p2);
      Tri(m, p2, p1, p3);
    }
  }
  // The cone.
  const float zc = h * 0.7f;
  for (int i = 0; i < seg; ++i) {
    const float a0 = 2.0f * kPi * static_cast<float>(i) / seg, a1 = 2.0f * kPi * static_cast<float>(i + 1) / seg;
    const Vector3 n0(std::cos(a0), std::sin(a0), 0.6f), n1(std::cos(a1), std::sin(a1), 0.6f);
    Tri(m, Add(m, Vector3(std::cos(a0) * r, std::sin(a0) * r, zc), n0, Vector2(0.0f, 1.0f), a),
        Add(m, Vector3(std::cos(a1) * r, std::sin(a1) * r, zc), n1, Vector2(1.0f, 1.0f), a),
        Add(m, Vector3(0.0f, 0.0f, h), Vector3(0.0f, 0.0f, 1.0f), Vector2(0.5f, 0.0f), a));
  }
  return m;
}

Mesh Hull(const std::string& name, float length, float beam, float depth, Color c, const std::string& texture) {
  Mesh m = Start(name, texture);
  // Stations along y from the transom (0) to the bow (length): half-width
  // and keel depth.
  const int n = 8;
  auto halfWidth = [&](float t) { return 0.5f * beam * std::sqrt(std::max(0.0f, 1.0f - t * t * t)); };
  for (int i = 0; i < n; ++i) {
    const float t0 = static_cast<float>(i) / n, t1 = static_cast<float>(i + 1) / n;
    const float y0 = t0 * length, y1 = t1 * length;
    const float w0 = halfWidth(t0), w1 = halfWidth(t1);
    const float k0 = -depth * (1.0f - 0.5f * t0), k1 = -depth * (1.0f - 0.5f * t1);
    for (int s = -1; s <= 1; s += 2) {
      const float fs = static_cast<float>(s);
      // Side from the deck edge to the chine, bottom from the chine to the keel.
      const Vector3 d0(fs * w0, y0, 0.0f), d1(fs * w1, y1, 0.0f);
      const Vector3 c0(fs * w0 * 0.8f, y0, k0 * 0.6f), c1(fs * w1 * 0.8f, y1, k1 * 0.6f);
      const Vector3 q0(0.0f, y0, k0), q1(0.0f, y1, k1);
      if (s > 0) {
        Quad(m, c0, c1, d1, d0, c, 1.0f, 1.0f);
        Quad(m, q0, q1, c1, c0, c, 1.0f, 1.0f);
      } else {
        Quad(m, d0, d1, c1, c0, c, 1.0f, 1.0f);
        Quad(m, c0, c1, q1, q0, c, 1.0f, 1.0f);
      }
    }
    // Deck.
    const Color deck{220, 220, 210, 255};
    Quad(m, Vector3(-w0, y0, 0.0f), Vector3(w0, y0, 0.0f), Vector3(w1, y1, 0.0f), Vector3(-w1, y1, 0.0f), deck, 1.0f,
         1.0f);
  }
  // Transom.
  const float w = halfWidth(0.0f);
  Quad(m, Vector3(w, 0.0f, 0.0f), Vector3(-w, 0.0f, 0.0f), Vector3(-w * 0.8f, 0.0f, -depth * 0.6f),
       Vector3(w * 0.8f, 0.0f, -depth * 0.6f), c, 1.0f, 1.0f);
  return m;
}

Mesh Plane(const std::string& name, float size, int n, float uvRepeat, Color c, const std::string& texture) {
  Mesh m = Start(name, texture);
  if (n < 1) n = 1;
  const float step = size / static_cast<float>(n);
  const float uvStep = uvRepeat / static_cast<float>(n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const float x0 = -size / 2 + step * static_cast<float>(i), y0 = -size / 2 + step * static_cast<float>(j);
      // UVs restart per quad within -8..8 (the texture repeats).
      const float u = std::fmod(uvStep * static_cast<float>(i), 4.0f), v = std::fmod(uvStep * static_cast<float>(j), 4.0f);
      const Vector3 up(0.0f, 0.0f, 1.0f);
      const uint32_t a = Add(m, Vector3(x0, y0, 0.0f), up, Vector2(u, v), c);
      const uint32_t b = Add(m, Vector3(x0 + step, y0, 0.0f), up, Vector2(u + uvStep, v), c);
      const uint32_t cc = Add(m, Vector3(x0 + step, y0 + step, 0.0f), up, Vector2(u + uvStep, v + uvStep), c);
      const uint32_t d = Add(m, Vector3(x0, y0 + step, 0.0f), up, Vector2(u, v + uvStep), c);
      Tri(m, a, b, d);
      Tri(m, d, b, cc);
    }
  return m;
}

Mesh SkinnedArm(const std::string& name, int segments, float len, float t, Color c, const std::string& texture) {
  Mesh m = Start(name, texture);
  if (segments < 1) segments = 1;
  for (int s = 0; s < segments; ++s) {
    Bone b;
    b.name = "seg" + std::to_string(s);
    b.parent = s - 1;
    b.pivot = Vector3(len * static_cast<float>(s), 0.0f, 0.0f);
    m.bones.push_back(b);
  }
  for (int s = 0; s < segments; ++s) {
    Mesh box = Box(name, Vector3(len * static_cast<float>(s), -t / 2, -t / 2),
                   Vector3(len * static_cast<float>(s + 1), t / 2, t / 2), c, texture);
    const uint32_t v0 = static_cast<uint32_t>(m.vertices.size());
    for (Vertex v : box.vertices) {
      v.bones[0] = s;
      v.weights[0] = 1.0f;
      // The far end blends into the next segment.
      if (s + 1 < segments && v.pos.x > len * (static_cast<float>(s) + 0.5f)) {
        v.bones[1] = s + 1;
        v.weights[0] = 0.5f;
        v.weights[1] = 0.5f;
      }
      m.vertices.push_back(v);
    }
    for (Triangle tri : box.triangles) {
      for (uint32_t& i : tri.v) i += v0;
      tri.material = 0;
      m.triangles.push_back(tri);
    }
  }
  return m;
}

void AppendRigid(Mesh& mesh, const Mesh& part, uint32_t bone) {
  const uint32_t v0 = static_cast<uint32_t>(mesh.vertices.size());
  for (Vertex v : part.vertices) {
    v.bones[0] = bone;
    v.weights[0] = 1.0f;
    mesh.vertices.push_back(v);
  }
  for (Triangle t : part.triangles) {
    for (uint32_t& k : t.v) k += v0;
    t.material = 0;
    mesh.triangles.push_back(t);
  }
}

}  // namespace Kmic
