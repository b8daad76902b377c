// Terrain height grids: the solid ground of a course (banks, shallows,
// beaches, ramps under the water) as axis-aligned grid sets, and the client
// through which an object queries them.
//
// A grid set (AACollisionGridSet) is the whole content of a terrain
// collision file (".COT"): square cells of size g (scale x = scale y), of
// which only those holding ground are stored, run-length coded row by row;
// each stored cell carries n x n 8-bit height samples (n up to maxDiv = M),
// a base and step, and its surface values. A sample value of 255 means "no
// height here": a second, overlapping set may supply it. A missing height is
// 1e7, a wall of unlimited height.
//
// A client (AACollisionGridClient) keeps a window of 2 x 2 cells around its
// object (each quadrant's cell from the first set that stores one, and from
// the second as the overlap), reloaded only when the object's box leaves it;
// point, segment and box tests and the height query read the cached cells.
//
// Who calls it: the world loader validates and inflates each loaded file
// (Validate, then Inflate); the water domain hands the sets to every craft's
// client, the chase camera holds one of its own. Per frame the owner calls
// SetBounds with its travel box, then Collision per contact, or
// GetHeightAtPos.
//
// What it owns: a set is the loaded file, used in place; it must outlive
// every client. A client owns its window only.
//
// How it fails: Validate refuses a damaged file (naming it and the fault)
// before Inflate writes anything; Inflate trusts a validated image. Outside
// the stored cells the ground counts as solid: contact with no height (1e7)
// and a zero normal. A seam with a cell on one side only is a vertical wall.
// A client without sets reports nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/Math/Geometry.h"
#include "common/Math/La.h"
#include "platform/mem/Ptr32.h"

// A run of consecutive stored cells of a row.
struct AACollisionGridRun {
  uint16_t xIndex;  // column of the run's first cell
  uint16_t nRun;    // number of cells
};
static_assert(sizeof(AACollisionGridRun) == 4);

// A stored cell.
struct AACollisionGrid {
  uint16_t zBase;   // height offset in height units
  uint8_t zSteps;   // sample step minus 1
  uint8_t nDiv;     // subdivision n (1..maxDiv)
  uint8_t friction; // x 255
  uint8_t COR;      // x 255
  uint8_t mat;      // high 4 bits: material type; low 4 bits: weight code
  uint8_t pad;

  float GetCOR() const { return COR * (1.0f / 255.0f); }
  float GetFriction() const { return friction * (1.0f / 255.0f); }
  int GetMat_type() const { return mat >> 4; }
  float GetMat_wt() const { return (mat & 15) * (1.0f / 6.0f) - 1.0f; }
  void SetCOR(float c) { COR = uint8_t(c * 255.0f); }
  void SetFriction(float f) { friction = uint8_t(f * 255.0f); }
  void SetMat(int type, int weightCode) { mat = uint8_t((type & 15) << 4 | (weightCode & 15)); }
};
static_assert(sizeof(AACollisionGrid) == 8);

// The result of a terrain test.
struct CollisionInfo {
  KyrMath::Vector3 collisionPoint;
  KyrMath::Vector3 collisionNormal;
  float COR;
  float friction;
  int mat_type;
  float mat_wt;
};

// A terrain collision file: this 84-byte header, then zValueIndex (uint32 x
// nY), yRunIndex (uint16 x nY), yGridIndex (uint16 x nY), runList, gridList
// and zValues, back to back. The per-row arrays hold counts up to and
// including the row.
class AACollisionGridSet {
 public:
  KyrMath::Box3 bounds;
  KyrMath::Vector3 scale;  // x: cell width, y: cell depth (= x), z: height unit
  int32_t maxDiv;
  int32_t nX;
  int32_t nY;
  int32_t nGridRuns;
  int32_t nGrids;
  int32_t nZValues;
  Ptr32<uint32_t> zValueIndex;
  Ptr32<uint16_t> yRunIndex;
  Ptr32<uint16_t> yGridIndex;
  Ptr32<AACollisionGridRun> runList;
  Ptr32<AACollisionGrid> gridList;
  Ptr32<uint8_t> zValues;

  // Bytes of a file with these counts.
  static uint64_t FileSize(int64_t nY, int64_t nGridRuns, int64_t nGrids, int64_t nZValues) {
    return 84u + uint64_t(nY) * 8u + uint64_t(nGridRuns) * 4u + uint64_t(nGrids) * 8u + uint64_t(nZValues);
  }

  // Checks a file of `size` bytes before Inflate: the header's dimensions
  // and bounds, every per-row index (row 0 included) in order and within its
  // array, runs inside the row and in order, cell subdivisions, the sample
  // count, that the arrays lie inside the file, that scale x = scale y > 0
  // and that every value is finite. On failure reports "<name>: damaged
  // terrain file: <fault>" through zprintf and, when given, into diagnostic.
  static bool Validate(const void* image, size_t size, const char* name, char* diagnostic = nullptr,
                       size_t diagnosticSize = 0);

