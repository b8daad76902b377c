// Collision regions: the solid and trigger shapes of a course.
//
// A region is a frame (CollisionRegionParams::tm, three edge rows and an
// origin row mapping the unit cube onto a parallelepiped), a shape inside
// that frame (plane, sphere, cylinder, cube or triangle mesh) and surface
// values (friction, restitution, mass, material). Regions answer segment
// tests: a craft's contact point swept over a step, a contact edge, or a
// trigger test of the world.
//
// Who calls it: the region-file loader (CollisionRegionFile.h) creates the
// regions of a course or an animated object through CreateCollisionRegion;
// the world files static solids into the region tree (CollisionRegionTree.h)
// and moves dynamic ones with SetTransform; the craft's collision code sets a
// mesh's face range (SetBounds or SetFaceRange) and then tests segments.
//
// What it owns: nothing but itself. The record (and a mesh's blob) is the
// loaded file, used in place: it must outlive the region. Regions come from
// an allocator, 16-byte aligned, and are never freed singly.
//
// How it fails: it never does. An unknown shape code makes a plain region
// whose tests are always false; a mesh without data, with an empty face
// range or with a segment outside the 16-bit local range never collides;
// degenerate frames are left to the primitives' own tests. Damaged files are
// refused by the loader before any region is made.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/Math/Geometry.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"
#include "platform/mem/Ptr32.h"

namespace KyrCore {
class ZAllocator;
}

// Surface materials of regions (16-bit in a region record) and of terrain
// cells (4-bit). The craft's collision classes are these and 6 (another
// craft); a value above that is recorded as cMaterialDefault.
enum Materials {
  cMaterialDefault = 0,
  cMaterialDirt = 1,
  cMaterialWood = 2,
  cMaterialStone = 3,
  cMaterialMetal = 4,
  cMaterialPlastic = 5,
};
// Number of collision classes a craft keeps (the materials plus craft).
constexpr int kNumCollisionClasses = 7;

// Shape codes (low byte of CollisionRegionParams::type).
enum CollisionShape {
  kCollisionPlane = 0,
  kCollisionSphere = 1,
  kCollisionCylinder = 2,
  kCollisionCube = 3,
  kCollisionMesh = 4,
};

// One region record of a region file (72 bytes, little-endian).
struct CollisionRegionParams {
  KyrMath::Matrix43 tm;  // rows 0-2: the frame's edges; row 3: its origin
  float friction;
  float COR;
  float mass;      // carried, not used by the collision response
  float misc;      // free value for the region's user (triggers)
  float mat_wt;    // material weight, passed on with collisions
  uint16_t type;   // low byte: shape code; high byte: object type (0 static solid)
  uint16_t mat_type;

  int ShapeCode() const { return type & 0xFF; }
  int ObjectType() const { return type >> 8; }
};
static_assert(sizeof(CollisionRegionParams) == 72);
static_assert(offsetof(CollisionRegionParams, friction) == 48);
static_assert(offsetof(CollisionRegionParams, type) == 68);

struct CollisionMeshFace {
  int16_t iv[3];
};
static_assert(sizeof(CollisionMeshFace) == 6);

// A static mesh's blob, directly after its record in a region file.
struct CollisionMeshData {
  uint16_t flags;  // carried, not read
  uint16_t nVerts;
  uint16_t nFaces;
  uint16_t pad;
  Ptr32<KyrMath::SVector3> verts;   // set by Inflate: the array after the header
  Ptr32<CollisionMeshFace> faces;   // set by Inflate: the array after the vertices
  // nVerts x (x, y, z) int16, then nFaces x 3 int16 vertex indices.

  // Bytes of a blob with these counts: 16 + 6 (nVerts + nFaces), rounded up
  // to a multiple of 4.
  static uint32_t BlobSize(uint32_t nVerts, uint32_t nFaces) {
    return (16u + 6u * (nVerts + nFaces) + 3u) & ~3u;
  }
  uint32_t BlobSize() const { return BlobSize(nVerts, nFaces); }

