/*
 * Turns a loaded region image into live regions without copying it. Validate walks the image front
 * to back and stops at the first fault; Load goes on only when that walk succeeds, then walks
 * twice more, first to size the two pointer arrays, then to create the regions. The three walks
 * must step alike: 72 bytes a record, plus the blob after a static mesh. Inflating a blob rewrites
 * it in place, so the image must stay where it is afterwards.
 */
#include "common/KyrEngine/CollisionRegionFile.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"

using KyrMath::SVector3;
using KyrMath::Vector3;

// ---------------------------------------------------------------------------
// Mesh blob: relocation and sort

namespace {

// Carries a vertex's position before the sort, which both breaks ties and tells the faces where
// the vertex went.
struct SortVert {
  SVector3 v;
  uint16_t old;
};

// The old index makes the order total: qsort is not stable, and without it vertices with equal
// coordinates could land in a different order under another C library.
int CompareKeys(int a, int b, uint16_t oldA, uint16_t oldB) {
  if (a != b) return a < b ? -1 : 1;
  return oldA < oldB ? -1 : (oldA > oldB ? 1 : 0);
}

}  // namespace

int CollisionMeshData::MeshVertSorterX(const void* a, const void* b) {
  const SortVert& p = *static_cast<const SortVert*>(a);
  const SortVert& q = *static_cast<const SortVert*>(b);
  return CompareKeys(p.v.x, q.v.x, p.old, q.old);
}

int CollisionMeshData::MeshVertSorterY(const void* a, const void* b) {
  const SortVert& p = *static_cast<const SortVert*>(a);
  const SortVert& q = *static_cast<const SortVert*>(b);
  return CompareKeys(p.v.y, q.v.y, p.old, q.old);
}

int CollisionMeshData::MeshVertSorterZ(const void* a, const void* b) {
  const SortVert& p = *static_cast<const SortVert*>(a);
  const SortVert& q = *static_cast<const SortVert*>(b);
  return CompareKeys(p.v.z, q.v.z, p.old, q.old);
}

// The second and third indices only break ties: (2, 5, 9) sorts before (2, 7, 3), and 0 means
// identical faces.
int CollisionMeshData::MeshFaceSorter(const void* a, const void* b) {
  const CollisionMeshFace& p = *static_cast<const CollisionMeshFace*>(a);
  const CollisionMeshFace& q = *static_cast<const CollisionMeshFace*>(b);
  for (int k = 0; k < 3; ++k)
    if (p.iv[k] != q.iv[k]) return p.iv[k] < q.iv[k] ? -1 : 1;
  return 0;
}

// Needs the counts already checked, since both addresses depend on them: with 10 vertices the
// faces start at 16 + 60 = 76 bytes. The pointers must be set before the sort, which reads the
// arrays through them.
void CollisionMeshData::Inflate() {
  uint8_t* base = reinterpret_cast<uint8_t*>(this);
  verts = reinterpret_cast<SVector3*>(base + 16);
  faces = reinterpret_cast<CollisionMeshFace*>(base + 16 + 6 * nVerts);
  SortMeshData();
}

void CollisionMeshData::SortMeshData() {
  SVector3* v = verts.get();
  CollisionMeshFace* f = faces.get();
  if (nVerts == 0) return;

  int mn[3] = {32767, 32767, 32767}, mx[3] = {-32767, -32767, -32767};
  for (int i = 0; i < nVerts; ++i)
    for (int k = 0; k < 3; ++k) {
      mn[k] = std::min(mn[k], int(v[i][k]));
      mx[k] = std::max(mx[k], int(v[i][k]));
    }
  const int dx = mx[0] - mn[0], dy = mx[1] - mn[1], dz = mx[2] - mn[2];
  auto sorter = (dx >= dy && dx >= dz) ? MeshVertSorterX : (dy >= dz ? MeshVertSorterY : MeshVertSorterZ);

  std::vector<SortVert> order(nVerts);
  for (int i = 0; i < nVerts; ++i) order[i] = {v[i], uint16_t(i)};
  std::qsort(order.data(), order.size(), sizeof(SortVert), sorter);
  // Maps old vertex indices to new ones. With x values 5, 1, 3 the sorted order takes old vertices
  // 1, 2, 0, so the map is {2, 0, 1} and face (0, 1, 2) becomes (2, 0, 1), then (0, 1, 2) once
  // turned.
  std::vector<int16_t> newIndex(nVerts);
  for (int i = 0; i < nVerts; ++i) {
    v[i] = order[i].v;
    newIndex[order[i].old] = int16_t(i);
  }

  for (int i = 0; i < nFaces; ++i) {
    // All three are read before the face is overwritten. Only rotations are used, as a swap would
    // flip the side the face looks to: (7, 3, 5) becomes (3, 5, 7) and (7, 5, 3) becomes (3, 7,
    // 5).
    int16_t a = newIndex[f[i].iv[0]], b = newIndex[f[i].iv[1]], c = newIndex[f[i].iv[2]];
    // Turn the face (keeping its winding) so that its smallest index leads.
    if (b < a && b <= c) {
      f[i] = {{b, c, a}};
    } else if (c < a && c < b) {
      f[i] = {{c, a, b}};
    } else {
      f[i] = {{a, b, c}};
    }
  }
  // Must follow the renumbering, because it orders by the new indices; faces that start near each
  // other along the widest axis then sit close together in the array.
  std::qsort(f, nFaces, sizeof(CollisionMeshFace), MeshFaceSorter);
}

