// AI maps: the course as the computer racers see it.
//
// A course has two map images beside its world data, a path map (".mp") that
// the racers drive and a zone map (".mpz") that the race keeps its running
// order on. Both are the same relocatable image of 32-bit records: a directed
// acyclic graph of nodes (AI::SegmentNode) joined by segments (AI::Segment),
// each carrying up to ten alternative lines (AI::Path), each a polyline of
// legs (AI::PathElement) with the water's width on both sides, plus the eight
// starting-grid slots. Pointer fields are Ptr32: in the file they hold byte
// offsets from the image's start (0 for none); inflate adds the image's
// console address to each, in place, so the block is used where it was read.
//
// Who calls it: the race loader reads a file whole into console memory,
// checks it with CheckMapImage and, when that passes, calls InflateMapImage;
// the zones, path cursors and racers then read the records in place.
// tools/aimapwriter writes the images.
//
// Failure: CheckMapImage refuses a damaged image (bad magic, offsets outside
// the image or misaligned, unterminated strings, counts outside 0..10, paths
// of fewer than 2 points, a record listed twice or overlapping another, links
// that disagree, a cycle, a segment without a path, a stored grid) with a
// message naming the fault and leaves the bytes unchanged. InflateMapImage
// checks first and marks the image inflated (word 0), so an image is never
// relocated twice. Map::inflate itself checks nothing: call it only on a
// checked image.
#pragma once

#include <cstdint>

#include "common/Math/La.h"
#include "platform/mem/Ptr32.h"

namespace AI {

using KyrMath::Vector2;

struct Segment;
struct SegmentNode;
struct Path;

// Value of a float that has not been filled yet.
constexpr float unset = -100000000.0f;

// Word 0 of an image as written, and after InflateMapImage relocated it.
constexpr uint32_t kMapImageMagic = 0x50414D41u;     // "AMAP"
constexpr uint32_t kMapImageInflated = 0x464E4941u;  // "AINF"

// Up to this many paths per segment and segments in or out of a node.
constexpr int kMaxPaths = 10;
constexpr int kMaxNodeSegments = 10;
constexpr int kNumberStartingSlots = 8;

struct Gate {
  Vector2 pos;
  Vector2 dir;  // unit

  Gate() = default;
  Gate(const Vector2& p, const Vector2& d) : pos(p), dir(d) {}
  Gate(const Gate&) = default;
  Gate& operator=(const Gate&) = default;
  void init(const Vector2& p, const Vector2& d) { pos = p; dir = d; }
};
static_assert(sizeof(Gate) == 16);

struct Pylon {
  Vector2 pos;
  Vector2 dir;

  Pylon() = default;
  Pylon(const Vector2& p, const Vector2& d) : pos(p), dir(d) {}
};
static_assert(sizeof(Pylon) == 16);

// A value that holds for path positions s from sStart to sEnd.
struct Step {
  float sStart;
  float sEnd;
  float val;
};
static_assert(sizeof(Step) == 12);

// Leg i of a path: from point i to point i+1.
struct PathElement {
  Vector2 dir;     // unit direction (zero for a leg of length 0)
  float length;
  float time;      // nominal time of the leg
  float leftDist;  // centre line to the water's edge on the left (+u)
  float rightDist;

  PathElement() = default;  // leaves the record unset
  const Vector2& getDir() const { return dir; }
  float getLength() const { return length; }
  float getTime() const { return time; }
  float getLeftDist() const { return leftDist; }
  float getRightDist() const { return rightDist; }
};
static_assert(sizeof(PathElement) == 24);

struct Path {
  struct Attrs {
    int32_t nothingYet;
  };

  Ptr32<char> name;
  Ptr32<Attrs> attrs;
  int32_t numberElements;  // N, points of the polyline; element N-1 closes the array
  Ptr32<PathElement> elements;
  Gate startGate;          // point 0, direction of leg 0
  Gate endGate;            // point N-1, direction of the last leg
  float arcLength;         // sum of legs 0..N-2
  Ptr32<Step> curvatureSteps;
  int32_t dynamic;         // AiParams::stichPathIndicator on a stitch path

  const char* getName() const { return name.get(); }
  // The number of legs (N - 1).
  int getNumberElements() const { return numberElements - 1; }
  // Null when i is not below N.
  PathElement* getPathElement(int i) const {
    return i >= 0 && i < numberElements ? elements.get() + i : nullptr;
  }
  Vector2 getStartPos() const { return startGate.pos; }
  Vector2 getStartDir() const { return startGate.dir; }
  Vector2 getEndPos() const { return endGate.pos; }
  Vector2 getEndDir() const { return endGate.dir; }
  Gate getStartGate() const { return startGate; }
  Gate getEndGate() const { return endGate; }
  // The s of `point`, found by a temporary cursor from the path's start.
  float gets(Vector2 point);
};
static_assert(sizeof(Path) == 60);

struct Segment {
  struct Attrs {
    int32_t shortcut;      // 1: a shortcut
    int32_t successRoute;  // 0: a failure route
    struct {
      float straights, curves, obstacles;
    } speedWeights;
    float nominalSpeedFactor;
    int32_t frequency;     // percent with which a branch picks it
  };

