/*
 * Turns the command in primTargetInput into the pathTarget that the pathSwitcher and followPath
 * units work from. At each step plan() copies the input into primTarget, eval() adjusts that copy
 * to the boundaries and to the guys the radar reports behind and ahead, and translatePrimTarget()
 * carries the result over to pathTarget. A pass spans several steps: startPass() fills the shared
 * `pass` record and passing() advances it, writing pathTarget itself. The methods communicate
 * through members rather than arguments, so the order of the slots in the constructor and of the
 * calls in eval() matters.
 */
#include "game/ai/ScriptPrim.h"

#include <algorithm>
#include <cmath>

#include "game/ai/AIHeaps.h"
#include "game/ai/BoatInfo.h"
#include "game/ai/PathSwitcher.h"
#include "game/ai/UnitFollowPath.h"

namespace AI {

// Units come from a fixed-size pool, so a class that outgrows its block must stop the build here
// and not fail at run time.
static_assert(ZAI::FitsUnitPool<ScriptPrim>());
static_assert(ZAI::FitsUnitPool<UnitFollowPath>());
static_assert(ZAI::FitsUnitPool<UnitPathSwitcher>());

namespace {

// Casts a pointer to a ScriptPrim method to the Unit method type that slots store. Calling through
// the result is defined only on an object that really is a ScriptPrim, which holds here because
// dictAdd(name, local) makes a local slot on this script.
template <typename F>
ZAI::Local AsLocal(F f) {
  return static_cast<ZAI::Local>(f);
}

}  // namespace

ScriptPrim::ScriptPrim(AIGuy* g, Arena* a, Loc& l, PrimTarget& input)
    : BaseScript(g, a, "ScriptPrim"), loc(l), primTargetInput(input) {
  // Both units take `loc` and `pathTarget` as arguments, so what eval() and translatePrimTarget()
  // write there is what they act on. Either pointer may be null, in which case its slot is neither
  // registered nor appended and the rest of the script still gets built.
  pathSwitcher = new UnitPathSwitcher(g, a, loc, pathTarget);
  followPath = new UnitFollowPath(g, a, loc, pathTarget);
  // Names are registered before the program is built, because the append calls below refer to
  // slots by name alone. Once registered, a unit slot owns its unit, so there is no matching
  // delete.
  dictAdd("evalEnvironment", AsLocal(&ScriptPrim::evalEnvironment));
  dictAdd("braking", AsLocal(&ScriptPrim::braking));
  dictAdd("boosting", AsLocal(&ScriptPrim::boosting));
  dictAdd("passing", AsLocal(&ScriptPrim::passing));
  dictAdd("eval", AsLocal(&ScriptPrim::eval));
  dictAdd("translatePrimTarget", AsLocal(&ScriptPrim::translatePrimTarget));
  if (pathSwitcher) dictAdd("pathSwitcher", pathSwitcher);
  if (followPath) dictAdd("followPath", followPath);

  // The environment flags come first, then the decision making, then the units that consume
  // pathTarget. Within "evaluate", eval has to precede translatePrimTarget, or pathTarget would
  // receive the raw input instead of the adjusted target.
  begin("[");
  append("evalEnvironment");
  begin("<", "top");
  append("braking");
  append("boosting");
  append("passing");
  begin("[", "evaluate");
  append("eval");
  append("translatePrimTarget");
  end("]");
  end(">");
  if (pathSwitcher) append("pathSwitcher");
  if (followPath) append("followPath");
  end("]");
}

// ---------------------------------------------------------------------------
// Helpers

float ScriptPrim::ourU() const { return guy->pc.u; }

float ScriptPrim::ourSpeed() const { return guy->pc.sacc.state.v; }

// Upper limit for u. With focus {8, 6}, a boundaryDelta of -1 gives a range of -5 to 7, while a
// delta of 1 widens it to -7 to 9.
float ScriptPrim::boundaryHi() const {
  return guy->boundaryScan.focus[0] + per.separationParams.boundaryDelta;
}

// focus[1] is stored as a positive distance towards minus u, hence the negation.
float ScriptPrim::boundaryLo() const {
  return -guy->boundaryScan.focus[1] - per.separationParams.boundaryDelta;
}

// ---------------------------------------------------------------------------
// Plan and environment

int ScriptPrim::plan() {
  primStats.clear();
  primStats.inputCommand = primTargetInput.command;
  // Must be saved before the overwrite below: computeClearLane compares against the previous
  // step's u to avoid flipping between sides.
  prevPrimTarget = primTarget;
  // Starting again from the input means that changes made to primTarget during a step do not
  // accumulate over later steps.
  primTarget = primTargetInput;
  sSpringDelta = uSpringDelta = 0.0f;
  return ZAI::_none_;
}

// Refreshes the flags in `loc`. Without a boat controller they all become false.
int ScriptPrim::evalEnvironment() {
  BoatController* boat = guy->boatController;
  loc.collided = boat && boat->hasCollided();
  // Has to be taken before inAir is refreshed, otherwise the change between two steps is lost.
  loc.lastInAir = loc.inAir;
  loc.inAir = boat && boat->inAir();
  loc.sinking = boat && boat->isSinking();
  return ZAI::_none_;
}

// ---------------------------------------------------------------------------
// Evaluation

int ScriptPrim::eval() {
  ZAI::pause();
  raceLabEval();
  if (AiParams::inLab && evalPace() == ZAI::_none_) return ZAI::_none_;
  if (!guy->enableLookAhead || !AiParams::enableLookAhead) {
    setU();
    return ZAI::_none_;
  }
  // blockingFrame points into aheadFrames, which getAheadFrames() overwrites, so a pointer from an
  // earlier step must not survive.
  blockingFrame = nullptr;
  pass.lane = pass.passing = false;
  avoid.avoiding = false;
  avoid.t = 0.0f;
  brake.braking = boost.boosting = false;

  numberBehindFrames = getBehindFrame();
  if (numberBehindFrames > 0 && params.pass.enable) {
    // A guy at higher u than ours leaves us on the minus side, which is side 1. This is set before
    // startPass(), which does not touch `side`, while passing() uses it as an index into
    // focusDist.
    pass.side = behindFrame.udelta > 0.0f ? 1 : 0;
    startPass(behindFrame);
    // Any result but none means the pass has ended or could not go on, and evaluation continues
    // with the guys ahead.
    if (passing() == ZAI::_none_) return ZAI::_none_;
  }

  if (evalAvoid()) return ZAI::_none_;

  numberAheadFrames = getAheadFrames();
  if (numberAheadFrames == 0) {
    setU();
    return ZAI::_none_;
  }
  // A cruise command that names its own u keeps it, apart from boundary clamping, even with guys
  // ahead.
  if (primTarget.command == PrimTarget::cCruise && primTarget.cruise.u != unset) {
    setU();
    return ZAI::_none_;
  }

  const DeltaFrame& f = aheadFrames[0];
  const float uOther = ourU() + f.udelta;
  const float uPrev = prevPrimTarget.command == PrimTarget::cCruise ? prevPrimTarget.cruise.u : prevPrimTarget.pace.u;
  float laneU = 0.0f, width = 0.0f;
  const bool lane = computeClearLane(uOther, uPrev, laneU, width);
  // A lane narrower than minGapU is not taken yet: the blocking test comes first, and the narrow
  // lane is used only if the guy ahead does not block.
  if (lane && width >= per.separationParams.minGapU) {
    primStats.computedU = true;
    setU(laneU);
    return ZAI::_none_;
  }
  blockingFrame = isBlockingFrame(&aheadFrames[0]) ? &aheadFrames[0] : nullptr;
  if (blockingFrame) {
    evalBlocked();
    return ZAI::_none_;
  }
  primStats.computedU = lane;
  setU(lane ? laneU : 0.0f);
  return ZAI::_none_;
}

// Starts a pass of the guy in `f` and records the starting speeds from which passing() derives its
// target speed. The caller must already have set pass.side.
void ScriptPrim::startPass(const DeltaFrame& f) {
  primStats.pass.atLane = false;
  primStats.pass.explicitPass = false;
  primTarget.pass.cutInDistFactor = per.pass.cutInDistFactor;
  primTarget.pass.diameterFactor = per.pass.diameterFactor;
  primTarget.pass.finishDistFactor = 1.0f;
  pass.passing = true;
  pass.guy = f.targetGuy;
  pass.svInitial = ourSpeed();
  pass.svDeltaInitial = f.sv;
  pass.maxTime = per.pass.defaultMaxTime;
  pass.givingUp = false;
  pass.time = 0;
}

// Copies the first guy behind within both limits into behindFrame and returns 1, or returns 0 if
// there is none.
int ScriptPrim::getBehindFrame() {
  Radar& radar = guy->radar;
  const float maxS = per.pass.cutInDistFactor * params.pass.cutInDist;
  const float maxU = per.pass.diameterFactor * params.pass.diameter;
  for (int i = 0; i < radar.numberInBack(); ++i) {
    const DeltaFrame* f = radar.getInBack(i);
    if (!f) continue;
    // Ends the scan instead of skipping the entry, so it relies on the radar listing the nearest
    // guys first.
    if (f->sdist > maxS) return 0;
    if (f->udist <= maxU) {
      behindFrame = *f;
      return 1;
    }
  }
  return 0;
}

// Collects up to kMaxAheadFrames guys ahead that matter, as copies in aheadFrames, and returns
// their number. Guys too far away in u or outside the scanned boundaries are left out.
int ScriptPrim::getAheadFrames() {
  Radar& radar = guy->radar;
  const Personality::SeparationParams& sep = per.separationParams;
  const float focusHi = guy->boundaryScan.focus[0];
  const float focusLo = -guy->boundaryScan.focus[1];
  int n = 0;
  for (int i = 0; i < radar.numberInFront() && n < kMaxAheadFrames; ++i) {
    const DeltaFrame* f = radar.getInFront(i);
    if (!f) continue;
    if (f->udist > sep.nominalSeparationU) continue;
    const float u = ourU() + f->udelta;
    if (u > focusHi || u < focusLo) continue;
    const float closing = f->closingSpeed();
    // A guy we are not closing on counts only within half the nominal separation.
    if (closing <= 0.0f) {
      if (f->sdist > 0.5f * sep.nominalSeparationS) continue;
    } else {
      const double time = static_cast<double>(f->sdist) / static_cast<double>(closing);
      // Skipped only if both far off in time and beyond the nominal separation. With
      // maxCollisionTime 1.5, a guy 60 ahead closing at 10 is 6 seconds away, over the limit of
      // 4.5, and is dropped if nominalSeparationS is below 60.
      if (time > 3.0 * static_cast<double>(per.avoid.maxCollisionTime) && f->sdist > sep.nominalSeparationS) continue;
    }
    Guy* g = f->targetGuy;
    // The guy we are meant to pace with a negative sdelta is no obstacle. The scan stops there, so
    // guys listed after him are ignored too.
    if (g && g == pathTarget.paceGuy() && g == primTarget.paceGuy() && primTarget.pace.sdelta < 0.0f) break;
    aheadFrames[n++] = *f;
  }
  return n;
}

// Chooses a u on one side of uOther and reports the room there in `width`. Returns false, with
// both outputs untouched, when the gap is too narrow and the other guy is inside it.
bool ScriptPrim::computeClearLane(float uOther, float uPrev, float& u, float& width) {
  float hi = 0.0f, lo = 0.0f;
  const float gap = guy->boundaryScan.gap(hi, lo, per.separationParams.boundaryDelta);
  const float nominalU = per.separationParams.nominalSeparationU;
  // Besides handling narrow gaps, this exit keeps a zero gap from the division below, provided
  // minPathWidth2 is above zero.
  if (gap < per.separationParams.minPathWidth2) {
    if (uOther >= lo && uOther <= hi) return false;
    u = 0.0f;
    width = gap;
    return true;
  }
  uOther = std::clamp(uOther, lo, hi);
  const float spacePlus = hi - uOther;
  const float spaceMinus = uOther - lo;
  const float c = guy->pc.curvatureLeft(params.cosPathStraight, params.cosPathMaxCurve);
  // Averages the share of free space with the curvature value. For lo -6, hi 6, gap 12, uOther 2
  // and c 0.5, plusScore is (4/12 + 0.5) / 2 = 0.42 and minusScore is 0.58.
  const float plusScore = (spacePlus / gap + c) / 2.0f;
  const float minusScore = std::max(0.0f, 1.0f - plusScore);
  const float h = params.positionHysteresis;
  // If the previous u was above the other guy, the plus side is kept until minusScore exceeds h;
  // otherwise plusScore has to exceed h to win it. With the scores 0.42 and 0.58 and h 0.6, the
  // plus side is kept if already held, but not newly chosen.
  const bool plusSide = uOther < uPrev ? !(minusScore > h) : plusScore > h;
  if (plusSide) {
    // Aims for the middle of the free space, but no further from the other guy than the nominal
    // separation.
    u = uOther + std::min(spacePlus / 2.0f, nominalU);
    width = spacePlus;
  } else {
    u = uOther - std::min(spaceMinus / 2.0f, nominalU);
    width = spaceMinus;
  }
  return true;
}

// Applies `u` to whichever command is active. A pace target that cannot be resolved turns into a
// cruise at u 0; other commands are left alone.
void ScriptPrim::setU(float u) {
  if (primTarget.command == PrimTarget::cCruise) {
    setCruiseU(u);
  } else if (primTarget.command == PrimTarget::cPace) {
    if (!setPaceU(u)) {
      primTarget.command = PrimTarget::cCruise;
      setCruiseU(0.0f);
    }
  }
}

// An `unset` argument keeps the u already in the target; if that is unset as well, 0 is used.
void ScriptPrim::setCruiseU(float u) {
  CruiseAttrs& cruise = primTarget.cruise;
  if (u != unset) cruise.u = u;
  if (cruise.u == unset) {
    cruise.u = 0.0f;
  } else {
    bool clamped = false;
    cruise.u = clampUBoundaries(boundaryHi(), boundaryLo(), cruise.u, clamped);
    primStats.clampedU = clamped;
  }
  primStats.cruise.u = cruise.u;
}

// Resolves the pace target's u to an absolute, clamped value. Returns false, changing nothing,
// when the paced guy is null, not on the radar or more than udistMax away in u.
bool ScriptPrim::setPaceU(float u) {
  PaceAttrs& p = primTarget.pace;
  const DeltaFrame* f = p.guy ? guy->radar.getById(p.guy->id()) : nullptr;
  if (!f || f->udist > p.udistMax) return false;
  const float uGuy = ourU() + f->udelta;
  if (u != unset) {
    p.u = u;
    p.urelative = false;
  }
  if (p.u == unset) {
    float laneU = 0.0f, width = 0.0f;
    if (computeClearLane(uGuy, prevPrimTarget.pace.u, laneU, width)) {
      p.u = laneU;
      p.urelative = false;
      primStats.computedU = true;
    } else {
      // With no clear lane the target is the paced guy's own u: offset 0, made absolute below.
      p.u = 0.0f;
      p.urelative = true;
    }
  }
  if (p.urelative) {
    // Clearing the flag together with the addition keeps uGuy from being added twice.
    p.u += uGuy;
    p.urelative = false;
  }
  bool clamped = false;
  p.u = clampUBoundaries(boundaryHi(), boundaryLo(), p.u, clamped);
  primStats.clampedU = clamped;
  // Applied after the boundaries, so the tighter limit wins: with boundaries -5 to 7 and uMax 4, a
  // u of 9 becomes 7 and then 4. uMax must not be negative, as std::clamp needs ordered limits.
  p.u = std::clamp(p.u, -p.uMax, p.uMax);
  return true;
}

bool ScriptPrim::isBlockingFrame(const DeltaFrame* f) const {
  if (!f) return false;
  if (f->sdelta < params.blockPacingDist / 2.0f || f->sv < 0.0f) return true;
  return f->targetGuy && f->targetGuy == primTarget.paceGuy() && primTarget.pace.sdelta > 0.0f;
}

// Handles a blocker ahead: starts a pass if we are in position beside a usable lane, otherwise
// paces the blocker at -sDistStartPass, offset towards the lane if there is one.
int ScriptPrim::evalBlocked() {
  primStats.blocked = true;
  ZAI::pause();
  const DeltaFrame* blocker = blockingFrame;
  PaceAttrs& p = primTarget.pace;
  if (blocker && passingLaneExists(blocker)) {
    primStats.pass.lane = true;
    // Valid only after passingLaneExists(), which sets the pass.side and pass.diameter this test
    // reads.
    if (atPassingLane()) {
      startPass(*blocker);
      primStats.pass.atLane = true;
      primStats.pass.explicitPass = true;
      passing();
      return ZAI::_true_;
    }
    primTarget.command = PrimTarget::cPace;
    p.guy = blocker->targetGuy;
    p.sdelta = -params.pass.sDistStartPass;
    p.urelative = true;
    // The offset is relative to the blocker and points to the chosen side: minus for side 1, plus
    // for side 0.
    p.u = pass.side == 1 ? -pass.diameter : pass.diameter;
    return ZAI::_false_;
  }
  primTarget.command = PrimTarget::cPace;
  p.guy = blocker ? blocker->targetGuy : nullptr;
  p.sdelta = -params.pass.sDistStartPass;
  p.urelative = true;
  p.u = 0.0f;
  return ZAI::_false_;
}

// Picks a side and checks that the room beside the blocker is wide and long enough, leaving side,
// diameter, width and length in `pass` even when the answer is false.
bool ScriptPrim::passingLaneExists(const DeltaFrame* blocker) {
  const BoundaryScan& scan = guy->boundaryScan;
  const float c = guy->pc.curvatureLeft(params.cosPathStraight, params.cosPathMaxCurve);
  bool plusSide;
  // Near the middle value the curve gives no clear preference and the longer free distance
  // decides. A c of 0.65 is within 0.2 of 0.5 and so goes by distance; 0.8 picks the plus side
  // outright.
  if (std::fabs(c - 0.5f) < 0.2f)
    plusSide = scan.focusDist[0] > scan.focusDist[1];
  else
    plusSide = c > 0.5f;
  pass.side = plusSide ? 0 : 1;
  const float uBlocker = ourU() + blocker->udelta;
  // Room between the blocker and the boundary on that side. With focus {8, 8} and the blocker at u
  // 3, the plus side has 5 and the minus side 11.
  float width = plusSide ? scan.focus[0] - uBlocker : uBlocker + scan.focus[1];
  width += per.pass.boundaryModifier;
  pass.laneWidth = std::max(0.0f, width);
  pass.diameter = params.pass.diameter * primTarget.pass.diameterFactor * per.pass.diameterFactor;
  if (pass.laneWidth >= pass.diameter + params.pass.passLanePadd) {
    pass.laneLength = scan.focusDist[pass.side];
    if (numberAheadFrames >= 2 && blocker != &aheadFrames[1]) {
      const DeltaFrame& second = aheadFrames[1];
      if (second.sdist < pass.laneLength && second.udist <= per.separationParams.nominalSeparationU)
        pass.laneLength -= second.sdist;
    }
    if (pass.laneLength >= params.pass.minLaneLength) {
      pass.lane = true;
      return true;
    }
  }
  pass.lane = false;
  return false;
}

bool ScriptPrim::atPassingLane() {
  const DeltaFrame* b = blockingFrame;
  return b && b->sdelta < params.pass.sDistStartPass && guy->pc.onSide(pass.side) && b->udist > pass.diameter &&
         b->udist < 2.0f * per.separationParams.nominalSeparationU;
}

// Advances a running pass by one step. Returns none while it (or avoidance) controls the targets,
// true when it is complete, and false when there is no pass or it was dropped.
int ScriptPrim::passing() {
  if (!pass.passing) return ZAI::_false_;
  primStats.pass.passing = true;
  primStats.pass.guy = pass.guy;
  ZAI::pause();

  // Looked up by id at every step, because the guy may have left the radar since the pass began.
  const DeltaFrame* f = pass.guy ? guy->radar.getById(pass.guy->id()) : nullptr;
  if (!f || f->sdist > params.pass.bailOutDistS || f->udist > params.pass.bailOutDistU || f->sdelta > 0.0f) {
    primStats.pass.passing = false;
    pass.passing = false;
    return ZAI::_false_;
  }
  if (evalAvoid()) return ZAI::_none_;

  pass.frame = *f;
  // Read before the increment, so the first step counts as zero elapsed time.
  const float elapsed = secs(pass.time);
  pass.time += 1;
  if (elapsed > pass.maxTime && !pass.givingUp) {
    pass.givingUp = true;
    // Progress while giving up is measured from this distance. Enough movement over at least
    // kGiveUpMinTicks resumes the pass below with a fresh time limit.
    pass.giveupProgress.init(f->sdist);
  }
  if (pass.givingUp) {
    const float moved = pass.giveupProgress.eval(f->sdist);
    if (moved > kGiveUpResumeDist && pass.giveupProgress.tick >= kGiveUpMinTicks) {
      pass.givingUp = false;
      pass.time = 0;
    } else {
      primStats.pass.givingUp = true;
      return givingUpPass(f->sdelta);
    }
  }

  pass.uGuy = ourU() + f->udelta;
  pass.laneLength = guy->boundaryScan.focusDist[pass.side];
  pass.relSpeed = -f->sv;
  // Distance still to gain. With sdelta -4, finishDistFactor 1 and cutInDist 10, 6 remain; at a
  // relSpeed of 3 estTime becomes 2 seconds.
  pass.relTargetDist = f->sdelta + primTarget.pass.finishDistFactor * params.pass.cutInDist;
  if (pass.relTargetDist < kPassDoneDist) {
    pass.passing = false;
    return ZAI::_true_;
  }
  const float speed = ourSpeed();
  // Without a gain in speed the pass would never finish, so the estimate is infinite; the same
  // guard avoids dividing by zero.
  pass.estTime = pass.relSpeed > 0.0f ? pass.relTargetDist / pass.relSpeed : AiParams::infinity;
  pass.estTimeBoundary = speed > 0.0f ? pass.laneLength / speed : AiParams::infinity;

  primTarget.command = PrimTarget::cCruise;
  CruiseAttrs& cruise = primTarget.cruise;
  cruise.squiggleAmp = 0.0f;
  const float cutIn = primTarget.pass.cutInDistFactor * params.pass.cutInDist;
  if (-f->sdelta < cutIn) {
    float d = primTarget.pass.diameterFactor * params.pass.diameter;
    // Keeps the full offset while nearly level and half of it beyond 2. With a diameter of 3,
    // factor 1 and cutIn 10, sdelta -1 gives an offset of 3 and sdelta -5 gives 1.5.
    if (-f->sdelta > 2.0f) d /= 2.0f;
    cruise.u = f->udelta > 0.0f ? pass.uGuy - d : pass.uGuy + d;
    pass.cuttingIn = false;
  } else {
    cruise.u = pass.uGuy;
    pass.cuttingIn = true;
  }

  // Including svInitial keeps a slower guy from pulling the target speed down. With svInitial 20,
  // svDeltaInitial -3, speed 21 and sv -4, the candidates are 17, 17 and 20, so 20 is scaled.
  const float v =
      std::max({speed + f->sv, pass.svInitial + pass.svDeltaInitial, pass.svInitial}) * params.pass.passSpeedFactor;
  cruise.createSpeedFactor(guy, v, loc.curveSpeedFactor, true);

  // Gives up only when no speed is left to add and the lane would end too soon. With 4 seconds to
  // the boundary, 3.5 to finish and giveUpTime 1, the margin of 0.5 is too small.
  if (cruise.atMaxSpeed(guy, loc.curveSpeedFactor) && pass.estTimeBoundary - pass.estTime < params.pass.giveUpTime) {
    pass.givingUp = true;
    pass.giveupProgress.init(f->sdist);
    return givingUpPass(f->sdelta);
  }
  pathTarget.command = PathTarget::cCruise;
  pathTarget.cruise = cruise;
  return ZAI::_none_;
}

int ScriptPrim::givingUpPass(float sdelta) {
  if (sdelta > kGiveUpResumeDist) return ZAI::_false_;
  primTarget.command = PrimTarget::cCruise;
  primTarget.cruise.speedFactor = per.pass.giveUpSpeedFactor;
  primTarget.cruise.speedAbsolute = true;
  pathTarget.command = PathTarget::cCruise;
  pathTarget.cruise = primTarget.cruise;
  // Holds the current position in pathTarget while the speed drops, instead of steering to the u
  // the pass was aiming for.
  pathTarget.cruise.u = guy->pc.uacc.state.x;
  return ZAI::_none_;
}

// Copies the step's final primTarget to pathTarget and the statistics, then passes on a pending
// segment if it can be used.
int ScriptPrim::translatePrimTarget() {
  ZAI::pause();
  primStats.command = primTarget.command;
  if (primTarget.command == PrimTarget::cCruise) {
    pathTarget.command = PathTarget::cCruise;
    pathTarget.cruise = primTarget.cruise;
    primStats.cruise.u = primTarget.cruise.u;
  } else if (primTarget.command == PrimTarget::cPace) {
    pathTarget.command = PathTarget::cPace;
    pathTarget.pace = primTarget.pace;
    Guy* paced = primTarget.pace.guy;
    primStats.pace.guy = paced;
    DeltaFrame* f = paced ? guy->radar.getById(paced->id()) : nullptr;
    if (f) {
      primStats.pace.frame = f;
      primStats.pace.sdelta = f->sdelta;
      primStats.pace.sdeltaV = f->sv;
    }
  }
  if (Segment* pending = primTarget.pendingSegment) {
    bool found = false;
    // A pending segment normally has to be an exit of the current segment's end node; with no
    // current segment it counts as not found.
    const SegmentNode* end = loc.segment ? loc.segment->getEndNode() : nullptr;
    for (int i = 0; end && i < end->getNumberOut(); ++i)
      if (end->getSegmentOut(i) == pending) found = true;
    if (found || loc.forcePathSwitch) {
      pathTarget.pendingSegment = pending;
      // A reachable segment uses its first path. A forced switch keeps the requested path and
      // falls back to the first one only if none was given.
      pathTarget.pendingPath = found ? pending->getPath(0) : primTarget.pendingPath;
      if (!pathTarget.pendingPath) pathTarget.pendingPath = pending->getPath(0);
    }
    // Cleared only after the forced case above has read both fields.
    if (!found) {
      primTarget.pendingSegment = nullptr;
      primTarget.pendingPath = nullptr;
    }
  }
  return ZAI::_none_;
}

// Lab-mode pacing: switches a lead pacer between near and far station when
// it has stayed too long at one, and decides whether it lets the paced guy
// catch up. Runs only in lab mode; never takes the tick.
int ScriptPrim::evalPace() {
  Guy* paced = primTarget.paceGuy();
  const DeltaFrame* f = paced ? guy->radar.getById(paced->id()) : nullptr;
  if (!f || f->sdist > per.pace.giveUpDist) {
    pace.pacing = false;
    return ZAI::_false_;
  }
  pace.pacing = true;
  pace.pace = primTarget.pace;
  pace.sdeltaGuy = f->sdelta;
  pace.sdistGuy = f->sdist;
  const Pace::Range range = f->sdist > AiParams::nearPaceDist ? Pace::cFar : Pace::cNear;
  // Counts consecutive steps in the same measured range, restarting at 1 when the range changes.
  pace.rangeTicks = range == pace.range ? pace.rangeTicks + 1 : 1;
  pace.range = range;
  if (pace.type == Pace::cLeadPace) {
    // The count keeps running until the measured range changes, so the new station is set again at
    // each step. That is needed because plan() reloads primTarget.pace from the input.
    if (range == Pace::cFar && secs(pace.rangeTicks) > per.pace.maxTimeFar) {
      primTarget.pace.sdelta = per.pace.nearPaceDist;
      primTarget.pace.allowCatchup = randDecide(per.pace.allowCatchUpFrequency);
      pace.dist = Pace::cNearPace;
    } else if (range == Pace::cNear && secs(pace.rangeTicks) > per.pace.maxTimeNear) {
      primTarget.pace.sdelta = per.pace.farPaceDist;
      primTarget.pace.allowCatchup = randDecide(per.pace.allowCatchUpFrequency);
      pace.dist = Pace::cFarPace;
    }
  }
  // Taken after a possible switch, whereas pace.pace above holds the target as it was before.
  pace.sdeltaTarget = primTarget.pace.sdelta;
  pace.sdist = std::fabs(pace.sdeltaTarget);
  return ZAI::_false_;
}

}  // namespace AI
