#include "crgwriter/CrgWriter.h"

#include "toolio/ToolIo.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

using KyrMath::Matrix43;
using KyrMath::Vector3;

namespace CrgWriter {

CollisionRegionParams Params(int shapeCode, int objectType, const Matrix43& tm, float friction, float COR, int material,
                             float materialWeight) {
  CollisionRegionParams p{};
  p.tm = tm;
  p.friction = friction;
  p.COR = COR;
  p.mat_wt = materialWeight;
  p.type = uint16_t((shapeCode & 0xFF) | (objectType & 0xFF) << 8);
  p.mat_type = uint16_t(material);
  return p;
}

Matrix43 BoxFrame(const KyrMath::Box3& b) {
  return Matrix43(b.mx.x - b.mn.x, 0.0f, 0.0f, 0.0f, b.mx.y - b.mn.y, 0.0f, 0.0f, 0.0f, b.mx.z - b.mn.z, b.mn.x, b.mn.y,
                  b.mn.z);
}

Matrix43 ScaleFrame(float s, const Vector3& o) { return Matrix43(s, 0.0f, 0.0f, 0.0f, s, 0.0f, 0.0f, 0.0f, s, o.x, o.y, o.z); }

namespace {

bool Number(const std::string& t, float* v) { return ToolIo::ParseFloat(t, v); }
bool Integer(const std::string& t, long lo, long hi, long* v) { return ToolIo::ParseLong(t, lo, hi, v); }

int ShapeCode(const std::string& word) {
  if (word == "plane") return kCollisionPlane;
  if (word == "sphere") return kCollisionSphere;
  if (word == "cylinder") return kCollisionCylinder;
  if (word == "cube") return kCollisionCube;
  return -1;
}

int MaterialCode(const std::string& word) {
  static const char* const kNames[] = {"default", "dirt", "wood", "stone", "metal", "plastic"};
  for (int i = 0; i < 6; ++i)
    if (word == kNames[i]) return i;
  long n;
  return Integer(word, 0, 65535, &n) ? int(n) : -1;
}

}  // namespace

bool ParseDescription(const std::string& text, CrgDesc* desc, std::string* error) {
  *desc = CrgDesc{};
  float friction = 0.5f, cor = 0.5f, mass = 0.0f, misc = 0.0f, weight = 0.0f;
  int material = cMaterialDefault, object = 0;
  RegionDesc* mesh = nullptr;  // the mesh that vertex and face statements fill
  std::istringstream lines(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(lines, line)) {
    ++lineNo;
    const std::vector<std::string> w = ToolIo::StatementWords(line);
    if (w.empty()) continue;
    std::vector<float> f;
    auto floats = [&](size_t from, size_t count) {
      f.clear();
      if (w.size() != from + count) return false;
      for (size_t i = from; i < w.size(); ++i) {
        float v;
        if (!Number(w[i], &v)) return false;
        f.push_back(v);
      }
      return true;
    };
    const std::string& op = w[0];
    long n;
    if (op == "version") {
      if (w.size() != 2 || !Integer(w[1], -2147483647L - 1, 2147483647L, &n)) return fail("version takes an integer");
      desc->version = int32_t(n);
    } else if (op == "surface") {
      if (!floats(1, 2)) return fail("surface takes FRICTION COR");
      friction = f[0], cor = f[1];
    } else if (op == "mass" || op == "misc" || op == "weight") {
      if (!floats(1, 1)) return fail(op + " takes one number");
      (op == "mass" ? mass : op == "misc" ? misc : weight) = f[0];
    } else if (op == "material") {
      if (w.size() != 2 || (material = MaterialCode(w[1])) < 0) return fail("material takes a name or 0..65535");
    } else if (op == "object") {
      if (w.size() != 2 || !Integer(w[1], 0, 255, &n)) return fail("object takes 0..255");
      object = int(n);
    } else if (op == "vertex" || op == "face") {
      if (!mesh) return fail(op + " outside a mesh");
      long c[3];
      for (int k = 0; k < 3; ++k)
        if (w.size() != 4 || !Integer(w[1 + k], op == "vertex" ? -32767 : 0, 32767, &c[k]))
          return fail(op == "vertex" ? "vertex takes X Y Z in -32767..32767" : "face takes A B C in 0..32767");
      if (op == "vertex")
        mesh->verts.push_back(KyrMath::SVector3(int(c[0]), int(c[1]), int(c[2])));
      else
        mesh->faces.push_back({int16_t(c[0]), int16_t(c[1]), int16_t(c[2])});
    } else {
      Matrix43 tm;
      int shape = ShapeCode(op);
      size_t at = 1;
      if (op == "code") {
        if (w.size() < 2 || !Integer(w[1], 0, 255, &n)) return fail("code takes 0..255 and a frame");
        shape = int(n);
        at = 2;
      }
      if (op == "mesh") {
        if (!floats(1, 4)) return fail("mesh takes SCALE OX OY OZ");
        tm = ScaleFrame(f[0], Vector3(f[1], f[2], f[3]));
        shape = kCollisionMesh;
      } else if (shape < 0) {
        return fail("unknown statement \"" + op + "\"");
      } else if (w.size() > at && w[at] == "frame") {
        if (!floats(at + 1, 12)) return fail("frame takes 12 numbers");
        tm = Matrix43(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]);
      } else if (w.size() > at && w[at] == "box") {
        if (!floats(at + 1, 6)) return fail("box takes X0 Y0 Z0 X1 Y1 Z1");
        tm = BoxFrame(KyrMath::Box3(f[0], f[1], f[2], f[3], f[4], f[5]));
      } else {
        return fail(op + " takes frame or box");
      }
      RegionDesc r;
      r.params = Params(shape, object, tm, friction, cor, material, weight);
      r.params.mass = mass;
      r.params.misc = misc;
      desc->regions.push_back(r);
      mesh = shape == kCollisionMesh && object == 0 ? &desc->regions.back() : nullptr;
    }
  }
  return true;
}

