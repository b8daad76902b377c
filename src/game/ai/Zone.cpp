/*
 * Works out how far every segment reachable from the start lies from the finish, then follows one
 * racer against those numbers. ZoneMap::init must run first, because Zone::init reads the
 * minFinishDist that the distance pass leaves on the segment. Zone::init places a gate at the end
 * of the path's first element, and Zone::update measures the position against that gate and moves
 * it one element on when it is passed. The remaining distance is kept as three parts: to the gate,
 * from gate to exit, and from exit to finish.
 */
#include "game/ai/Zone.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace AI {

namespace {

// A segment without attributes counts as an ordinary one, as does any shortcut value other than 1.
bool IsShortcut(const Segment* s) {
  const Segment::Attrs* a = s->attrs.get();
  return a && a->shortcut == 1;
}

float MainLength(const Segment* s) {
  const Path* p = s->getPath(0);
  return p ? p->arcLength : 0.0f;
}

}  // namespace

void ZoneMap::init(Map* m) {
  map = m;
  if (map && map->getStartSegment()) computeFinishDistances(map->getStartSegment());
}

// Each segment after `segment` is computed once, after every segment after it
// (a depth-first walk on an explicit stack), so chained branches cost one
// visit each instead of one per route.
void ZoneMap::computeFinishDistances(Segment* segment) {
  if (!segment) return;
  enum : uint8_t { kOpen = 1, kDone = 2 };
  std::unordered_map<Segment*, uint8_t> state;
  struct Frame {
    Segment* segment;
    int next;  // out-segment to visit next
  };
  std::vector<Frame> stack{{segment, 0}};
  state[segment] = kOpen;
  while (!stack.empty()) {
    Frame& f = stack.back();
    SegmentNode* end = f.segment->getEndNode();
    int n = end ? end->getNumberOut() : 0;
    if (f.next < n) {
      Segment* o = end->getSegmentOut(f.next++);
      // The lookup inserts 0 for a segment not met before, so one test covers both first visits
      // and segments already open or done.
      if (o && !state[o]) {
        state[o] = kOpen;
        stack.push_back({o, 0});  // invalidates f
      }
      continue;
    }
    // Copied before pop_back destroys the frame that f refers to; end and n stay usable because
    // they are locals.
    Segment* s = f.segment;
    stack.pop_back();
    state[s] = kDone;
    float length = MainLength(s);
    if (n == 0) {
      s->minFinishDist = s->maxFinishDist = length;
      continue;
    }
    float lo = 100000000.0f, hi = 0.0f;
    bool allShortcuts = true;
    for (int i = 0; i < n; ++i) {
      Segment* o = end->getSegmentOut(i);
      // Shortcuts do not shape the distances while an ordinary way exists: with length 100, an
      // ordinary branch of 300 and a shortcut of 200, both results are 400.
      if (!o || IsShortcut(o)) continue;
      allShortcuts = false;
      lo = std::min(lo, o->minFinishDist);
      hi = std::max(hi, o->maxFinishDist);
    }
    // With no ordinary way out, the first out-segment stands in; otherwise lo would stay at
    // 100000000 and hi at 0.
    if (allShortcuts) {
      Segment* o = end->getSegmentOut(0);
      lo = o->minFinishDist;
      hi = o->maxFinishDist;
    }
    s->minFinishDist = length + lo;
    s->maxFinishDist = length + hi;
  }
}

bool Zone::init(Segment* s, Vector2& pos) {
  segment = s;
  path = s ? s->getPath(0) : nullptr;
  if (!path || path->numberElements < 1) return false;
  enterGate = path->startGate;
  exitGate = path->endGate;
  nominalSpeed = s->nominalTime > 0.0f ? path->arcLength / s->nominalTime : cDefaultNominalSpeed;
  currentPathElement = 0;
  const PathElement& e = *path->getPathElement(0);
  currentGate.dir = e.dir;
  currentGate.pos = path->startGate.pos + e.dir * e.length;
  distToExitFromCurrentGate = path->arcLength - e.length;
  // minFinishDist includes this segment's own path, so taking the path off leaves the part after
  // the exit: 500 with a path of 200 gives 300.
  distToExitAfterCurrentZone = s->minFinishDist - path->arcLength;
  return update(pos, const_cast<char*>(s->getName()));
}

bool Zone::update(Vector2& pos, char* name) {
  (void)name;
  if (!path) return false;
  // Signed distance along the gate's direction: for a gate at x 10 facing +x, a position at x 4
  // gives 6 and one at x 12 gives -2.
  distToCurrentGate = -((pos - currentGate.pos) * currentGate.dir);
  distToExit = distToExitFromCurrentGate + distToCurrentGate;
  distToFinish = distToExitAfterCurrentZone + distToExit;
  // The distances are already updated when this returns false, so they also describe a position
  // behind the entry.
  if ((pos - enterGate.pos) * enterGate.dir < 0.0f) return false;
  if (distToCurrentGate >= 0.0f) return true;
  // The distances keep referring to the passed gate until the next call. On a straight path, 30
  // from gate to exit and 2 past the gate give 28; after a step of 5 the next call gets 25 + 3,
  // again 28.
  ++currentPathElement;
  if (currentPathElement >= path->numberElements) return false;
  const PathElement& e = *path->getPathElement(currentPathElement);
  currentGate.dir = e.dir;
  currentGate.pos += e.dir * e.length;
  distToExitFromCurrentGate -= e.length;
  return true;
}

}  // namespace AI
