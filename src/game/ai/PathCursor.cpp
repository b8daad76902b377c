/*
 * Moves a point along a polyline at a lateral offset u from its centre line, and finds where other
 * points lie relative to it. advance alternates between legs (advanceParallelPE) and the gaps that
 * bridge the corners (advanceParallelGap); when a gap ends, toggleNextPE swaps the two leg slots
 * and calcNextPE fills the free one, from this path or the pending one. A null nextPE means the
 * way ends here. locate searches from the current leg without moving the cursor, using
 * pathElementHistory to look back. DynamicPath builds such polylines at run time.
 */
#include "game/ai/PathCursor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/ai/AiParams.h"

namespace AI {

namespace {

// The left normal of a direction.
Vector2 LeftNormal(const Vector2& d) { return Vector2(-d.y, d.x); }

float Length(const Vector2& v) { return std::sqrt(v.Mag2()); }

// Fills `e` with leg `id` of `path`, starting at `start`.
void SetLeg(PathCursor::PE& e, Path* path, int id, const Vector2& start, Path* linked) {
  PathElement* el = path->getPathElement(id);
  e.pathElement = el;
  e.pathElementId = id;
  e.peStart = start;
  e.peDir = el->dir;
  e.peLength = el->length;
  e.peEnd = start + el->dir * el->length;
  e.linkedPath = linked;
}

}  // namespace

// ---- DynamicPath

DynamicPath::DynamicPath(PathElement* storage, int maxPts, char* pathName) : Path{}, maxNumberPts(maxPts) {
  name.set(pathName);
  elements.set(storage);
}

DynamicPath::DynamicPath(KyrCore::ZAllocator& alloc, int maxPts, char* pathName) : Path{}, maxNumberPts(maxPts) {
  elements.set(static_cast<PathElement*>(
      alloc.zmalloc(static_cast<unsigned>(std::max(maxPts, 0)) * sizeof(PathElement))));
  if (pathName) {
    size_t n = std::strlen(pathName) + 1;
    auto* copy = static_cast<char*>(alloc.zmalloc(static_cast<unsigned>(n)));
    if (copy) std::memcpy(copy, pathName, n);
    name.set(copy);
  }
}

// Turns n points into n - 1 legs plus a closing element: (0,0) and (3,4) give one leg of length 5,
// direction (0.6, 0.8), and numberElements 2. A width of zero or less means practically unbounded
// water. Needs at least 2 points, because the closing element copies leg n - 2.
bool DynamicPath::init(Vector2* points, int n, float leftDist, float rightDist) {
  if (n < 2 || n > maxNumberPts || !elements) return false;
  PathElement* el = elements.get();
  arcLength = 0.0f;
  for (int i = 0; i + 1 < n; ++i) {
    Vector2 d = points[i + 1] - points[i];
    float length = Length(d);
    el[i].dir = length > 0.0f ? d / length : d;
    el[i].length = length;
    el[i].time = 0.0f;
    el[i].leftDist = leftDist > 0.0f ? leftDist : 1000000.0f;
    el[i].rightDist = rightDist > 0.0f ? rightDist : 1000000.0f;
    arcLength += length;
  }
  el[n - 1] = el[n - 2];  // the closing element: no length
  el[n - 1].length = 0.0f;
  numberElements = n;
  startGate = Gate(points[0], el[0].dir);
  endGate = Gate(points[n - 1], el[n - 2].dir);
  return true;
}

// The cursor stands at s = 0, so the delta found is s itself. Extrapolation is on: a point before
// the start gives a negative s, one past the end more than arcLength.
float Path::gets(Vector2 point) {
  PathCursor cursor(this, 0.0f, 0.0f);
  LocateCuller culler(10000000.0f, 10000000.0f);
  PathCursor::PathLoc loc;
  cursor.locate(point, loc, &culler, 10000000.0f, 10000000.0f, true);
  return loc.sdelta;
}

// ---- LocateCuller

bool LocateCuller::cull(PathCursor& cursor, Vector2& point, bool& forward) {
  // Distances are taken from the start of the current leg, not from the cursor's own position on
  // it.
  const PathCursor::PE& e = *cursor.currentPE;
  float a = (point - e.peStart) * e.peDir;
  forward = a >= 0.0f;
  return forward ? a > forwardCullingDist : a < -backwardCullingDist;
}

// ---- PathCursor

PathCursor::PathCursor() { currentPE = &pe[0]; }

PathCursor::PathCursor(Path* p, float u0, float s0) : PathCursor() { init(p, u0, s0); }

void PathCursor::onEnterPECB(Vector2&, Vector2&, float) {}
void PathCursor::onEnterGapCB(Vector2&, Vector2&, float) {}

void PathCursor::init(Path* p, float u0, float s0) {
  if (!p || p->numberElements < 2) return;
  path = p;
  stichPath = false;
  currentPEIndex = 0;
  nextPEIndex = 1;
  currentPE = &pe[0];
  nextPE = &pe[1];
  pathElementHistory.n = 0;
  initPE();
  pos = currentPE->peStart;
  ingap = false;
  peOrGapDist = peEndDist = gapLength = gapCorrection = enteredPE = u = sc = leftover = 0.0f;
  if (boundaryScanning) boundaryScanner.setPath(path);
  // s0 is walked first, while u is 0 and gaps have no length, and only then is the cursor shifted
  // sideways. The scanner is set before this so that it follows the legs passed. A negative s0
  // moves nothing.
  advance(s0, 0.0f);
  advance(0.0f, u0);
}

bool PathCursor::init(Path* p, Vector2& point, float range) {
  if (!p || p->numberElements < 2) return false;
  init(p, 0.0f, 0.0f);
  if (point == p->startGate.pos) return true;
  PathLoc loc;
  // On failure the cursor is left at the start of the new path, not where it was before.
  if (!locate(point, loc, nullptr, range, 0.0f, false)) return false;
  init(p, loc.udelta, loc.sdelta);
  return true;
}

void PathCursor::initPE() {
  SetLeg(*currentPE, path, 0, path->startGate.pos, nullptr);
  pathElementHistory.elements[0] = *currentPE->pathElement;
  pathElementHistory.n = 1;
  enteredPE = 1.0f;
  if (calcNextPE(*currentPE, *nextPE))
    calcJoint();
  else
    nextPE = nullptr;
}

void PathCursor::refreshNextPath() {
  if (!path || !currentPE) return;
  // nextPE may have been nulled at a dead end, so it is taken from its slot again before asking
  // for a pending path.
  nextPE = &pe[nextPEIndex];
  if (calcNextPE(*currentPE, *nextPE))
    calcJoint();
  else
    nextPE = nullptr;
}

bool PathCursor::calcNextPE(PE& from, PE& to) {
  int id = from.pathElementId + 1;
  Vector2 start = from.peEnd;
  // Element N-1 only closes the array: with 4 points the legs are 0 to 2, and after leg 2 the
  // pending path is asked for. Its leg 0 is attached to the end of this leg, whatever its own
  // start gate says.
  if (id >= path->numberElements - 1) {
    Path* p = pathSwitcher ? pathSwitcher->getPendingPathCB() : nullptr;
    if (!p) {
      to.linkedPath = nullptr;
      return false;
    }
    SetLeg(to, p, 0, start, p);
    return true;
  }
  SetLeg(to, path, id, start, nullptr);
  return true;
}

void PathCursor::calcJoint() {
  const Vector2& a = currentPE->peDir;
  const Vector2& b = nextPE->peDir;
  dot = a * b;
  // The sign of the cross product gives the turn: from (1,0) to (0,1) it is +1, a left turn, with
  // the right side outside. A full reversal leaves the bisector zero instead of dividing by zero.
  float c = a.x * b.y - a.y * b.x;
  leftOutside = c < 0.0f;
  rightOutside = !leftOutside;
  bisector = a + b;
  float len = Length(bisector);
  if (len > 0.0f) bisector /= len;
}

float PathCursor::peInsideDeltaDist(float side) const {
  if (!nextPE) return 0.0f;
  const Vector2& a = currentPE->peDir;
  const Vector2& b = nextPE->peDir;
  Vector2 w = side >= 0.0f ? Vector2(b.y, -b.x) : LeftNormal(b);
  // This is |side| times the tangent of the turn: an offset of 2 at a 45 degree corner cuts 2 from
  // the end of this leg and 2 from the start of the next.
  float d = std::fabs(side * (w * a) / (a * b));
  // At a right angle or sharper the shortening grows without bound: it never
  // exceeds the shorter of the two legs.
  float limit = std::min(currentPE->peLength, nextPE->peLength);
  return std::isfinite(d) && d < limit ? d : limit;
}

bool PathCursor::advance(float ds, float du) {
  enteredPE = 0.0f;
  float remaining = ds;
  float moved = 0.0f;
  if (ingap) {
    advanceParallelGap(u, ds, moved);
    remaining = std::max(0.0f, ds - moved);
    if (ingap) {
      pos += LeftNormal(bisector) * du;
      u += du;
      return true;
    }
  }
  pos += LeftNormal(currentPE->peDir) * du;
  u += du;
  // Spends ds piece by piece: with 3 left on the leg, a gap of 1 and ds = 5, the last 1 goes into
  // the next leg. False means that no leg follows.
  while (remaining > 0.0f) {
    if (ingap) {
      advanceParallelGap(u, remaining, moved);
    } else if (!advanceParallelPE(u, remaining, moved)) {
      return false;
    }
    remaining = std::max(0.0f, remaining - moved);
  }
  return true;
}

bool PathCursor::advanceParallelPE(float side, float ds, float& moved) {
  if (path->dynamic != 0 && sc > 5.0f) dot = 1.0f;
  bool outside = outsideCurve(side);
  float delta = outside || !nextPE ? 0.0f : peInsideDeltaDist(side);
  // Shortened at both ends of an inside leg, the line may have no length left:
  // the cursor then never moves backward.
  peEndDist = std::max(0.0f, currentPE->peLength - peOrGapDist - delta);
  if (ds < peEndDist) {
    moved = ds;
    peOrGapDist += ds;
    peEndDist -= ds;
    sc += ds;
    pos += currentPE->peDir * ds;
    return true;
  }
  moved = peEndDist;
  peOrGapDist += moved;
  peEndDist = 0.0f;
  sc += moved;
  pos += currentPE->peDir * moved;
  if (!nextPE) {
    leftover = ds - moved;
    return false;
  }
  ingap = true;
  peOrGapDist = 0.0f;
  outsideGap = outside;
  gapCorrection = delta;
  // The gap runs straight to where the next leg's parallel line begins, already shortened by the
  // same delta.
  Vector2 end = nextPE->peStart + nextPE->peDir * delta + LeftNormal(nextPE->peDir) * side;
  Vector2 g = end - pos;
  gapLength = Length(g);
  if (gapLength > 0.0f) g /= gapLength;
  if (outside) gapTraverseDir = g;
  onEnterGapCB(currentPE->peDir, g, gapLength);
  // Zeroed only after the callback, which therefore gets the measured length; near the centre line
  // the gap then costs no travel.
  if (std::fabs(side) < 0.001f) gapLength = 0.0f;
  return true;
}

void PathCursor::advanceParallelGap(float side, float ds, float& moved) {
  if (ds < gapLength - peOrGapDist) {
    moved = ds;
    pos += bisector * ds;
    peOrGapDist += ds;
    return;
  }
  moved = gapLength - peOrGapDist;
  // Travel inside the gap follows the bisector, so the position is set exactly on the next leg's
  // line here, with the current offset. This must precede toggleNextPE, which changes nextPE.
  pos = nextPE->peStart + nextPE->peDir * gapCorrection + LeftNormal(nextPE->peDir) * side;
  ingap = false;
  toggleNextPE();
  peOrGapDist = gapCorrection;
}

bool PathCursor::toggleNextPE() {
  if (!nextPE) return false;
  PE& next = *nextPE;
  if (!next.linkedPath) {
    // Adds back what the corner cut from both legs: with legs of 10 and a cut of 1, sc goes from 9
    // to 11, which is 1 into the second leg. A new path counts only its own cut.
    sc += 2.0f * gapCorrection;
    if (boundaryScanning) boundaryScanner.advance();
  } else {
    Path* p = next.linkedPath;
    // A path of a single leg is marked before setPath sees it, so the scanner takes the fixed
    // stitch width.
    if (p->numberElements < 3) p->dynamic = AiParams::stichPathIndicator;
    if (boundaryScanning) boundaryScanner.setPath(p);
    if (pathSwitcher) pathSwitcher->switchingPathCB(path, p);
    sc = gapCorrection;
    path = p;
    next.linkedPath = nullptr;
  }
  currentPEIndex = (currentPEIndex + 1) % 2;
  nextPEIndex = (nextPEIndex + 1) % 2;
  currentPE = &pe[currentPEIndex];
  nextPE = &pe[nextPEIndex];
  enteredPE = 1.0f;
  pathElementHistory.elements[pathElementHistory.n % kHistory] = *currentPE->pathElement;
  ++pathElementHistory.n;
  if (calcNextPE(*currentPE, *nextPE)) {
    calcJoint();
    onEnterPECB(gapTraverseDir, currentPE->peDir, gapLength);
  } else {
    nextPE = nullptr;
  }
  return true;
}

bool PathCursor::extrapolator(Vector2& point, PE& e, bool forward, float& sdelta, float& udelta,
                              bool& extrapolated) {
  sdelta += (point - (forward ? e.peEnd : e.peStart)) * e.peDir;
  udelta = (point - e.peStart) * LeftNormal(e.peDir) - u;
  extrapolated = true;
  return true;
}

bool PathCursor::locate(Vector2& point, PathLoc& loc, LocateCuller* culler, float maxForward,
                        float maxBackward, bool extrapolate) {
  loc.inRange = 0;
  loc.culled = false;
  bool forward;
  if (culler) {
    if (culler->cull(*this, point, forward)) {
      // A culled point gets only the limit as its sdelta; path, leg and udelta are not written.
      loc.sdelta = forward ? culler->forwardCullingDist : -culler->backwardCullingDist;
      loc.culled = true;
      return false;
    }
  } else {
    forward = (point - currentPE->peStart) * currentPE->peDir >= 0.0f;
  }
  PE e = *currentPE;
  Path* walk = path;  // the path e belongs to
  float along = (pos - e.peStart) * e.peDir;
  loc.extrapolated = false;
  bool found = false;

  if (forward) {
    loc.backwardsSearch = false;
    if (pathSwitcher) pathSwitcher->save();
    // Starts at minus the distance already covered on this leg, so the sum counts from the cursor:
    // 3 into a leg of 10, a point 2 into the next leg gives -3 + 10 + 2 = 9.
    loc.sdelta = -along;
    for (;;) {
      float r = -((point - e.peEnd) * e.peDir);
      if (r >= 0.0f) {
        loc.sdelta += e.peLength - r;
        found = true;
        break;
      }
      loc.sdelta += e.peLength;
      // Tested only after a whole leg is added, so a point on the current leg is found even beyond
      // maxForward. Leave the loop by break, never by return, or restore is skipped.
      if (loc.sdelta > maxForward) break;
      // The next leg: on the same path, or past its end onto the pending
      // path, whose own legs the walk then follows to its end.
      int id = e.pathElementId + 1;
      if (id < walk->numberElements - 1) {
        SetLeg(e, walk, id, e.peEnd, nullptr);
      } else {
        Path* p = walk == path && pathSwitcher ? pathSwitcher->getPendingPathCB() : nullptr;
        if (!p) break;
        SetLeg(e, p, 0, e.peEnd, p);
        walk = p;
      }
      // Past the end of the last leg but behind the start of this one, the point lies outside the
      // corner, and sdelta stays at the joint.
      if ((point - e.peStart) * e.peDir <= 0.0f) {
        found = true;
        break;
      }
    }
    if (pathSwitcher) pathSwitcher->restore();
    if (found) {
      loc.udelta = (point - e.peStart) * LeftNormal(e.peDir) - u;
      loc.inRange = 1;
    } else if (extrapolate) {
      loc.inRange = extrapolator(point, e, true, loc.sdelta, loc.udelta, loc.extrapolated);
    }
  } else {
    loc.backwardsSearch = true;
    loc.sdelta = -along;
    const uint32_t n = pathElementHistory.n;
    const int m = static_cast<int>(std::min<uint32_t>(n, kHistory));
    Vector2 nextStart = e.peStart;  // start of the leg after the one stepped back to
    for (int j = 1; j < m; ++j) {
      // Entry n - 1 is the current leg, so j = 1 is the one before it. Starts are rebuilt
      // backwards, and pathElementId turns negative for legs of a path already left.
      const PathElement& b = pathElementHistory.elements[(n - 1 - static_cast<uint32_t>(j)) % kHistory];
      Vector2 bStart = nextStart - b.dir * b.length;
      e.pathElement = nullptr;
      e.pathElementId = currentPE->pathElementId - j;
      e.peStart = bStart;
      e.peEnd = nextStart;
      e.peDir = b.dir;
      e.peLength = b.length;
      e.linkedPath = nullptr;
      if (j > 1 && (point - nextStart) * b.dir >= 0.0f) {
        // In the wedge outside the joint after this leg: located at the joint.
        found = true;
        break;
      }
      float projection = (point - bStart) * b.dir;
      if (projection >= 0.0f) {
        loc.sdelta -= b.length - projection;
        found = true;
        break;
      }
      loc.sdelta -= b.length;
      if (loc.sdelta < -maxBackward) break;
      nextStart = bStart;
    }
    if (found) {
      loc.udelta = (point - e.peStart) * LeftNormal(e.peDir) - u;
      loc.inRange = 1;
    } else if (extrapolate) {
      loc.inRange = extrapolator(point, e, false, loc.sdelta, loc.udelta, loc.extrapolated);
    }
  }
  loc.path = e.linkedPath ? e.linkedPath : walk;
  loc.pathElementId = e.pathElementId;
  return loc.inRange != 0;
}

// Gives 0.5 for straight on, up to 1 for a sharp left turn and down to 0 for a sharp right one.
// With limits 0.98 and 0.5, a dot of 0.74 gives t = 0.5, hence 0.75 or 0.25. cosSharp must be
// below cosStraight.
float PathCursor::curvatureLeft(float cosStraight, float cosSharp) const {
  float t;
  if (dot > cosStraight)
    t = 0.0f;
  else if (dot < cosSharp)
    t = 1.0f;
  else
    t = (dot - cosStraight) / (cosSharp - cosStraight);
  return leftOutside ? 0.5f - t / 2.0f : 0.5f + t / 2.0f;
}

}  // namespace AI
