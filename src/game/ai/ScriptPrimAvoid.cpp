// The primitive script's reflexes: cut-off, too-near and collision avoidance,
// and the braking and boosting they start.
#include <cmath>

#include "game/ai/BoatInfo.h"
#include "game/ai/ScriptPrim.h"

namespace AI {

namespace {

// Splits v into its part along dir and its part across it (to the left).
void Project(const Vector2& v, const Vector2& dir, float& s, float& u) {
  // With dir of unit length both results keep v's scale. For dir (0, 1) and v (-3, 4), s is 4 and
  // u is 3, so a positive u lies to the left.
  s = v.x * dir.x + v.y * dir.y;
  u = v.x * -dir.y + v.y * dir.x;
}

// A racer flagged pretendHuman sets off the cut-off and too-near reactions just as a human does. A
// null frame, or one without a guy, counts as not human.
bool ActsHuman(const DeltaFrame* f) { return f && f->targetGuy && (f->targetGuy->isHuman() || f->targetGuy->pretendHuman); }

}  // namespace

namespace {

// Without a boat controller this falls back on guy->dir, which UnitFollowPath::process copies from
// the path controller.
Vector2 CraftDir(const AIGuy* guy) { return guy->boatController ? guy->boatController->dir : guy->dir; }

}  // namespace

// Tries the reactions in a fixed order: cut-off by a human, human too near, then collision with
// either of the two closest guys. The first match goes to actOnAvoid and its answer is returned,
// so later checks are not tried. True means that braking or boosting has taken this tick.
bool ScriptPrim::evalAvoid() {
  avoid.avoiding = false;
  avoid.t = 0.0f;
  if (!params.avoid.enable || !per.avoid.enable) return false;

  Radar& radar = guy->radar;
  radar.frameCacheIndex = 0;
  DeltaFrame* closest = radar.getClosest(0);
  radar.frameCacheIndex = 1;
  DeltaFrame* second = radar.getClosest(1);
  // Put back before the null check, so the early return below also leaves the index at 0.
  radar.frameCacheIndex = 0;
  if (!closest) return false;

  // When both guys act human the closer one wins.
  DeltaFrame* human = ActsHuman(closest) ? closest : ActsHuman(second) ? second : nullptr;
  const Vector2 craftDir = CraftDir(guy);

  // Copies the frame by value and clears what an earlier reaction left behind. Callers must
  // therefore set t, dirIndex and their own flag after calling it, not before.
  auto mark = [&](const DeltaFrame* f, bool isHuman) {
    avoid.avoiding = true;
    avoid.frame = *f;
    avoid.avoidingGuy = f->targetGuy;
    avoid.name = f->targetGuy ? f->targetGuy->getName() : nullptr;
    avoid.avoidingHuman = isHuman;
    avoid.cutOffByHuman = false;
    avoid.tooNearHuman = false;
    avoid.collisionSpeed = 0.0f;
  };

  if (human) {
    float t = 0.0f, speed = 0.0f;
    Vector2 vdir{0.0f, 0.0f};
    if (!primTarget.attack.ramming && cutoff(human, t, vdir, speed)) {
      mark(human, true);
      avoid.cutOffByHuman = true;
      avoid.t = t;
      avoid.dirIndex = Personality::Avoid::cCutoff;
      return actOnAvoid();
    }
    const ZAI::Frame2& f2 = human->frame2;
    if (f2.active) {
      const Personality::Avoid::Near& near = per.avoid.tooNear;
      float s = 0.0f, u = 0.0f;
      Project(f2.pos, craftDir, s, u);
      if (std::fabs(u) < near.udist) {
        avoid.s = s;
        avoid.u = u;
        Project(f2.v, craftDir, avoid.sv, avoid.uv);
        Project(f2.vdir, craftDir, avoid.vdir.x, avoid.vdir.y);
        // The window may reach further one way than the other. With sbehind 10, sfront 15 and
        // sside 4, s = -6 gives cBack, s = 9 gives cFront, s = 2 goes to the side test and s = 20
        // is ignored.
        if (-near.sbehind < s && s < near.sfront) {
          mark(human, true);
          avoid.tooNearHuman = true;
          avoid.t = 0.0f;
          if (std::fabs(s) < near.sside) {
            // Alongside, the human counts only if the direction of motion lies close enough to our
            // heading axis, either way along it. Otherwise avoiding is cleared again and control
            // falls through to the collision search.
            if (std::fabs(avoid.vdir.x) > near.minCos)
              avoid.dirIndex = Personality::Avoid::cSide;
            else
              avoid.avoiding = false;
          } else {
            avoid.dirIndex = s < 0.0f ? Personality::Avoid::cBack : Personality::Avoid::cFront;
          }
          if (avoid.avoiding) return actOnAvoid();
        }
      }
    }
  }

  // second may be null here; collide rejects a null frame.
  DeltaFrame* candidates[2] = {closest, second};
  int count = 2;
  if (params.avoid.humanOnly) {
    if (!human) return false;
    candidates[0] = human;
    count = 1;
  }
  for (int i = 0; i < count; ++i) {
    DeltaFrame* f = candidates[i];
    float t = 0.0f, speed = 0.0f;
    int dirIndex = 0;
    Vector2 vdir{0.0f, 0.0f};
    if (!collide(f, t, vdir, speed, dirIndex)) continue;
    mark(f, f->targetGuy && f->targetGuy->isHuman());
    avoid.t = t;
    avoid.collisionSpeed = std::fabs(f->frame2.speed);
    avoid.dirIndex = dirIndex;
    return actOnAvoid();
  }
  avoid.avoiding = false;
  return false;
}

// Fills the outputs and the projections in avoid once a hit within the distance and time limits is
// predicted. The return value then depends on whether the personality enables that direction, so a
// disabled one lets evalAvoid go on to its next candidate.
bool ScriptPrim::collide(const DeltaFrame* f, float& t, Vector2& vdir, float& speed, int& dirIndex) {
  if (!f || !f->frame2.active || f->frame2.dist > per.avoid.maxCollisionDist) return false;
  if (!f->frame2.collide(per.avoid.collisionDiameter, per.avoid.maxCollisionTime, t)) return false;
  const Vector2 craftDir = CraftDir(guy);
  Project(f->frame2.pos, craftDir, avoid.s, avoid.u);
  Project(f->frame2.v, craftDir, avoid.sv, avoid.uv);
  Project(f->frame2.vdir, craftDir, avoid.vdir.x, avoid.vdir.y);
  vdir = avoid.vdir;
  speed = f->frame2.speed;
  // With both distances at 5, s = 7 is a front collision, s = -7 a rear one, and anything from -5
  // to 5 is a side one.
  if (avoid.s > params.avoid.frontCollisionDist)
    dirIndex = Personality::Avoid::cFront;
  else if (avoid.s < -params.avoid.rearCollisionDist)
    dirIndex = Personality::Avoid::cBack;
  else
    dirIndex = Personality::Avoid::cSide;
  return per.avoid.collision[dirIndex].enable;
}

bool ScriptPrim::cutoff(const DeltaFrame* f, float& t, Vector2& vdir, float& speed) {
  const Personality::Avoid::Cutoff& c = per.avoid.cutoff;
  if (!f || !c.enable || !f->frame2.active) return false;
  const Vector2 craftDir = CraftDir(guy);
  float dist = 0.0f;
  if (!f->frame2.collidePath(craftDir, c.cutOffMaxTime, t, dist)) return false;
  if (dist <= 0.0f || dist >= c.cutOffDist) return false;
  Project(f->frame2.pos, craftDir, avoid.s, avoid.u);
  Project(f->frame2.v, craftDir, avoid.sv, avoid.uv);
  Project(f->frame2.vdir, craftDir, avoid.vdir.x, avoid.vdir.y);
  vdir = avoid.vdir;
  // Accepts only motion that runs mostly across our heading. With minCutOffCos 0.5 a vdir.x of 0.3
  // passes and 0.8 fails.
  if (!(std::fabs(vdir.x) < c.minCutOffCos)) return false;
  speed = f->frame2.speed;
  return true;
}

// Turns the chosen direction into a braking or boosting spell and runs its first step at once, so
// the path target is already written this tick. A cut-off is answered by braking alone; the other
// directions draw between boost and brake.
bool ScriptPrim::actOnAvoid() {
  if (!params.avoid.enable) return false;
  const int index = avoid.dirIndex >= 0 && avoid.dirIndex < 4 ? avoid.dirIndex : 0;
  const Personality::Avoid::Collision& c = per.avoid.collision[index];
  int result;
  auto startBraking = [&](float time) {
    brake.braking = true;
    brake.minSpeed = per.brake.minSpeedFactor * BoatInfo::nominalMaxSpeed;
    brake.brakingTime = time;
    brake.timeInBraking = 0.0f;
    return braking();
  };
  if (index == Personality::Avoid::cCutoff) {
    result = startBraking(c.brakeTime * c.penaltyFactor);
  } else if (randDecide(c.boostBrake)) {
    boost.boosting = true;
    boost.boostingTime = c.boostTime;
    boost.timeInBoosting = 0.0f;
    result = boosting();
  } else {
    // mark zeroes collisionSpeed and only the collision search sets it again, so the longer
    // braking depends on a predicted impact speed. With brakeTime 0.5 and penaltyFactor 2, a fast
    // impact brakes for 1.0 second.
    const float factor = avoid.collisionSpeed > c.penaltyCollisionSpeed ? c.penaltyFactor : 1.0f;
    result = startBraking(c.brakeTime * factor);
  }
  return result == ZAI::_none_;
}

// Returns _false_ when idle or when flight or sinking cancels the spell, _true_ when the time has
// run out, and _none_ while it holds the tick.
int ScriptPrim::braking() {
  if (!brake.braking) return ZAI::_false_;
  ZAI::pause();
  if (loc.inAir || loc.sinking) {
    brake.braking = false;
    return ZAI::_false_;
  }
  brake.brakingTime -= DT;
  brake.timeInBraking += DT;
  // The time is reduced before this test, so a spell shorter than DT ends on its first call
  // without touching the path target, and actOnAvoid then reports false.
  if (brake.brakingTime < 0.0f) {
    brake.braking = false;
    return ZAI::_true_;
  }
  pathTarget.command = PathTarget::cCruise;
  // Holds the current lateral position, so the racer does not change lanes while it slows down.
  pathTarget.cruise.u = guy->pc.uacc.state.x;
  const float speed = ourSpeed();
  pathTarget.cruise.speedFactor = speed > brake.minSpeed ? 0.0f : speed;
  return ZAI::_none_;
}

// Follows the same protocol as braking: _none_ keeps the tick, and leaving the water or sinking
// drops the spell early.
int ScriptPrim::boosting() {
  if (!boost.boosting) return ZAI::_false_;
  ZAI::pause();
  if (loc.inAir || loc.sinking) {
    boost.boosting = false;
    return ZAI::_false_;
  }
  boost.boostingTime -= DT;
  boost.timeInBoosting += DT;
  if (boost.boostingTime < 0.0f) {
    boost.boosting = false;
    return ZAI::_true_;
  }
  pathTarget.command = PathTarget::cCruise;
  pathTarget.cruise.u = guy->pc.uacc.state.x;
  pathTarget.cruise.speedFactor = guy->maxSpeed;
  return ZAI::_none_;
}

}  // namespace AI