  // Sets the two pointers and sorts the mesh (SortMeshData). Trusts the blob:
  // the loader has checked that the counts fit the file and that every face
  // index is below nVerts. The blob must lie in console memory.
  void Inflate();
  // Sorts the vertices along the widest axis (ties: x before y before z),
  // renumbers the faces, turns each face's indices so that the smallest comes
  // first (keeping the winding) and sorts the faces by that index.
  void SortMeshData();

  // qsort comparators: a vertex with its old index, by one coordinate (ties
  // by old index); faces by their first index.
  static int MeshVertSorterX(const void* a, const void* b);
  static int MeshVertSorterY(const void* a, const void* b);
  static int MeshVertSorterZ(const void* a, const void* b);
  static int MeshFaceSorter(const void* a, const void* b);
};
static_assert(sizeof(CollisionMeshData) == 16);

class CollisionRegion {
 public:
  enum Flags : uint32_t {
    cJustCollided = 1,
    cCollisionImpulse = 2,
    cOneWay = 4,
    cDynamic = 8,  // the mesh test uses the full inverse frame
  };

  // Stores the record, computes the unit-cube box of its frame, sets cOneWay.
  explicit CollisionRegion(const CollisionRegionParams* params);
  virtual ~CollisionRegion() = default;

  // The class the shape code selects (0 plane, 1 sphere, 2 cylinder, 3 cube,
  // 4 mesh, else a plain region), from alloc with 16-byte alignment. A mesh
  // comes without its data: the loader attaches the blob.
  static CollisionRegion* CreateCollisionRegion(KyrCore::ZAllocator* alloc, const CollisionRegionParams* params);

  // The world box of the shape in frame tm (base: the frame's parallelepiped
  // grown by 0.01).
  virtual void CalculateBoundingBox(const KyrMath::Matrix43& tm);
  // Moves the region: its world frame becomes m x tm (the record's frame
  // first); the shape and the box follow. The base does nothing.
  virtual void SetTransform(const KyrMath::Matrix43& m);
  // The segment test: on a hit, the contact point and the unit surface
  // normal. `directional` with cOneWay set ignores segments from behind.
  virtual bool Collision(const KyrMath::LineSeg3& seg, KyrMath::Vector3& collision_p,
                         KyrMath::Vector3& collision_normal, bool directional) const;
  // The swept test: as above, knowing where the segment's ends were one step
  // earlier. The base: the segment test, not directional.
  virtual bool Collision(const KyrMath::LineSeg3& seg, const KyrMath::Vector3& prevStart,
                         const KyrMath::Vector3& prevEnd, KyrMath::Vector3& collision_p,
                         KyrMath::Vector3& collision_normal) const;

  // Overlap of the region's box and box, touching faces included.
  bool BoundsCollide(const KyrMath::Box3& box) const { return boundingBox.IntersectsInclusive(box); }
  // The centre of the record's parallelepiped (any transform ignored).
  KyrMath::Vector3 Center() const;

  float COR() const { return params->COR; }
  float Friction() const { return params->friction; }
  float Mass() const { return params->mass; }
  float Misc() const { return params->misc; }
  float Mat_wt() const { return params->mat_wt; }
  float Mat_type() const { return float(params->mat_type); }
  int GetRegionType() const { return params->type & 0xFF; }
  int GetObjectType() const { return params->type >> 8; }

  bool OneWay() const { return (flags & cOneWay) != 0; }
  bool Dynamic() const { return (flags & cDynamic) != 0; }
  void SetFlag(Flags flag, bool on) { flags = on ? (flags | flag) : (flags & ~uint32_t(flag)); }

  const CollisionRegionParams* params;
  KyrMath::Box3 boundingBox;
  uint32_t flags;

 protected:
  // Box of the 8 corners of frame tm, grown by 0.01.
  void CalculateFrameBox(const KyrMath::Matrix43& tm);
};