bool Write(const CrgDesc& desc, std::vector<uint8_t>* image, std::string* error) {
  image->clear();
  auto put = [image](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    image->insert(image->end(), b, b + n);
  };
  CollisionRegionFileHeader h{kCollisionRegionFileIdent, desc.version, 0, int32_t(desc.regions.size())};
  put(&h, sizeof h);
  for (size_t i = 0; i < desc.regions.size(); ++i) {
    const RegionDesc& r = desc.regions[i];
    put(&r.params, sizeof r.params);
    const bool staticMesh = r.params.ObjectType() == 0 && r.params.ShapeCode() == kCollisionMesh;
    if (!staticMesh) {
      if (!r.verts.empty() || !r.faces.empty()) {
        *error = "region " + std::to_string(i) + ": vertices or faces on a region that is not a static mesh";
        return false;
      }
      continue;
    }
    if (r.verts.size() > 65535 || r.faces.size() > size_t(kMaxCollisionMeshFaces)) {
      *error = "region " + std::to_string(i) + ": too many vertices or faces";
      return false;
    }
    for (const auto& face : r.faces)
      for (int16_t v : face)
        if (v < 0 || size_t(v) >= r.verts.size()) {
          *error = "region " + std::to_string(i) + ": a face names vertex " + std::to_string(v) + " of " +
                   std::to_string(r.verts.size());
          return false;
        }
    CollisionMeshData m{};
    m.flags = r.meshFlags;
    m.nVerts = uint16_t(r.verts.size());
    m.nFaces = uint16_t(r.faces.size());
    const size_t start = image->size();
    put(&m, sizeof m);
    for (const auto& v : r.verts) put(&v, sizeof v);
    for (const auto& face : r.faces) put(face.data(), 6);
    image->resize(start + m.BlobSize(), 0);
  }
  int32_t size = int32_t(image->size());
  std::memcpy(image->data() + 8, &size, 4);
  return true;
}

}  // namespace CrgWriter
