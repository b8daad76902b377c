/*
 * Sets up the racers and steps them once per tick. A computer racer copies its settings out of its
 * profile when built, takes its start position in init, and in process runs its script tree first,
 * then copies the boundary scan and lets the trick controller act. A human racer runs no tree and
 * only reads position and motion back from its craft. The tick counter, reset by init, paces
 * tracing, scope output and move logging.
 */
#include "game/ai/Guy.h"

#include <cmath>
#include <new>

#include "game/ai/AiParams.h"
#include "game/ai/Arena.h"
#include "game/ai/Scope.h"

namespace AI {

Guy::Guy(const GuyInfo& info) : ZAI::Unit("Guy"), guyInfo(info) {
  setObjectName(guyInfo.name);
  startingInfo.z = unset;
  caster.init(this, EventNames::names);
  pathStats.clear();
  primStats.clear();
}

Guy::~Guy() { printLog.logOut = nullptr; }

AIGuy::AIGuy(KyrCore::ZStackAllocator& alloc, const GuyInfo& info, BoatController* boat, AITrickController* tricks)
    : Guy(info), boatController(boat), trickController(tricks), name(guyInfo.name), pathCursor(&pc) {
  radar.reversedFrame[0].clear();
  radar.reversedFrame[1].clear();
  radar.clear();
  radar.owner = this;
  boundaryScan.clear();
  void* mem = alloc.zmallocAligned(sizeof(Scope), 4);
  // When the allocator has no room the scope stays null, which is why process tests it before each
  // use.
  scope = mem ? new (mem) Scope(this) : nullptr;
  randFactor = 0.0f;
  // Adds randFactor into maxSpeed, so randFactor has to hold its value before this call.
  computeMaxSpeeds();
  const Personality& per = guyInfo.personality;
  pc.boundaryScanning = per.params.evalBoundaries;
  pc.boundaryScanner.init(per.params.maxRangeBoundaryScan, AiParams::pathSampleLn);
  enableLookAhead = per.enableLookAhead;
  if (trickController) {
    trickController->airTimeBuffer = per.trick.airTimeBuffer;
    trickController->addedHoldTime = per.trick.addedHoldTime;
  }
}

void AIGuy::computeMaxSpeeds() {
  maxSpeeds = CombineMaxSpeeds(guyInfo.boatInfo, guyInfo.personality);
  maxSpeed = maxSpeeds.straights + randFactor;
}

int AIGuy::computeRandFactor() {
  int r = static_cast<int>(Arena::prand.IFast() % 100u);
  // A draw of 75 gives 0.75 * 0.2 - 0.1 = 0.05. maxSpeed keeps its old value until
  // computeMaxSpeeds or computeMaxSpeed runs again.
  randFactor = static_cast<float>(r) / 100.0f * 0.2f - 0.1f;
  return r;
}

void AIGuy::init() {
  pos = startingInfo.pos;
  if (head) {
    // Only a unit flagged isscript may be cast to Script; a plain unit takes the reinit without
    // arguments.
    if (head->isscript)
      static_cast<ZAI::Script*>(head)->reinit(true);
    else
      head->reinit();
  }
  state = ZAI::_none_;
  tick = 0;
}

int AIGuy::process() {
  if (!head) return ZAI::_none_;  // no tree (no map): the racer keeps still
  bool traced = false;
  // With tracing 10 and tracingDelay 25, the first traced tick is 30, the first multiple of 10 not
  // below the delay.
  if (tracing != 0 && tick >= tracingDelay) traced = tick % tracing == 0;
  ZAI::Unit::setTracing(traced);
  bool scoped = false;
  if (scoping != 0 && tick >= scopingDelay) scoped = tick % scoping == 0;
  if (scoped && scope) scope->numberFollowPathMarks = 0;
  int result = head->run();
  getBoundaryScan();
  if (trickController) trickController->DoTrick();
  int interval = guyInfo.personality.lab.logMoveInterval;
  if (interval != 0 && tick % interval == 0) log("         pos(%f. %f)", pos.x, pos.y);
  ZAI::Unit::restoreTracing();
  if (scoped && AiParams::inLab && scope) {
    scope->update();
    scope->output(log);
  }
  // Emptied before the statistics are printed, so that line does not pile up behind those of
  // earlier ticks.
  if (printLog.logOut) printLog.logOut->clear();
  if (AiParams::inLab) prPrimStats(printLog);
  return result;
}

void AIGuy::getBoundaryScan() {
  const PathBoundaryScanner& scan = pc.boundaryScanner;
  boundaryScan.focus[0] = scan.uLeftFocus;
  boundaryScan.focus[1] = scan.uRightFocus;
  boundaryScan.focusDist[0] = scan.distLeftFocus();
  boundaryScan.focusDist[1] = scan.distRightFocus();
}

bool AIGuy::computeBoatDelta() {
  // This exit leaves the previous deltas in place, while a failed locate below sets both to zero.
  if (!boatController || !pc.path) return false;
  Vector2 point{pos.x + boatController->deltaDir.x * boatController->delta,
                pos.y + boatController->deltaDir.y * boatController->delta};
  LocateCuller culler(10000000.0f, 10000000.0f);
  PathCursor::PathLoc where;
  if (!pc.locate(point, where, &culler, 10000000.0f, 10000000.0f, true)) {
    sBoatDelta = uBoatDelta = 0.0f;
    return false;
  }
  sBoatDelta = where.sdelta;
  uBoatDelta = where.udelta;
  return true;
}

void AIGuy::processLeaning() {
  if (trickController) trickController->DoLean(-1.0f, pc.leftOutside ? -0.5f : 0.5f);
}

HumanGuy::HumanGuy(const GuyInfo& info, HumanBoat* boat) : Guy(info), humanBoat(boat) {}

int HumanGuy::process() {
  if (!humanBoat) return ZAI::_none_;
  Vector2 v{0.0f, 0.0f};
  humanBoat->getPos(&pos);
  humanBoat->getVel(&v);
  speed = std::sqrt(v.x * v.x + v.y * v.y);
  // A craft at rest gets the zero vector, which avoids dividing by zero. A velocity of (3, 4)
  // gives speed 5 and direction (0.6, 0.8).
  dir = speed > 0.0f ? Vector2{v.x / speed, v.y / speed} : v;
  if (AiParams::inLab) {
    Vector2 a{0.0f, 0.0f};
    humanBoat->getAccel(&a);
    float am = std::sqrt(a.x * a.x + a.y * a.y);
    if (printLog.logOut) printLog.logOut->clear();
    printLog("%s v(%.2f) a(%.2f)", guyInfo.name, speed, am);
  }
  return ZAI::_none_;
}

}  // namespace AI