  Ptr32<char> name;
  Ptr32<Attrs> attrs;  // may be null
  int32_t numberPaths;
  Ptr32<Path> paths[kMaxPaths];  // path 0 is the main line
  Ptr32<SegmentNode> startNode;
  Ptr32<SegmentNode> endNode;
  Ptr32<char> zoneSegmentName;
  Ptr32<Step> leftSteps;
  int32_t numberLeftSteps;
  Ptr32<Step> rightSteps;
  int32_t numberRightSteps;
  float minFinishDist;  // start of the segment to the finish, shortest
  float maxFinishDist;  // and longest
  float nominalTime;    // seconds to cross; <= 0 for none
  Ptr32<Pylon> pylons;
  int32_t numberPylons;

  const char* getName() const { return name.get(); }
  int getNumberPaths() const { return numberPaths; }
  Path* getPath(int i) const { return i >= 0 && i < numberPaths ? paths[i].get() : nullptr; }
  SegmentNode* getStartNode() const { return startNode.get(); }
  SegmentNode* getEndNode() const { return endNode.get(); }
};
static_assert(sizeof(Segment) == 100);
static_assert(sizeof(Segment::Attrs) == 28);

struct SegmentNode {
  struct Attrs {};

  Ptr32<char> name;  // "ainodestart", "ainodefinish..."
  Ptr32<Attrs> attrs;
  int32_t numberInSegments;
  Ptr32<Segment> inSegments[kMaxNodeSegments];
  int32_t numberOutSegments;  // 0: the finish
  Ptr32<Segment> outSegments[kMaxNodeSegments];

  const char* getName() const { return name.get(); }
  int getNumberIn() const { return numberInSegments; }
  Segment* getSegmentIn(int i) const {
    return i >= 0 && i < numberInSegments ? inSegments[i].get() : nullptr;
  }
  int getNumberOut() const { return numberOutSegments; }
  Segment* getSegmentOut(int i) const {
    return i >= 0 && i < numberOutSegments ? outSegments[i].get() : nullptr;
  }
  bool terminalNode() const { return numberOutSegments == 0; }
};
static_assert(sizeof(SegmentNode) == 96);

// A racer's grid slot as the race hands it out.
struct StartingInfo {
  class Map* map = nullptr;
  Segment* segment = nullptr;  // first out-segment of the start node
  Path* path = nullptr;        // its path 0
  Vector2 pos{0.0f, 0.0f};
  Vector2 dir{0.0f, 0.0f};
  float z = unset;
  float s0 = 0.0f;
  float u0 = 0.0f;  // signed offset of pos from the path's start, + left
};

class Map {
 public:
  struct Attrs {
    float startPositions[kNumberStartingSlots][3];  // x, y, z; slot 0 first
    Vector2 startDir;
  };

  Map();

  // Relocates the image in place (every non-null pointer field gains `image`'s
  // address) and fills the grid from attrs. Called on the map record of a
  // checked image, once. `levelName` is not used.
  void inflate(void* image, char* levelName);

  // False when slot is not below numberStartingPositions.
  bool getStartingInfo(int slot, StartingInfo& info);

  const char* getName() const { return name.get(); }
  SegmentNode* getStartNode() const { return startNode.get(); }
  Segment* getStartSegment() const {
    SegmentNode* n = startNode.get();
    return n ? n->getSegmentOut(0) : nullptr;
  }
  int getNumberStartPaths() const {
    Segment* s = getStartSegment();
    return s ? s->getNumberPaths() : 0;
  }
  Path* getStartPath(int i = 0) const {
    Segment* s = getStartSegment();
    return s ? s->getPath(i) : nullptr;
  }
  SegmentNode* getFinishNode() const { return finishNode.get(); }
  int getNumberSegments() const { return numberSegments; }
  Segment* getSegment(int i) const { return segments.get()[i].get(); }
  int getNumberNodes() const { return numberNodes; }
  SegmentNode* getNode(int i) const { return nodes.get()[i].get(); }

  Ptr32<char> name;
  Ptr32<Attrs> attrs;
  Ptr32<SegmentNode> startNode;
  Ptr32<SegmentNode> finishNode;
  int32_t numberSegments;
  Ptr32<Ptr32<Segment>> segments;
  int32_t numberNodes;
  Ptr32<Ptr32<SegmentNode>> nodes;
  float startingPositions[kNumberStartingSlots][3];
  int32_t numberStartingPositions;  // stored 0; inflate adds 8
  Vector2 startingDir;
};
static_assert(sizeof(Map) == 140);
static_assert(sizeof(Map::Attrs) == 104);

// The outcome of checking an image: ok, or the first fault found.
struct MapCheck {
  bool ok = false;
  char message[160] = {};
};

// Checks an image as written (offsets, not addresses) without changing it.
// Any buffer will do; nothing is relocated.
bool CheckMapImage(const void* image, uint32_t size, MapCheck& result);

// Checks the image and, when it passes, relocates it in place and returns its
// map record; else returns null with the fault in `result`. `image` must lie
// in console memory and be 4-aligned. An image already inflated is refused.
Map* InflateMapImage(void* image, uint32_t size, MapCheck& result);

}  // namespace AI
