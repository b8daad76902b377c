/*
 * Runs the per-tick steps of a computer racer's race, from holding its start lane and recovering
 * from crashes to slowing down after the finish. The units share one Loc and one RaceTarget by
 * reference, so a route or goal set by one is what later readers see. Goals go into primTarget,
 * but crash handling also overwrites the speed along the path directly. Its state machine runs
 * first, then separate checks for failed tricks, stuck craft and a cut spring, whose timers
 * persist between ticks.
 */
#include "game/ai/RaceUnits.h"

#include <cstring>

namespace AI {

// UnitStarting ------------------------------------------------------------

UnitStarting::UnitStarting(Racer* r, Race* race, Loc& l, RaceTarget& t)
    : BaseRaceUnit(r, race, "UnitStarting"), loc(l), raceTarget(t) {}

int UnitStarting::process() {
  SegmentNode* start = loc.segment ? loc.segment->getStartNode() : nullptr;
  const char* startName = start ? start->getName() : nullptr;
  bool onFirst = startName && std::strcmp(startName, "ainodestart") == 0;
  if (onFirst && !loc.isStichPath && !params.debug.noStarting) {
    PrimTarget& p = raceTarget.primTarget;
    p.command = PrimTarget::cCruise;
    p.cruise.speedFactor = 1.0f;
    p.cruise.squiggleAmp = 0.0f;
    p.cruise.u = loc.u0;
    guy->enableLookAhead = false;
    return ZAI::_none_;
  }
  // Undoes the switch-off made while the lane was held; without it the racer would keep driving
  // with look-ahead disabled.
  guy->enableLookAhead = per.enableLookAhead;
  return ZAI::_true_;
}

// UnitCrashed -------------------------------------------------------------

UnitCrashed::UnitCrashed(Racer* r, Race* race, Loc& l, RaceTarget& t)
    : BaseRaceUnit(r, race, "UnitCrashed"), loc(l), raceTarget(t) {}

// Writes the speed state itself, so the last call in a tick wins: the 13 of the failed trick check
// replaces the 2 set during recovery.
void UnitCrashed::setSpeed(float v) { guy->pc.sacc.state.v = v; }

// The pending segment and path change only on a match. On false, which includes a null node, the
// earlier ones stay.
bool UnitCrashed::setFailureRoute(SegmentNode* node) {
  int n = node ? node->getNumberOut() : 0;
  for (int i = 0; i < n; ++i) {
    Segment* seg = node->getSegmentOut(i);
    const Segment::Attrs* attrs = seg ? seg->attrs.get() : nullptr;
    if (!attrs || attrs->successRoute != 0) continue;
    raceTarget.primTarget.pendingSegment = seg;
    raceTarget.primTarget.pendingPath = seg->getPath(0);
    if (loc.isStichPath) loc.changeStichPath = true;
    return true;
  }
  return false;
}

void UnitCrashed::putBackOnPath() {
  PathController& pc = guy->pc;
  if (pc.path) pc.init(pc.path, pc.u, pc.sc, 0.0f, 0.0f);
  if (guy->boatController) {
    guy->boatController->resetCraft(pc.pos.x, pc.pos.y);
    guy->boatController->unbreakSpring();
  }
}

int UnitCrashed::process() {
  BoatController* boat = guy->boatController;
  // A landing from a stich path ends the episode in whatever state the machine is. It takes the
  // failure route out of the segment's end node, where cReconnect and cTeleport use the start
  // node.
  if (loc.isStichPath && loc.lastInAir && boat && boat->hasCraftLandedInWater()) {
    setFailureRoute(loc.segment ? loc.segment->getEndNode() : nullptr);
    boat->unbreakSpring();
    recoveryTimer = 0;
    state = cAllClear;
  }
  checkForAllClear();

  SegmentNode* startNode = loc.segment ? loc.segment->getStartNode() : nullptr;
  switch (state) {
    case cAllClear:
      if (loc.isStichPath && loc.lastInAir && loc.collided && loc.impulse > 2.0f) {
        maybeHeWillMakeItTimer = 0;
        state = cJustCollided;
      }
      break;
    case cJustCollided:
      if (maybeHeWillMakeItTimer++ == 4) {
        maybeHeWillMakeItTimer = 0;
        state = cLetSpringStretch;
      }
      break;
    case cLetSpringStretch:
      // Keeps the AI point moving at 15 while waiting for delta to pass 5. If that has not
      // happened by the 92nd tick in this state, the episode is dropped.
      setSpeed(15.0f);
      if (boat && boat->delta > 5.0f) {
        boat->breakSpring();
        fallTimer = 0;
        state = cSpringCut;
      }
      if (maybeHeWillMakeItTimer++ >= 91) state = cAllClear;
      break;
    case cSpringCut: {
      // The tests use the count before the increment: ticks 1 to 151 wait for a landing and tick
      // 152 teleports.
      int before = fallTimer++;
      if (before < kFallTicks) {
        if (boat && boat->hasCraftLandedInWater()) {
          state = cReconnect;
          setSpeed(0.0f);
        }
      } else if (before == kFallTicks) {
        state = cTeleport;
        setSpeed(0.0f);
      }
      break;
    }
    case cReconnect:
      if (setFailureRoute(startNode)) {
        loc.changeStichPath = true;
        loc.forcePathSwitch = true;
      }
      if (boat) boat->unbreakSpring();
      recoveryTimer = 0;
      state = cRecoveryPeriod;
      break;
    case cRecoveryPeriod:
      // Holds speed 2 for 25 ticks and returns to all clear on the 26th.
      if (recoveryTimer++ < 25)
        setSpeed(2.0f);
      else
        state = cAllClear;
      break;
    case cTeleport: {
      Path* path = setFailureRoute(startNode) ? raceTarget.primTarget.pendingPath : nullptr;
      if (path) {
        guy->pc.init(path, 0.0f, 0.0f, 0.0f, 0.0f);
        loc.segment = raceTarget.primTarget.pendingSegment;
        loc.path = path;
        if (boat) {
          boat->resetCraft(path->startGate.pos.x, path->startGate.pos.y);
          boat->unbreakSpring();
        }
      } else {
        // No way out of this segment: back onto our own path instead.
        putBackOnPath();
      }
      state = cAllClear;
      break;
    }
  }

  // A failed trick: slow the AI point while the rider recovers on the water.
  AITrickController* tricks = guy->trickController;
  if (!loc.inAir && tricks && tricks->trickFailed) {
    // Slows only the first 7 ticks of a failed trick. The count restarts once the flag clears or
    // the craft is in the air.
    if (crashTimer++ < 7) setSpeed(13.0f);
  } else {
    crashTimer = 0;
  }

  // Stuck against something. Each mark acts once per episode, however the
  // counter steps past it.
  bool cutThisTick = false;
  if (loc.collided) {
    // Slow contact counts double. Below speed 2 the counter runs 2, 4, up to 60, then 62, so the
    // cut comes on the 31st tick and needs a >= test because 61 is skipped.
    collisionTimer += guy->pc.sacc.state.v < 2.0f ? 2 : 1;
    if (collisionTimer >= kCutSpringTicks && !stuckCutDone) {
      stuckCutDone = true;
      if (boat) boat->breakSpring();
      brokenSpringTimer = 0;
      springIsBroken = true;
      cutThisTick = true;
    }
    if (!cutThisTick && collisionTimer >= kStuckResetTicks && loc.impulse < 0.1f) {
      putBackOnPath();
      springIsBroken = false;
      setSpeed(3.0f);
      collisionTimer = 0;
      stuckCutDone = false;
    }
  } else {
    collisionTimer = 0;
    stuckCutDone = false;
  }

  if (springIsBroken) {
    // Counting starts on the tick of the cut, so the spring comes back 91 ticks later, even if the
    // contact has ended by then.
    if (brokenSpringTimer++ >= kBrokenSpringTicks) {
      if (boat) {
        boat->resetCraft(guy->pc.pos.x, guy->pc.pos.y);
        boat->unbreakSpring();
      }
      collisionTimer = 0;
      stuckCutDone = false;
      setSpeed(3.0f);
      springIsBroken = false;
      brokenSpringTimer = 0;
    }
  }
  return ZAI::_true_;
}

// UnitFinish --------------------------------------------------------------

UnitFinish::UnitFinish(Racer* r, Race* race, Loc& l, RaceTarget& t)
    : BaseRaceUnit(r, race, "UnitFinish"), loc(l), raceTarget(t) {}

int UnitFinish::process() {
  // Tested before the flag is set below, so this unit reports the finish once.
  if (!racer->finished) race->aiGuyFinished(guy);
  racer->finished = true;
  // Gives 31 ticks at half speed, then 0. The command and the lateral target stay as they were.
  raceTarget.primTarget.cruise.speedFactor = slowdownTimer++ < kSlowdownTicks ? 0.5f : 0.0f;
  if (loc.noPaths && guy->boatController) guy->boatController->fixStraightAhead();
  return ZAI::_none_;
}

// UnitBookKeeping ---------------------------------------------------------

UnitBookKeeping::UnitBookKeeping(Racer* r, Race* race, Loc& l, RaceTarget& t)
    : BaseRaceUnit(r, race, "UnitBookKeeping"), loc(l), raceTarget(t) {}

int UnitBookKeeping::process() {
  guy->segment = loc.segment;
  guy->path = loc.segment ? loc.segment->getPath(0) : nullptr;
  guy->s = loc.sc;
  guy->u = loc.u;
  guy->sTotal = loc.sc;
  return ZAI::_none_;
}

// UnitCruiser -------------------------------------------------------------

UnitCruiser::UnitCruiser(Racer* r, Race* race, Loc& l, RaceTarget& t)
    : BaseRaceUnit(r, race, "UnitCruiser"), loc(l), raceTarget(t) {
  ZEvent::wire(&guy->caster, this, static_cast<ZEvent::Handler>(&UnitCruiser::onRequestPath), eRequestPath, true);
}

int UnitCruiser::process() {
  PrimTarget& p = raceTarget.primTarget;
  p.command = PrimTarget::cCruise;
  p.cruise.speedFactor = per.cruise.speedFactor;
  // Leaves the lateral position open instead of asking for the path's middle with 0.
  p.cruise.u = unset;
  p.cruise.squiggleAmp = params.squiggle ? 1.0f : 0.0f;
  return ZAI::_none_;
}

bool UnitCruiser::onRequestPath(ZEvent::Event&) { return true; }

}  // namespace AI