  // Points the six arrays at their places after the header (the image must
  // lie in console memory) and records a cell material above the craft's
  // classes as the default material. Trusts a validated image.
  void Inflate();
  // The first of the nine structural checks that fails, as its message
  // ("Bad grid count in gridSet!\n", ...), or null; changes nothing.
  const char* DebugCheckGridSet() const;

  // Cumulative counts before a row (0 for row 0).
  int GetRowStartRunIndex(int row) const { return row > 0 ? yRunIndex.get()[row - 1] : 0; }
  int GetRowStartGridIndex(int row) const { return row > 0 ? yGridIndex.get()[row - 1] : 0; }
  int GetRowStartZValueIndex(int row) const { return row > 0 ? int(zValueIndex.get()[row - 1]) : 0; }
};
static_assert(sizeof(AACollisionGridSet) == 84);
static_assert(offsetof(AACollisionGridSet, maxDiv) == 36 && offsetof(AACollisionGridSet, zValueIndex) == 60);

// One quadrant of a client's window.
struct AACollisionGridContext {
  const AACollisionGrid* grid;  // the cell, or null
  const uint8_t* zValues;       // the cell's n x n samples
  const AACollisionGridSet* gridSet;
  const AACollisionGridRun* gridRun;
  int runIndex;
  int xIndex;
  int yIndex;
};

class AACollisionGridClient {
 public:
  enum QuadrantIndex { cLeftLower = 0, cRightLower = 1, cLeftUpper = 2, cRightUpper = 3 };

  AACollisionGridClient();

  // Stores the sets; g and M come from the first one.
  void SetGridSets(const AACollisionGridSet** sets, int n);
  // Makes the window cover the box (reloading the four cells when the box,
  // grown by half a sub-cell in x and y, leaves it) and returns whether the
  // terrain reaches the box. False with no sets or an empty box.
  bool SetBounds(const KyrMath::Box3& box);
  // SetBounds on p +- 0.01.
  bool SetPos(const KyrMath::Vector3& p);
  // Whether a sample under the box (within the window) is at or above the
  // box's bottom; a missing cell counts as contact.
  bool BoxCollides(const KyrMath::Box3& box) const;
  // Whether p (inside the window) is at or below the terrain; fills info.
  bool Collision(const KyrMath::Vector3& p, CollisionInfo& info) const;
  // Whether the segment meets the terrain, sampled where it crosses sub-cell
  // boundaries (and at its end when directional); the reported z is the
  // sampled point's own.
  bool Collision(const KyrMath::LineSeg3& seg, CollisionInfo& info, bool directional) const;
  // The terrain height and normal under p; false (height 1e7, normal up)
  // where no cell is stored, false (height -1e7) with no sets.
  bool GetHeightAtPos(const KyrMath::Vector3& p, float& height, KyrMath::Vector3& normal);

  // Loads quadrant q with the cells of the sets at p; true when one is found.
  bool SetGrid(QuadrantIndex q, const KyrMath::Vector3& p);
  // Any sample of quadrant q's cell in the sub-cell columns x0..x1 and rows
  // y0..y1 (clamped to the cell) at or above z; true without a cell.
  bool GridCollides(QuadrantIndex q, int x0, int y0, int x1, int y1, float z) const;
  // The height of the sample at sub-cell position (x, y) of quadrant q.
  float GetGridSetZ(QuadrantIndex q, float x, float y) const;
  float GetOverlappedGridSetZ(QuadrantIndex q, float x, float y) const;
  // The clamped sample indices of a sub-cell position; true when j was
  // clamped from above.
  bool GetGridCoord(const AACollisionGridContext& grid, float x, float y, int& i, int& j) const;
  // The surface at p from the window's cells; `grid` gets the cell whose
  // surface values apply (null: none).
  bool CheckZ(const KyrMath::Vector3& p, CollisionInfo& info, const AACollisionGrid*& grid, bool below) const;
  // The surface inside a sub-cell from its corner heights a (0, 0), b (0, 1),
  // c (1, 0), d (1, 1) at fractions (fx, fy).
  bool FindIntersection(float a, float b, float c, float d, float fx, float fy, float z, CollisionInfo& info,
                        bool below) const;

  static constexpr float kNoHeight = 1e7f;

  const AACollisionGridSet** gridSets;
  int nGridSets;
  AACollisionGridContext quadrants[4];
  AACollisionGridContext overlapped_quadrants[4];
  KyrMath::Box2 boundingBox;  // the window, 2g x 2g
  KyrMath::Vector2 center;    // where its four cells meet
  float gridSize;             // g
  float maxDiv;               // M
};
