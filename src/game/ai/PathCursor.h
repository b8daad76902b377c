// Path cursors: a point that drives a path at a lateral offset.
//
// A computer racer does not drive a path's centre line but a line parallel to
// it at signed offset u (+ left), and measures progress by s, the distance
// along the centre line from the path's start. AI::PathCursor is that moving
// point: it walks a path leg by leg, keeps its offset through every joint
// (shortening the offset line on the inside of a turn and crossing a gap
// along the joint's bisector), moves from the end of one path onto the one a
// path switcher supplies, and locates any other point in its own s/u terms.
// AI::DynamicPath is a path built at run time from a list of points (the
// path connector's two-point stitch paths).
//
// Callers: the path controller derives from the cursor; trackers and racers
// locate other racers with it. A cursor allocates nothing after
// construction: it keeps two leg records and a ten-leg history.
//
// Failure: advance returns false at the end of the last path, leaving the
// position at the end of the offset line and the distance not travelled in
// `leftover`. locate reports not-in-range (culled when a culler refused it).
// A joint whose legs meet at a right angle or sharper on the inside is
// shortened by no more than the shorter of its two legs.
#pragma once

#include <cstdint>

#include "common/KyrCore/ZAllocator.h"
#include "common/Math/La.h"
#include "game/ai/Log.h"
#include "game/ai/Map.h"
#include "game/ai/PathBoundaryScanner.h"

namespace AI {

class PathCursor;

// A path built from points at run time, on element storage of its own.
class DynamicPath : public Path {
 public:
  // Uses `elements` (console memory, maxNumberPts records); `name` is kept as given.
  DynamicPath(PathElement* elements, int maxNumberPts, char* name);
  // Takes maxNumberPts elements, and a copy of `name` when given, from `alloc`.
  DynamicPath(KyrCore::ZAllocator& alloc, int maxNumberPts, char* name);

  // False, changing nothing, when n < 2 or n > maxNumberPts. A width of 0 or
  // less stands for open water (1000000). The closing element gets length 0.
  bool init(Vector2* points, int n, float leftDist, float rightDist);

  int32_t maxNumberPts;
};

// Supplies the path to continue on when a cursor reaches a path's end.
class PathSwitcher {
 public:
  virtual ~PathSwitcher() = default;
  virtual Path* getPendingPathCB() = 0;
  virtual void switchingPathCB(Path* from, Path* to) = 0;
  // Bracket a look-ahead that may ask getPendingPathCB without committing.
  virtual void save() = 0;
  virtual void restore() = 0;
};

// Refuses to locate points too far ahead or behind the cursor's leg.
class LocateCuller {
 public:
  LocateCuller(float forwardCullingDist, float backwardCullingDist)
      : forwardCullingDist(forwardCullingDist), backwardCullingDist(backwardCullingDist) {}
  virtual ~LocateCuller() = default;
  // True when the point is culled; `forward` says which side of the leg's start it lies.
  virtual bool cull(PathCursor& cursor, Vector2& point, bool& forward);

  float forwardCullingDist;
  float backwardCullingDist;
};

class PathCursor {
 public:
  // One leg as the cursor sees it.
  struct PE {
    PathElement* pathElement = nullptr;
    int32_t pathElementId = 0;
    Vector2 peStart{0.0f, 0.0f};
    Vector2 peEnd{0.0f, 0.0f};
    Vector2 peDir{0.0f, 0.0f};
    float peLength = 0.0f;
    Path* linkedPath = nullptr;  // set on the first leg of the next path
  };

  // The result of locate.
  struct PathLoc {
    int32_t inRange = 0;
    bool culled = false;
    float sdelta = 0.0f;  // along the path from the cursor to the point (- behind)
    float udelta = 0.0f;  // the point's offset from the leg's centre line minus u
    bool extrapolated = false;
    bool backwardsSearch = false;
    Path* path = nullptr;
    int32_t pathElementId = 0;
  };

  static constexpr int kHistory = 10;

  PathCursor();
  PathCursor(Path* path, float u, float s);
  virtual ~PathCursor() = default;

  void init(Path* path, float u, float s);
  // At the start of `path` when pos is its start point, else where locate
  // finds pos within `range` ahead; false when not found.
  bool init(Path* path, Vector2& pos, float range);

  // Moves ds along and du across; false when the last path ended with
  // distance left (leftover).
  bool advance(float ds, float du);

  // Locates `point` relative to the cursor; returns loc.inRange. Without a
  // culler the search goes forward when the point projects ahead of the
  // cursor on its current leg, else backward.
  bool locate(Vector2& point, PathLoc& loc, LocateCuller* culler, float maxForward,
              float maxBackward, bool extrapolate);

  void setPathSwitcher(PathSwitcher* s) { pathSwitcher = s; }
  // Asks the path switcher again for the path after this one (it was just
  // chosen or rebuilt) and recomputes the leg and joint ahead.
  void refreshNextPath();
  void setLog(const ZAI::Log& l) { log = &l; }
  float distanceLeft() const { return path ? path->arcLength - sc : 0.0f; }
  bool outsideCurve(float side) const { return side >= 0.0f ? leftOutside : rightOutside; }
  // 0.5 for a straight joint, toward 1 for a sharp left turn, toward 0 for a sharp right.
  float curvatureLeft(float cosStraight, float cosSharp) const;

  virtual void onEnterPECB(Vector2& gapDir, Vector2& peDir, float gapLength);
  virtual void onEnterGapCB(Vector2& peDir, Vector2& gapDir, float gapLength);

  // The shortening of the offset line at u on the inside of the joint ahead.
  float peInsideDeltaDist(float side) const;

  Vector2 pos{0.0f, 0.0f};
  float u = 0.0f;
  float sc = 0.0f;
  Path* path = nullptr;
  PathSwitcher* pathSwitcher = nullptr;
  float peOrGapDist = 0.0f;
  float peEndDist = 0.0f;
  bool ingap = false;
  float gapLength = 0.0f;
  float gapCorrection = 0.0f;
  float leftover = 0.0f;
  float enteredPE = 0.0f;
  bool outsideGap = false;
  PE pe[2];
  int32_t currentPEIndex = 0, nextPEIndex = 1;
  PE* currentPE = nullptr;
  PE* nextPE = nullptr;
  bool leftOutside = false;
  bool rightOutside = true;
  float dot = 1.0f;
  Vector2 bisector{0.0f, 0.0f};
  Vector2 gapTraverseDir{0.0f, 0.0f};
  struct History {
    PathElement elements[kHistory];
    uint32_t n = 0;
  } pathElementHistory{};
  bool boundaryScanning = false;
  PathBoundaryScanner boundaryScanner;
  bool stichPath = false;
  const ZAI::Log* log = &ZAI::Log::none;

 protected:
  void initPE();
  bool calcNextPE(PE& from, PE& to);
  void calcJoint();
  bool toggleNextPE();
  bool advanceParallelPE(float side, float ds, float& moved);
  void advanceParallelGap(float side, float ds, float& moved);
  bool extrapolator(Vector2& point, PE& e, bool forward, float& sdelta, float& udelta,
                    bool& extrapolated);
};

}  // namespace AI