// ---------------------------------------------------------------------------
// Validation

namespace {

// Holds the first fault as text in its own buffer, so the string from Error lives only as long as
// the checker.
class Checker {
 public:
  Checker(const uint8_t* image, size_t size) : img_(image), size_(size) {}

  bool Run();
  const char* Error() const { return error_; }

 private:
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool CheckRecord(int index, size_t off, const CollisionRegionParams& r);
  bool CheckMesh(int index, size_t off, const CollisionRegionParams& r, size_t* blobSize);
  bool CheckBox(int index, const KyrMath::Box3& box);

  const uint8_t* img_;
  size_t size_;
  char error_[160] = {};
};

bool Checker::Fail(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(error_, sizeof error_, format, ap);
  va_end(ap);
  return false;
}

// Keeps off at or below size_ at every step, so size_ - off cannot wrap around, and an inflated
// region count fails at the first record that does not fit.
bool Checker::Run() {
  if (size_ < sizeof(CollisionRegionFileHeader)) return Fail("%zu bytes: shorter than the header", size_);
  CollisionRegionFileHeader h;
  std::memcpy(&h, img_, sizeof h);
  if (h.ident != kCollisionRegionFileIdent) return Fail("ident %d, not %d", h.ident, kCollisionRegionFileIdent);
  if (h.numRegions < 0) return Fail("negative region count %d", h.numRegions);
  size_t off = sizeof h;
  for (int i = 0; i < h.numRegions; ++i) {
    if (size_ - off < sizeof(CollisionRegionParams))
      return Fail("region %d of %d: record at %zu leaves the file (%zu bytes)", i, h.numRegions, off, size_);
    CollisionRegionParams r;
    std::memcpy(static_cast<void*>(&r), img_ + off, sizeof r);
    if (!CheckRecord(i, off, r)) return false;
    off += sizeof r;
    if (r.ObjectType() == 0 && r.ShapeCode() == kCollisionMesh) {
      size_t blob = 0;
      if (!CheckMesh(i, off, r, &blob)) return false;
      off += blob;
    }
  }
  return true;
}

bool Checker::CheckRecord(int index, size_t off, const CollisionRegionParams& r) {
  const float* f = r.tm.Coordinates();
  for (int k = 0; k < 12; ++k)
    if (!std::isfinite(f[k])) return Fail("region %d (at %zu): frame value %d not finite", index, off, k);
  for (float v : {r.friction, r.COR, r.mass, r.misc, r.mat_wt})
    if (!std::isfinite(v)) return Fail("region %d (at %zu): surface value not finite", index, off);
  if (r.ObjectType() == 0 && r.ShapeCode() == kCollisionMesh) return true;  // boxed by its vertices
  KyrMath::Box3 box = KyrMath::Box3::cEmpty;
  // The three bits of k pick the edges to add: k = 5 gives origin + row 0 + row 2.
  for (int k = 0; k < 8; ++k)
    box.ExpandBy(r.tm.Row(3) + r.tm.Row(0) * float(k & 1) + r.tm.Row(1) * float((k >> 1) & 1) +
                 r.tm.Row(2) * float((k >> 2) & 1));
  return CheckBox(index, box);
}

bool Checker::CheckMesh(int index, size_t off, const CollisionRegionParams& r, size_t* blobSize) {
  if (size_ - off < sizeof(CollisionMeshData)) return Fail("region %d: mesh header at %zu leaves the file", index, off);
  CollisionMeshData m;
  std::memcpy(static_cast<void*>(&m), img_ + off, sizeof m);
  // For 3 vertices and 2 faces this is 16 + 30 = 46, rounded up to 48, which keeps the next record
  // 4-byte aligned. Even the largest 16-bit counts stay far below the 32-bit limit.
  const uint32_t bytes = CollisionMeshData::BlobSize(m.nVerts, m.nFaces);
  if (size_ - off < bytes)
    return Fail("region %d: mesh of %u vertices and %u faces (%u bytes at %zu) leaves the file", index, m.nVerts,
                m.nFaces, bytes, off);
  if (m.nFaces > kMaxCollisionMeshFaces)
    return Fail("region %d: %u mesh faces, more than %d", index, m.nFaces, kMaxCollisionMeshFaces);
  const uint8_t* vp = img_ + off + 16;
  const uint8_t* fp = vp + 6 * size_t(m.nVerts);
  for (int i = 0; i < m.nFaces; ++i) {
    int16_t iv[3];
    std::memcpy(iv, fp + 6 * size_t(i), sizeof iv);
    for (int k = 0; k < 3; ++k)
      if (iv[k] < 0 || iv[k] >= m.nVerts)
        return Fail("region %d: face %d names vertex %d of %u", index, i, iv[k], m.nVerts);
  }
  KyrMath::Box3 box = KyrMath::Box3::cEmpty;
  for (int i = 0; i < m.nVerts; ++i) {
    int16_t c[3];
    std::memcpy(c, vp + 6 * size_t(i), sizeof c);
    box.ExpandBy(r.tm * Vector3(float(c[0]), float(c[1]), float(c[2])));
  }
  if (m.nVerts > 0 && !CheckBox(index, box)) return false;
  *blobSize = bytes;
  return true;
}

// The test is negated as a whole so that a NaN fails it; finite frame values can still overflow
// when combined. A box edge exactly at 8192 passes.
bool Checker::CheckBox(int index, const KyrMath::Box3& box) {
  for (int k = 0; k < 3; ++k)
    if (!(box.mn[k] >= -kCollisionWorldLimit && box.mx[k] <= kCollisionWorldLimit))
      return Fail("region %d: box [%g, %g] on axis %d outside the world bound %g", index, box.mn[k], box.mx[k], k,
                  kCollisionWorldLimit);
  return true;
}

}  // namespace

