// The contact-hull writer (see HcpWriter.h).
#include "hcpwriter/HcpWriter.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "common/Ondel/WaterCraft.h"

namespace HcpWriter {

using KyrMath::Vector3;

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// Appends the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(uint8_t(v >> (8 * i)));
}

void PutF32(std::vector<uint8_t>* out, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  PutU32(out, v);
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Reads exactly n numbers and fails if a word is left over, so it has to be the last read of a
// statement.
bool ReadFloats(std::istringstream& in, float* f, int n) {
  for (int i = 0; i < n; ++i) {
    if (!(in >> f[i])) return false;
  }
  std::string rest;
  return !(in >> rest);
}

}  // namespace

int HullDesc::AddPoint(const Vector3& p, const Vector3& n) {
  points.push_back({p, n});
  return int(points.size()) - 1;
}

// The normal is the ellipse's gradient (cos/rx, sin/ry) multiplied by rx * ry, which avoids
// dividing by a radius. With rx 2, ry 1 at 45 degrees the point is (1.41, 0.71) and the normal
// (0.45, 0.89), not the direction from the centre. Two zero radii leave the normal zero.
void HullDesc::AddRing(int n, float rx, float ry, float z) {
  if (n <= 0) return;
  const int first = int(points.size());
  for (int i = 0; i < n; ++i) {
    const float a = kTwoPi * float(i) / float(n);
    const float c = std::cos(a), s = std::sin(a);
    Vector3 normal(ry * c, rx * s, 0.0f);
    const float len = normal.Mag();
    if (len > 0.0f) normal = normal / len;
    AddPoint(Vector3(rx * c, ry * s, z), normal);
  }
  // The modulo joins the last point to the first: a ring of 4 starting at point 10 gives 10-11,
  // 11-12, 12-13, 13-10.
  for (int i = 0; i < n; ++i) AddEdge(first + i, first + (i + 1) % n);
}

// Statements are appended to *desc as they are read, so after a failure it keeps those of the
// earlier lines.
bool ParseDescription(const std::string& text, HullDesc* desc, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++lineNo;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) continue;
    if (word == "point") {
      float f[6];
      if (!ReadFloats(in, f, 6)) return fail("point needs X Y Z NX NY NZ");
      desc->AddPoint(Vector3(f[0], f[1], f[2]), Vector3(f[3], f[4], f[5]));
    } else if (word == "edge") {
      long a = 0, b = 0;
      std::string rest;
      if (!(in >> a >> b) || (in >> rest)) return fail("edge needs two point indices");
      // This limits an index to a byte, not to the points read so far: an edge may come before its
      // points, and Write compares it with the final count.
      if (a < 0 || b < 0 || a > 255 || b > 255) return fail("edge indices are 0 to 255");
      desc->AddEdge(int(a), int(b));
    } else if (word == "ring") {
      long n = 0;
      float f[3];
      if (!(in >> n) || !ReadFloats(in, f, 3)) return fail("ring needs N RX RY Z");
      if (n < 1 || n > 256) return fail("a ring has 1 to 256 points");
      desc->AddRing(int(n), f[0], f[1], f[2]);
    } else {
      return fail("unknown statement \"" + word + "\"");
    }
  }
  return true;
}

// Every check comes before the image is cleared, so a refused hull leaves *image as it was.
bool Write(const HullDesc& desc, std::vector<uint8_t>* image, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const size_t n = desc.points.size();
  if (n == 0) return fail("a contact hull needs at least one point");
  if (n > OndelEngine::ContactPointArray::kMaxPoints) {
    return fail(std::to_string(n) + " points (at most 256: edges index them with bytes)");
  }
  for (size_t i = 0; i < n; ++i) {
    if (!Finite(desc.points[i].p) || !Finite(desc.points[i].n)) {
      return fail("point " + std::to_string(i) + " is not finite");
    }
  }
  for (size_t i = 0; i < desc.edges.size(); ++i) {
    const auto& e = desc.edges[i];
    // The signs are tested before the casts to size_t, since AddEdge takes any int.
    if (e.first < 0 || e.second < 0 || size_t(e.first) >= n || size_t(e.second) >= n) {
      return fail("edge " + std::to_string(i) + " joins points " + std::to_string(e.first) + " and " +
                  std::to_string(e.second) + " of " + std::to_string(n));
    }
  }
  // The size is 16 + 24 per point + 2 per edge, with no padding at the end: 4 points and 4 edges
  // give 120 bytes.
  image->clear();
  PutU32(image, uint32_t(n));
  PutU32(image, uint32_t(desc.edges.size()));
  PutU32(image, 0);
  PutU32(image, 0);
  for (const PointDesc& p : desc.points) {
    for (float f : {p.p.x, p.p.y, p.p.z, p.n.x, p.n.y, p.n.z}) PutF32(image, f);
  }
  for (const auto& e : desc.edges) {
    image->push_back(uint8_t(e.first));
    image->push_back(uint8_t(e.second));
  }
  return true;
}

}  // namespace HcpWriter