// The parallelogram halfway up the frame's third edge: corner origin + row 2
// / 2, edges rows 0 and 1, normal turned along row 2.
class CollisionPlane : public CollisionRegion {
 public:
  explicit CollisionPlane(const CollisionRegionParams* params);
  void CalculateBoundingBox(const KyrMath::Matrix43& tm) override;
  void SetTransform(const KyrMath::Matrix43& m) override;
  bool Collision(const KyrMath::LineSeg3& seg, KyrMath::Vector3& collision_p, KyrMath::Vector3& collision_normal,
                 bool directional) const override;
  // Hits only when the matching point of the earlier segment lay on the
  // normal's side; the normal returned loses its component along the segment.
  bool Collision(const KyrMath::LineSeg3& seg, const KyrMath::Vector3& prevStart, const KyrMath::Vector3& prevEnd,
                 KyrMath::Vector3& collision_p, KyrMath::Vector3& collision_normal) const override;

  KyrMath::Parallelogram parallelogram;

 private:
  void Build(const KyrMath::Matrix43& w);
};

// The ellipsoid inscribed in the frame.
class CollisionSphere : public CollisionRegion {
 public:
  explicit CollisionSphere(const CollisionRegionParams* params);
  using CollisionRegion::Collision;
  void SetTransform(const KyrMath::Matrix43& m) override;
  bool Collision(const KyrMath::LineSeg3& seg, KyrMath::Vector3& collision_p, KyrMath::Vector3& collision_normal,
                 bool directional) const override;

  KyrMath::Ellipsoid ellipsoid;
};

// The cylinder inscribed in the frame, its axis along row 2.
class CollisionCylinder : public CollisionRegion {
 public:
  explicit CollisionCylinder(const CollisionRegionParams* params);
  using CollisionRegion::Collision;
  void SetTransform(const KyrMath::Matrix43& m) override;
  // Not directional: a segment shorter than the radius never hits.
  bool Collision(const KyrMath::LineSeg3& seg, KyrMath::Vector3& collision_p, KyrMath::Vector3& collision_normal,
                 bool directional) const override;

  KyrMath::Cylinder cylinder;
};

// The frame's parallelepiped itself.
class CollisionCube : public CollisionRegion {
 public:
  explicit CollisionCube(const CollisionRegionParams* params);
  void SetTransform(const KyrMath::Matrix43& m) override;
  bool Collision(const KyrMath::LineSeg3& seg, KyrMath::Vector3& collision_p, KyrMath::Vector3& collision_normal,
                 bool directional) const override;
  // A segment passing through gets a blend of its entry and exit; opposite
  // faces are resolved from the earlier position to the midpoint.
  bool Collision(const KyrMath::LineSeg3& seg, const KyrMath::Vector3& prevStart, const KyrMath::Vector3& prevEnd,
                 KyrMath::Vector3& collision_p, KyrMath::Vector3& collision_normal) const override;

  KyrMath::Cube cube;
};

// A triangle mesh of 16-bit vertices in frame units. Only directional tests
// hit; each test examines the faces [iStartFace, iEndFace), which the caller
// sets just before (SetBounds, or SetFaceRange with a range SetBounds gave).
class CollisionMesh : public CollisionRegion {
 public:
  explicit CollisionMesh(const CollisionRegionParams* params);
  using CollisionRegion::Collision;
  // Without data the box stays empty. Also sets the range to all faces.
  void CalculateBoundingBox(const KyrMath::Matrix43& tm) override;
  void SetTransform(const KyrMath::Matrix43& m) override;
  bool Collision(const KyrMath::LineSeg3& seg, KyrMath::Vector3& collision_p, KyrMath::Vector3& collision_normal,
                 bool directional) const override;

  // The faces whose plane passes through bbox, as one range [x, y); none
  // gives (nFaces, 0). Nothing without data.
  void SetBounds(const KyrMath::Box3& bbox, KyrMath::SVector2& faceRange);
  void SetBounds(const KyrMath::Box3& bbox);
  void SetFaceRange(const KyrMath::SVector2& faceRange) {
    iStartFace = faceRange.x;
    iEndFace = faceRange.y;
  }

  KyrMath::Matrix43 tmInv;  // the inverse of the current world frame
  CollisionMeshData* meshData;
  int16_t iStartFace;
  int16_t iEndFace;

 private:
  // World point to local frame units (uniform scale + translation unless
  // cDynamic).
  KyrMath::Vector3 ToLocal(const KyrMath::Vector3& p) const;
};