namespace CollisionRegionFile {

bool Validate(const void* image, size_t size, const char* name, char* diagnostic, size_t diagnosticSize) {
  const char* fileName = name ? name : "region file";
  const char* problem = nullptr;
  Checker c(static_cast<const uint8_t*>(image), size);
  // Alignment matters because Load reads the records in place through casts; header, record and
  // blob sizes are multiples of 4, so an aligned start keeps them all aligned.
  if (!image) problem = "no image";
  else if (reinterpret_cast<uintptr_t>(image) & 3u) problem = "the image is not 4-byte aligned";
  else if (!c.Run()) problem = c.Error();
  if (!problem) return true;
  KyrCore::zprintf("<< err: %s: damaged region file: %s\n", fileName, problem);
  if (diagnostic && diagnosticSize)
    std::snprintf(diagnostic, diagnosticSize, "%s: damaged region file: %s", fileName, problem);
  return false;
}

// Clears out before validating, so a refused image leaves an empty list. The allocator is touched
// only afterwards.
bool Load(void* image, size_t size, const char* name, KyrCore::ZAllocator* alloc, CollisionRegionList& out,
          char* diagnostic, size_t diagnosticSize) {
  out = CollisionRegionList{};
  if (!Validate(image, size, name, diagnostic, diagnosticSize)) return false;
  uint8_t* base = static_cast<uint8_t*>(image);
  const auto* header = reinterpret_cast<const CollisionRegionFileHeader*>(base);

  // Counting pass.
  int nSolids = 0, nTriggers = 0;
  size_t off = sizeof(CollisionRegionFileHeader);
  for (int i = 0; i < header->numRegions; ++i) {
    const auto* r = reinterpret_cast<const CollisionRegionParams*>(base + off);
    off += sizeof(CollisionRegionParams);
    if (r->ObjectType() != 0) {
      ++nTriggers;
      continue;
    }
    ++nSolids;
    if (r->ShapeCode() == kCollisionMesh) off += reinterpret_cast<const CollisionMeshData*>(base + off)->BlobSize();
  }
  if (nSolids)
    out.solids = static_cast<CollisionRegion**>(alloc->zmallocAligned(sizeof(CollisionRegion*) * nSolids, 4));
  if (nTriggers)
    out.triggers = static_cast<CollisionRegion**>(alloc->zmallocAligned(sizeof(CollisionRegion*) * nTriggers, 4));

  // Creation pass.
  off = sizeof(CollisionRegionFileHeader);
  for (int i = 0; i < header->numRegions; ++i) {
    auto* r = reinterpret_cast<CollisionRegionParams*>(base + off);
    off += sizeof(CollisionRegionParams);
    // Written into the image itself, since regions read the material from the record; 0 to 6 stay,
    // 7 and above become 0.
    if (r->mat_type >= kNumCollisionClasses) r->mat_type = cMaterialDefault;
    CollisionRegion* region = CollisionRegion::CreateCollisionRegion(alloc, r);
    if (r->ObjectType() != 0) {
      out.triggers[out.nTriggers++] = region;
      continue;
    }
    out.solids[out.nSolids++] = region;
    if (r->ShapeCode() == kCollisionMesh) {
      auto* blob = reinterpret_cast<CollisionMeshData*>(base + off);
      off += blob->BlobSize();
      blob->Inflate();
      auto* mesh = static_cast<CollisionMesh*>(region);
      // The data must be attached first: without it CalculateBoundingBox leaves the box empty. The
      // cast above holds because shape code 4 makes a CollisionMesh.
      mesh->meshData = blob;
      mesh->CalculateBoundingBox(r->tm);
    }
  }
  return true;
}

}  // namespace CollisionRegionFile
