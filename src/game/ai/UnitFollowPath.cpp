/*
 * Turns a path target into craft movement, one tick at a time. process first lets eval choose a
 * single mode, in the order collision, airborne, sinking, pacing, cruising, and that mode writes
 * the goals of the controller's forward (s) and lateral (u) accelerators. The controller is then
 * integrated and moved, and its new position goes to the boat, the guy and the Loc. Because the
 * path target is shared by reference, changes made to it here are seen by the script that owns it.
 */
#include "game/ai/UnitFollowPath.h"

#include <cmath>

#include "game/ai/BoatInfo.h"

namespace AI {

UnitFollowPath::UnitFollowPath(AIGuy* g, Arena* a, Loc& l, PathTarget& t)
    : BaseUnit(g, a, "UnitFollowPath"), loc(l), pathTarget(t), pc(g->pc) {
  initCurve();
}

void UnitFollowPath::initCurve() {
  const float minSpeedFactor = per.curves.minSpeedFactor;
  const float minCos = per.curves.minCos;
  const float d = minCos - 1.0f;
  curvA = d != 0.0f ? (minSpeedFactor - 1.0f) / d : 0.0f;
  curvB = d != 0.0f ? (minCos - minSpeedFactor) / d : 1.0f;
  curveSpeedFactor = 1.0f;
}

void UnitFollowPath::init() {
  initCurve();
  pc.init(loc.path, loc.u0, loc.s0, 0.0f, 0.0f);
  pc.setMaxAcceleration(guy->maxSpeeds.acceleration, guy->maxSpeeds.uacceleration);
  pc.setMaxSpeed(guy->maxSpeed, guy->maxSpeeds.u);
  // This is the driving mode declared in this class, which hides the run state that Unit::run
  // tests.
  state = cCruising;
  toggleTime = 0.0f;
  toggle = 1.0f;
  paceGuyRadarFrame = nullptr;
  fastPace = cOff;
  fastPaceSpeed = sDeltaTarget = sDeltaVTarget = 0.0f;
  targetSpeed = sSpringDelta = uSpringDelta = 0.0f;
}

const char* UnitFollowPath::fastPaceStr() const {
  switch (fastPace) {
    case cCatchUp:
      return "++";
    case cAllowCatchUp:
      return "--";
    default:
      return "";
  }
}

// Speed-only target: the x left from an earlier sRabbit stays in place but vOnly marks it as not
// in use.
void UnitFollowPath::sMove(float v) {
  ZAI::Accelerator::Target& t = pc.sTarget();
  t.vOnly = true;
  t.v = v;
}

void UnitFollowPath::sRabbit(float x, float v, float maxTime, float relContactV) {
  ZAI::Accelerator::Target& t = pc.sTarget();
  t.vOnly = false;
  t.x = x;
  t.v = v;
  t.maxTime = maxTime;
  t.relContactV = relContactV;
}

void UnitFollowPath::uTarget(float x, float maxTime) {
  ZAI::Accelerator::Target& t = pc.uTarget();
  t.vOnly = false;
  t.x = x;
  t.v = 0.0f;
  t.maxTime = maxTime;
  t.relContactV = 0.0f;
}

void UnitFollowPath::uRabbit(float x, float v, float maxTime, float relContactV) {
  ZAI::Accelerator::Target& t = pc.uTarget();
  t.vOnly = false;
  t.x = x;
  t.v = v;
  t.maxTime = maxTime;
  t.relContactV = relContactV;
}

void UnitFollowPath::uStop() {
  ZAI::Accelerator::Target& t = pc.uTarget();
  t.vOnly = true;
  t.v = 0.0f;
}

// Returning _true_ resolves the unit, so Unit::run no longer calls process until a reset.
int UnitFollowPath::process() {
  // Must come before eval, which sets this tick's flags in pathStats.
  guy->pathStats.clear();
  ZAI::pause();
  eval();
  // The accelerator targets have to be written by eval before this step.
  pc.integrate();
  const bool advanced = pc.move();
  pc.pathLookAhead.init(pc.path, pc.dt);
  int n = 0;
  Vector2* points = pc.lookAhead(AiParams::numberLookAheadPoints, &n);
  BoatController* boat = guy->boatController;
  if (boat) boat->moveBoat(pc.pos, points, n);
  guy->pos = pc.pos;
  guy->dir = pc.dir;
  guy->speed = pc.speed;
  if (boat) guy->actualPos = {boat->actualPos.x, boat->actualPos.y};
  loc.sc = pc.sc;
  loc.u = pc.u;
  loc.sTotal += loc.sc;
  primStats.actual.sv = pc.sacc.state.v;
  primStats.actual.u = pc.uacc.state.x;
  primStats.actual.uv = pc.uacc.state.v;
  const Path* path = pc.path;
  if (path) {
    const PathElement* last = path->getPathElement(path->getNumberElements() - 1);
    const float lastLength = last ? last->getLength() : 0.0f;
    // The last element's length widens the margin. If it is 30 long and endOfPathApproachingDist
    // is 50, the flag is set once less than 80 remains.
    loc.endOfPathApproaching = pc.distanceLeft() < lastLength + params.endOfPathApproachingDist;
  }
  if (advanced) return ZAI::_none_;
  loc.noPaths = true;
  return ZAI::_true_;
}

void UnitFollowPath::eval() {
  if (evalHasCollided()) {
    state = cColliding;
  } else if (evalInAir()) {
    state = cInAir;
  } else if (evalIsSinking()) {
    state = cIsSinking;
  } else {
    evaluateCurvature();
    // evalPacing fails when there is no guy to pace or he is not on the radar. The tick then falls
    // back to cruising, and the command is rewritten to match.
    if (pathTarget.command == PathTarget::cPace && evalPacing()) {
      state = cPacing;
      return;
    }
    // Pacing has returned by now, so this slowdown affects cruising only. A sharper turn onto the
    // next piece means a smaller cosine and a lower speed.
    if (loc.pathTransition.state == Loc::PathTransition::cApproachStich)
      pathTarget.cruise.speedFactor *= params.nodeBoundarySlowdownFactor * loc.pathTransition.cosEnterStich;
    else if (loc.pathTransition.state == Loc::PathTransition::cApproachPath)
      pathTarget.cruise.speedFactor *= params.nodeBoundarySlowdownFactor * loc.pathTransition.cosEnterPath;
    pathTarget.command = PathTarget::cCruise;
    evalCruising();
    state = cCruising;
  }
}

bool UnitFollowPath::evalHasCollided() {
  if (!loc.collided) return false;
  // Set even when the slow-speed test below returns false; in that case eval goes on and a later
  // mode may replace it.
  uTarget(pathTarget.cruise.u, 0.0f);
  if (pc.sacc.state.v <= kCollisionSlowSpeed) return false;
  loc.impulse = guy->boatController ? guy->boatController->getImpulse() : 0.0f;
  // An impulse of 60 halves the speed, and one of 0 leaves it unchanged.
  pc.sacc.state.v /= loc.impulse / 60.0f + 1.0f;
  return true;
}

bool UnitFollowPath::evalInAir() {
  if (!loc.inAir) return false;
  uStop();
  const float v = pc.sacc.state.v;
  sMove(guy->boatController ? guy->boatController->airSpeed(v) : v);
  paceGuyRadarFrame = nullptr;
  guy->pathStats.inAir = true;
  return true;
}

bool UnitFollowPath::evalIsSinking() {
  if (!loc.sinking) return false;
  uStop();
  sMove(0.0f);
  if (guy->boatController) guy->boatController->resetCraft(pc.pos.x, pc.pos.y);
  // Zeroes the speed itself as well as its target, so the craft stops at once instead of
  // decelerating.
  pc.sacc.state.v = 0.0f;
  paceGuyRadarFrame = nullptr;
  guy->pathStats.isSinking = true;
  return true;
}

void UnitFollowPath::evaluateCurvature() {
  // loc receives the raw value, while the member used for speeds is held at minSpeedFactor or
  // above.
  const float f = (curvA * pc.dot + curvB) * params.curveSpeedFactor;
  loc.curveSpeedFactor = f;
  curveSpeedFactor = f < per.curves.minSpeedFactor ? per.curves.minSpeedFactor : f;
}

bool UnitFollowPath::evalCruising() {
  const CruiseAttrs& cruise = pathTarget.cruise;
  // A non-zero path factor overrides the script's speed. That case and the absolute one are based
  // on nominalMaxSpeed and ignore curves; only the last case uses the guy's own maximum and the
  // curve factor.
  if (loc.pathSpeedFactor != 0.0f)
    targetSpeed = BoatInfo::nominalMaxSpeed * loc.pathSpeedFactor;
  else if (cruise.speedAbsolute)
    targetSpeed = BoatInfo::nominalMaxSpeed * cruise.speedFactor;
  else
    targetSpeed = guy->maxSpeed * cruise.speedFactor * curveSpeedFactor;
  sMove(targetSpeed);

  float w = 0.0f;
  const float speed = pc.sacc.state.v;
  if (cruise.squiggleAmp > 0.0f && std::fabs(speed) > kSquiggleMinSpeed) {
    // The weave changes sides by distance travelled: a squiggleLength of 40 at speed 20 flips it
    // after about 2 seconds. The large value keeps a reversing craft on one side and avoids a
    // negative period.
    const float period = speed > 0.0f ? cruise.squiggleLength / speed : 9999.0f;
    if (period < toggleTime) {
      toggle = -toggle;
      toggleTime = 0.0f;
    }
    toggleTime += DT;
    w = toggle * cruise.squiggleAmp * per.cruise.squiggleAmp;
  }
  uTarget(cruise.u + w, 0.0f);
  paceGuyRadarFrame = nullptr;
  guy->pathStats.cruising = true;
  return true;
}

bool UnitFollowPath::evalPacing() {
  fastPace = cOff;
  const PaceAttrs& pace = pathTarget.pace;
  Guy* paced = pace.guy;
  if (!paced) return false;
  paceGuyRadarFrame = guy->radar.getById(paced->id());
  DeltaFrame* f = paceGuyRadarFrame;
  if (!f) return false;

  if (BoatController* boat = guy->boatController) {
    // Splits the boat's offset into parts along and across its heading; the part along it is taken
    // off the pacing distance below.
    const Vector2 d{boat->deltaDir.x * boat->delta, boat->deltaDir.y * boat->delta};
    sSpringDelta = d.x * boat->dir.x + d.y * boat->dir.y;
    uSpringDelta = d.x * -boat->dir.y + d.y * boat->dir.x;
  } else {
    sSpringDelta = uSpringDelta = 0.0f;
  }
  // Positive means we must gain ground. A guy 30 ahead with pace.sdelta -10 and no spring offset
  // leaves 20 to close. sv is relative to us, so at speed 40 an sv of -3 gives a pace speed of 37.
  sDeltaTarget = f->sdelta + pace.sdelta - sSpringDelta;
  sDeltaVTarget = f->sv;
  const float ourSpeed = pc.sacc.state.v;
  const float paceSpeed = ourSpeed + sDeltaVTarget;
  const float minSpeed = per.pace.minSpeed;
  const float maxAhead = BoatInfo::nominalMaxSpeed * per.pace.maxAheadPaceSpeedFactor;
  const float syncDist = params.pace.syncDist;

  // Outside syncDist either way the racer is driven by speed alone; inside it, sRabbit tracks a
  // moving position.
  if (sDeltaTarget > syncDist) {
    fastPace = cCatchUp;
    fastPaceSpeed = guy->maxSpeed * params.pace.speedUpFactor * curveSpeedFactor;
    if (sDeltaTarget < kNearCatchUpDist) fastPaceSpeed = paceSpeed + 2.0f;
    if (fastPaceSpeed < minSpeed) fastPaceSpeed = minSpeed;
    // Applied after the minimum, so the cap wins if the two conflict, but only while the paced guy
    // is ahead.
    if (f->sdelta > 0.0f && fastPaceSpeed > maxAhead) fastPaceSpeed = maxAhead;
    sMove(fastPaceSpeed);
    primStats.pace.fastPace = true;
  } else if (sDeltaTarget < -syncDist) {
    fastPaceSpeed = paceSpeed;
    if (pace.allowCatchup) fastPaceSpeed -= std::fabs(per.pace.allowCatchupSpeedDelta);
    if (fastPaceSpeed < minSpeed) fastPaceSpeed = minSpeed;
    sMove(fastPaceSpeed);
    fastPace = cAllowCatchUp;
    primStats.pace.fastPace = true;
  } else {
    float speed = paceSpeed < minSpeed ? minSpeed : paceSpeed;
    if (f->sdelta > 0.0f && speed > maxAhead) speed = maxAhead;
    // The target is our own s plus the remaining gap, because the accelerator works in our
    // coordinates.
    sRabbit(pc.sacc.state.x + sDeltaTarget, speed, 0.0f, 0.0f);
    primStats.pace.fastPace = false;
  }

  float u;
  // A relative u follows the paced guy's lateral movement, so his lateral speed is passed on too;
  // an absolute u is a fixed lane with no speed of its own.
  if (pace.urelative) {
    u = pc.uacc.state.x + f->udelta + pace.u;
    uRabbit(u, pc.uacc.state.v + f->uv, 0.0f, 0.0f);
  } else {
    u = pace.u;
    uTarget(u, 0.0f);
  }
  primStats.pace.u = u;
  guy->pathStats.pacing = true;
  guy->pathStats.paceGuy = paced;
  return true;
}

}  // namespace AI
