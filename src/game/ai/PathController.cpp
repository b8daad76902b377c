/*
 * Drives a path cursor from two accelerators, one along the path and one across it, and projects
 * where it will be over the next ticks. integrate must run before move, because move spends the
 * distances the accelerators hold. move also leaves dir and speed behind, which switchPath later
 * splits into along and across speeds for the new path.
 */
#include "game/ai/PathController.h"

#include <cmath>

namespace AI {

namespace {

float Length(const Vector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

}  // namespace

PathController::PathController() = default;

PathController::PathController(Path* p, float u0, float s0) {
  PathCursor::init(p, u0, s0);
  sacc.x0 = s0;
  sacc.v0 = 0.0f;
  sacc.reset();
  uacc.x0 = u0;
  uacc.v0 = 0.0f;
  uacc.reset();
  pathLookAhead.init(p, dt);
}

void PathController::init(Path* p, float u0, float s0, float uVel, float sVel) {
  PathCursor::init(p, u0, s0);
  sacc.x0 = s0;
  sacc.v0 = sVel;
  sacc.reset();
  uacc.x0 = u0;
  uacc.v0 = uVel;
  uacc.reset();
  pathLookAhead.init(p, dt);
  numberLookAheadPoints = 0;
}

bool PathController::switchPath(Path* p, float range) {
  if (!p || !path) return false;
  float u0 = 0.0f;
  float s0 = 0.0f;
  Vector2 start = p->getStartPos();
  if (!(pos.x == start.x && pos.y == start.y)) {
    // Locate our own position on the new path with a cursor placed there.
    PathCursor probe(p, 0.0f, 0.0f);
    PathLoc loc;
    Vector2 here = pos;
    // The probe sits at the new path's start with no offset, so its deltas are absolute u and s.
    // Failing here leaves the cursor untouched, as init has not run yet.
    if (!probe.locate(here, loc, nullptr, range, 0.0f, false)) return false;
    u0 = loc.udelta;
    s0 = loc.sdelta;
  }
  PathCursor::init(p, u0, s0);
  numberLookAheadPoints = 0;
  pathLookAhead.init(p, dt);
  Vector2 v{dir.x * speed, dir.y * speed};
  const Vector2& d = currentPE ? currentPE->peDir : Vector2{1.0f, 0.0f};
  // The world velocity survives the switch and is only split anew: (3, 4) on a leg heading (0, 1)
  // becomes 4 along and -3 across, that is, to the right.
  sacc.state.v = v.x * d.x + v.y * d.y;
  uacc.state.v = -v.x * d.y + v.y * d.x;  // left normal (-dy, dx)
  return true;
}

void PathController::setMaxSpeed(float s, float u) {
  sacc.params.maxV = 2.0f * s;
  uacc.params.maxV = u;
}

void PathController::setMaxAcceleration(float s, float u) {
  sacc.params.maxA = s;
  sacc.params.syncA = 0.8f * s;
  uacc.params.maxA = u;
  uacc.params.syncA = 0.8f * u;
}

void PathController::integrate() {
  sacc.accelerate(dt);
  uacc.accelerate(dt);
}

bool PathController::move() {
  Vector2 old = pos;
  bool r = advance(sacc.state.dx, uacc.state.dx);
  // Velocity comes from the distance really covered, so corners count: a step of (0.3, 0.4) in 0.1
  // gives speed 5. Standing still leaves dir zero, not a unit vector.
  Vector2 v{(pos.x - old.x) / dt, (pos.y - old.y) / dt};
  speed = Length(v);
  dir = speed > 0.0f ? Vector2{v.x / speed, v.y / speed} : v;
  return r;
}

Vector2* PathController::lookAhead(int n, int* count) {
  if (n <= 0) {
    numberLookAheadPoints = 0;
    if (count) *count = 0;
    return nullptr;
  }
  if (n > kMaxLookAheadPoints) n = kMaxLookAheadPoints;
  int made = 0;
  if (currentPE && nextPE) {
    // In a gap peOrGapDist measures the gap and not a leg, so the projection starts at the
    // beginning of the next leg.
    const PE& leg = ingap ? *nextPE : *currentPE;
    float start = ingap ? 0.0f : peOrGapDist;
    made = pathLookAhead.advanceOnPath(pos, leg, lookAheadPoints, n, start, sacc.state.v, sacc.target.v,
                                       sacc.state.a);
  }
  numberLookAheadPoints = made;
  if (count) *count = made;
  return lookAheadPoints;
}

int PathController::PathLookAhead::advanceOnPath(const Vector2& p, const PE& pe, Vector2* out, int n, float s,
                                                 float v, float vTarget, float a) const {
  if (!pe.pathElement || !path) return 0;
  Vector2 base = pe.peStart;
  Vector2 legDir = pe.peDir;
  float legLength = pe.peLength;
  int id = pe.pathElementId;
  out[0] = p;
  Vector2 offset{p.x - (base.x + legDir.x * s), p.y - (base.y + legDir.y * s)};
  if (n < 2) return n;
  float ds = v * dt;
  for (int i = 1; i < n; ++i) {
    s += ds;
    // At most one leg per point.
    if (s > legLength) {
      ++id;
      base = {base.x + legDir.x * legLength, base.y + legDir.y * legLength};
      s -= legLength;
      // Stops on reaching the last leg: with 10 points the legs are 0 to 8, and stepping onto leg
      // 8 ends the projection with the i points made so far.
      if (id >= path->numberElements - 2) return i;
      const PathElement* next = path->getPathElement(id);
      legDir = next->dir;
      legLength = next->length;
    }
    out[i] = {base.x + legDir.x * s + offset.x, base.y + legDir.y * s + offset.y};
    v += a * dt;
    // Keeps the speed from overshooting: 9 with a = 20 and dt = 0.1 would become 11 and is held at
    // a target of 10. A negative target turns the limit off.
    if (vTarget >= 0.0f && ((a > 0.0f && v > vTarget) || (a < 0.0f && v < vTarget))) v = vTarget;
    ds = v * dt;
  }
  return n;
}

}  // namespace AI
