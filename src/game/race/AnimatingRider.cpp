/*
 * Turns the craft's motion and the trick chord into one rider pose a frame. Process settles the
 * requested trick, derives the craft's acceleration, asks DecideWhetherToChangeStates for a state,
 * then either enters that state or advances the clip or blend already running. Blends steer the
 * machine through nextState, which is read on the following frame, and activeAnim points at the
 * player whose pose SetupDisplay gives the skeleton. trickAnim[0] is the trick the queries look
 * at; trickAnim[1] holds an incoming one. Init with a model has to come first, since Process does
 * nothing while activeAnim is null.
 */
#include "game/race/AnimatingRider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/MicroProgramRef.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"

using KyrMath::Matrix33;
using KyrMath::Matrix43;
using KyrMath::Matrix44;
using KyrMath::Vector2;
using KyrMath::Vector3;
using KyrMath::Vector4;

// Compared with the change in per-frame displacement, not with a velocity per second.
// ProcessFallPhysics scales it by stability, from 0.4 at stability 0 to 0.6 at stability 1.
float cAnimRiderFallThresh = 0.5f;

namespace {

constexpr float kPi = 3.14159265358979f;

// The rider stands on the deck facing +y; turned -90 degrees about z his
// facing is the craft's forward axis.
const Matrix33& RiderTurn() {
  static const Matrix33 turn = Matrix33::RZ(-kPi / 2.0f);
  return turn;
}

// One trace serves all riders, so the callback tells them apart by the rider it is handed.
RiderStateTraceProc g_traceProc = nullptr;
void* g_traceUser = nullptr;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

void SetRiderStateTrace(RiderStateTraceProc proc, void* user) {
  g_traceProc = proc;
  g_traceUser = user;
}

const char* RiderAnimStateName(int s) {
  // Indexed by AnimState, so the order must follow the enumerators from 0 to 8.
  static const char* const kNames[] = {"cRidingState",
                                       "cTrickState",
                                       "cFallingState",
                                       "cTransitionRidingToTrick",
                                       "cTransitionTrickToTrick",
                                       "cTransitionTrickToRiding",
                                       "cTransitionTrickToFalling",
                                       "cTransitionRidingToFalling",
                                       "cTransitionFallingToRiding"};
  return s >= 0 && s <= 8 ? kNames[s] : "unknown state!";
}

// --- StateJitterManager ------------------------------------------------------

StateJitterManager::StateJitterManager() { Reset(-1, 3); }

void StateJitterManager::Reset(int s, int delay) {
  currentState = s;
  // AllStatesEqual starts at kHistory - numTickDelay, so a delay outside 0 to 30 would index
  // outside the history. With 0 its loop is empty and each request is taken at once.
  numTickDelay = std::clamp(delay, 0, kHistory);
  FillHistory(s);
}

void StateJitterManager::FillHistory(int s) {
  for (int32_t& h : stateHistory) h = s;
}

// Looks only at the newest numTickDelay entries; with a delay of 3 these are indexes 27 to 29.
bool StateJitterManager::AllStatesEqual(int s) const {
  for (int i = kHistory - numTickDelay; i < kHistory; ++i)
    if (stateHistory[i] != s) return false;
  return true;
}

void StateJitterManager::PushRequestedState(int s) {
  // The ranges overlap, hence memmove. The oldest entry drops off the front and the newest sits
  // last, where AllStatesEqual looks.
  std::memmove(stateHistory, stateHistory + 1, sizeof stateHistory - sizeof stateHistory[0]);
  stateHistory[kHistory - 1] = s;
}

// The test runs before the push, so only earlier requests count: with a delay of 3 a new value
// becomes current on its fourth call in a row. Until then the old value is returned.
int StateJitterManager::RequestingState(int s) {
  if (AllStatesEqual(s)) currentState = s;
  PushRequestedState(s);
  return currentState;
}

// --- the transitions ---------------------------------------------------------

void TrnsMgrRidingToTrick::Start(RidingAnim* from, TrickAnim* to) {
  riding = from;
  trick = to;
  transitionState = 0;
  Begin(&riding->resultRotations, *trick->GetNormalEntryRot(), trick->transitionFmSpeed,
        AnimatingRider::cTransitionRidingToTrick, AnimatingRider::cTrickState);
}

// While transitionState is 0 the blend heads for the trick; 1 means it has turned back. The turn
// happens once: a request renewed later does not reverse it again, and the rider reaches riding
// first.
void TrnsMgrRidingToTrick::Process(float dt, bool requested) {
  riding->Process(dt);
  if (!requested && transitionState == 0) {
    // The request was dropped: the same blend runs back to the riding pose.
    transitionState = 1;
    transExitState = AnimatingRider::cRidingState;
    // Swapping the ends and mirroring the index keeps the pose continuous: 0.3 of the way to the
    // trick becomes 0.7 of the way back to riding, the same mixture.
    transitionIndex = 1.0f - transitionIndex;
    transFromRotations = &trick->resultRotations;  // the trick's entry pose
  }
  // The riding clip keeps moving under the blend, so its pose is fetched again each frame as the
  // target.
  if (transitionState == 1) transToRotations = riding->resultRotations;
  AnimTransitionManager::Process(dt);
}

void TrnsMgrTrickToTrick::Start(TrickAnim* from, TrickAnim* to, float dt) {
  fromTrick = from;
  toTrick = to;
  transitionState = 0;
  toTrick->animState = ComplexAnim::cAnimInactive;
  // Both ends begin as the outgoing pose, and the Process call below runs the first step at once,
  // so a result exists on the frame the state is entered.
  Begin(&fromTrick->resultRotations, fromTrick->resultRotations, toTrick->transitionFmSpeed,
        AnimatingRider::cTransitionTrickToTrick, AnimatingRider::cTrickState);
  Process(dt, true);
}

// The incoming trick is advanced before the blend so that the step aims at this frame's pose.
void TrnsMgrTrickToTrick::BlendStep(float dt) {
  toTrick->Process(dt, true, false, true);
  transToRotations = toTrick->resultRotations;
  AnimTransitionManager::Process(dt);
}

// In phase 0 the outgoing trick plays on towards its exit window; in phase 1 it is left alone and
// only the blend advances. Dropping the request matters in phase 0 alone, where it sends the
// machine to the trick-to-riding blend.
void TrnsMgrTrickToTrick::Process(float dt, bool requested) {
  if (transitionState == 0) {
    if (!requested) {
      nextState = AnimatingRider::cTransitionTrickToRiding;
      return;
    }
    const int s = fromTrick->animState;
    const bool over = s == ComplexAnim::cAnimInactive || s == ComplexAnim::cAnimComplete;
    if (s == ComplexAnim::cAnimGearUp && fromTrick->IsCloseToBeginningOfAnim()) {
      transitionState = 1;  // the first trick is left where it is
    } else if (!over) {
      fromTrick->Process(dt, true, true, false);
      // Set before BlendStep, so whatever the blend writes to nextState afterwards stands.
      nextState = AnimatingRider::cTransitionTrickToTrick;
      // The margin is one less than the number of blend steps. At a speed of 0.125 it is 7, so
      // with an earliest exit at frame 30 a looping trick blends below frame 37 and another above
      // frame 23.
      const int n = int(1.0f / toTrick->transitionFmSpeed) - 1;
      const float f = fromTrick->GetCurrentFrame();
      const int e = fromTrick->earliestGracefulExitFm;
      const bool inReach = fromTrick->IsLooping() ? f < float(e + n) : f > float(e - n);
      if (inReach)
        BlendStep(dt);
      else
        resultRotations = fromTrick->resultRotations;
      return;
    } else {
      // A trick that has already ended has no exit window to wait for, so the blend starts now.
      transitionState = 1;
    }
  }
  BlendStep(dt);
}

void TrnsMgrTrickToRiding::Start(TrickAnim* from, RidingAnim* to) {
  trick = from;
  riding = to;
  transitionState = 0;
  Begin(&trick->resultRotations, riding->resultRotations, trick->transitionFmSpeed,
        AnimatingRider::cTransitionTrickToRiding, AnimatingRider::cRidingState);
}

// Both clips advance on every call, so the trick can reach its exit window and the riding pose is
// current when the blend starts. transitionState then latches at 1 and the window is not tested
// again.
void TrnsMgrTrickToRiding::Process(float dt) {
  trick->Process(dt, false, false, false);
  riding->Process(dt);
  const float f = trick->GetCurrentFrame();
  const int e = trick->earliestGracefulExitFm;
  const bool over = trick->animState == ComplexAnim::cAnimComplete || trick->animState == ComplexAnim::cAnimInactive;
  // A trick whose gear-down ends short of the exit window blends once it
  // has ended rather than holding the rider in the trick for good.
  const bool inReach = over || (trick->IsLooping() ? f < float(e + 4) : f > float(e - 4));
  if (transitionState == 0 && !inReach) {
    resultRotations = trick->resultRotations;
    // Keeps the machine in this transition while the trick's own pose is shown unblended.
    nextState = transEntryState;
    return;
  }
  transitionState = 1;
  transToRotations = riding->resultRotations;
  AnimTransitionManager::Process(dt);
}

void TrnsMgrTrickToFalling::Start(TrickAnim* from, FallingAnim* to) {
  trick = from;
  fall = to;
  transitionState = 0;
  // The target is the fall's pose at 0 and the fall clip does not advance during this blend;
  // EnterState starts it when the falling state is reached.
  Begin(&trick->resultRotations, fall->GetRotationAtIndexByValue(0.0f), fall->transSpeedIn,
        AnimatingRider::cTransitionTrickToFalling, AnimatingRider::cFallingState);
}

void TrnsMgrTrickToFalling::Process(float dt) { AnimTransitionManager::Process(dt); }

void TrnsMgrRidingToFalling::Start(RidingAnim* from, FallingAnim* to, float dt) {
  riding = from;
  fall = to;
  transitionState = 0;
  // Has to run before Begin, which takes the fall's resultRotations as the target. The clip then
  // plays on under the blend, which is why EnterState does not start it again after this
  // transition.
  fall->Start(dt);
  Begin(&riding->resultRotations, fall->resultRotations, fall->transSpeedIn,
        AnimatingRider::cTransitionRidingToFalling, AnimatingRider::cFallingState);
}

void TrnsMgrRidingToFalling::Process(float dt) {
  fall->Process(dt);
  transToRotations = fall->resultRotations;
  AnimTransitionManager::Process(dt);
}

void TrnsMgrFallingToRiding::Start(RidingAnim* to, FallingAnim* from) {
  riding = to;
  fall = from;
  transitionState = 0;
  // Started ahead of Begin so that the target is a riding pose from the restarted clip.
  riding->Start();
  Begin(&fall->resultRotations, riding->resultRotations, fall->transSpeedOut,
        AnimatingRider::cTransitionFallingToRiding, AnimatingRider::cRidingState);
}

void TrnsMgrFallingToRiding::Process(float dt) {
  riding->Process(dt);
  transToRotations = riding->resultRotations;
  AnimTransitionManager::Process(dt);
}

// --- AnimatingRider ----------------------------------------------------------

AnimatingRider::AnimatingRider()
    : characterModelKmi(nullptr), riderHipPos(0.0f, 0.0f, 0.0f), activeAnim(nullptr), trickDB(nullptr), numTricks(0),
      fallDB(nullptr), numFalls(0), transitionManager(nullptr), buttonPressIndex(0),
      requestedTrick(cAnimRiderNoTrickReq), animationState(cRidingState), trickIndex(0), lastTrickPlayed(-1),
      lastTrickWasInterupted(false), riderSpecTricksEnabled(false), riderId(-1), shiftX(0.0f), shiftY(0.0f),
      heightAboveWater(0.0f), goingUp(false), minHeightForTricks(1.0f), minHeightForLanding(0.2f),
      collision(0.0f, 0.0f, 0.0f), doFall(false), externalFall(false), posThisFrame(0.0f, 0.0f, 0.0f),
      posLastFrame(0.0f, 0.0f, 0.0f), velThisFrame(0.0f, 0.0f, 0.0f), velLastFrame(0.0f, 0.0f, 0.0f),
      accThisFrame(0.0f, 0.0f, 0.0f), simDelayTimer(cAnimRiderSimDelay), extVel(0.0f, 0.0f, 0.0f),
      useExternalPhys(false), attr_balance(0.5f), attr_strength(0.5f), attr_trickAbility(0.5f), attr_stability(0.5f),
      tricksAlwaysPossible(false), tricksDisabled(false), minimalRiderProcessing(false) {}

void AnimatingRider::Init(KyrEngine::ZModel* model, WrapDB* db, KyrCore::ZAllocator* alloc, int id) {
  if (!model) return;
  characterModelKmi = model;
  racerBaseGuy.Initialize(alloc, model);
  racerBaseGuy.SetSkinOffset(0.26f);
  collision = Vector3(0.0f, 0.0f, 0.0f);
  // Must be set before InitAnimDB, which picks tricks and riding clips by this id.
  riderId = id;
  doFall = false;
  trickIndex = 0;
  minHeightForLanding = 0.2f;
  lastTrickPlayed = -1;
  minHeightForTricks = 1.0f;
  InitAnimDB(db, alloc);
  tricksAlwaysPossible = tricksDisabled = false;
  SetStablity(0.5f);
  SetBalance(0.5f);
  SetStrength(0.5f);
  SetTrickAblity(0.5f);
  // Last, because it makes the riding clip active, and from then on Process does its work.
  Reset();
}

void AnimatingRider::InitAnimDB(WrapDB* db, KyrCore::ZAllocator* alloc) {
  // Cleared first so that a missing database or a failed allocation leaves empty tables, which the
  // lookups handle by their counts.
  numTricks = numFalls = 0;
  trickDB = nullptr;
  fallDB = nullptr;
  if (!db || !alloc) {
    KyrCore::zprintf("<< err: AnimatingRider::InitAnimDB: no database\n");
    return;
  }
  const int nt = db->NumTrickAnis();
  if (nt > 0 && (trickDB = static_cast<HyTrickAni**>(alloc->zmalloc(unsigned(nt) * sizeof(HyTrickAni*))))) {
    for (int i = 0; i < nt; ++i) {
      HyTrickAni* t = db->GetTrickAni(i);
      // Sized for all records but filled only with general ones (-1) and this rider's own, so a
      // trick index is a position in this table and not in the database. Ids -1, 2, 0 for rider 0
      // give two tricks, from records 0 and 2.
      if (t->riderSpecificTrickId == -1 || t->riderSpecificTrickId == riderId) trickDB[numTricks++] = t;
    }
  }
  ridingAnim.Init(db, HyAni::kRiding, HyAni::kLeaning, HyAni::kBumpUp, HyAni::kLeaningCompressed,
                  HyAni::kLeaningExtended, HyAni::kBumpDown, riderId, alloc);
  const int nf = db->NumFallAnis();
  if (nf > 0 && (fallDB = static_cast<HyFallAni**>(alloc->zmalloc(unsigned(nf) * sizeof(HyFallAni*))))) {
    for (int i = 0; i < nf; ++i) fallDB[i] = db->GetFallAni(i);
    numFalls = nf;
  }
}

// Returns to riding with no request and no motion history. The attributes, the clip tables,
// tricksAlwaysPossible and tricksDisabled keep their values.
void AnimatingRider::Reset() {
  const int old = animationState;
  animationState = cRidingState;
  activeAnim = &ridingAnim;
  transitionManager = nullptr;
  ridingAnim.Reset();
  useExternalPhys = minimalRiderProcessing = lastTrickWasInterupted = externalFall = riderSpecTricksEnabled = false;
  requestedTrick = cAnimRiderNoTrickReq;
  buttonPressIndex = 0;
  trickIndexStateJitMngr.Reset(cAnimRiderNoTrickReq, 3);
  const Vector3 zero(0.0f, 0.0f, 0.0f);
  posThisFrame = posLastFrame = velThisFrame = velLastFrame = accThisFrame = zero;
  // With the last position zeroed, the first frame sees the whole craft position as velocity and
  // the second sees it vanish again. The delay of 3 keeps such jumps from being taken as a fall.
  simDelayTimer = cAnimRiderSimDelay;
  if (old != cRidingState && g_traceProc) g_traceProc(g_traceUser, *this, old, cRidingState);
}

void AnimatingRider::SetRiderModel(KyrEngine::ZModel* model) {
  racerBaseGuy.SetSkinModel(model);
  characterModelKmi = model;
}

// The clip players hold their own copies, so an attribute changed by writing the field directly
// would not reach them.
void AnimatingRider::SetBalance(float v) {
  attr_balance = Clamp01(v);
  trickAnim[0].attr_balance = trickAnim[1].attr_balance = attr_balance;
  ridingAnim.attr_balance = attr_balance;
}

void AnimatingRider::SetStrength(float v) {
  attr_strength = Clamp01(v);
  trickAnim[0].attr_strength = trickAnim[1].attr_strength = attr_strength;
  ridingAnim.attr_strength = attr_strength;
}

void AnimatingRider::SetTrickAblity(float v) {
  attr_trickAbility = Clamp01(v);
  trickAnim[0].attr_trickAbility = trickAnim[1].attr_trickAbility = attr_trickAbility;
}

void AnimatingRider::SetStablity(float v) {
  attr_stability = Clamp01(v);
  trickAnim[0].attr_stability = trickAnim[1].attr_stability = attr_stability;
  ridingAnim.attr_stability = attr_stability;
}

// --- queries -----------------------------------------------------------------

bool AnimatingRider::AreWeInATrickState() const {
  // The riding-to-trick blend is left out, so AreWeCrashing looks for a riding fall there and the
  // landing height is not tested.
  return animationState == cTrickState || animationState == cTransitionTrickToTrick ||
         animationState == cTransitionTrickToRiding;
}

bool AnimatingRider::AreWeInAFallState() const {
  return animationState == cFallingState || animationState == cTransitionTrickToFalling ||
         animationState == cTransitionRidingToFalling;
}

bool AnimatingRider::AreWeRequestingATrickTransition() const {
  return AreWeInATrickState() && AreWeRequestingATrick() && trickIndexStateJitMngr.currentState != trickIndex;
}

bool AnimatingRider::AreTricksPossibleNow() const {
  // Tested first, so it overrides tricksDisabled as well as the height.
  if (tricksAlwaysPossible) return true;
  if (tricksDisabled) return false;
  return heightAboveWater > minHeightForTricks;
}

bool AnimatingRider::InATrickStateTooCloseToWater() const {
  return AreWeInATrickState() && heightAboveWater < minHeightForLanding;
}

bool AnimatingRider::IsCurrentTrickRiderSpecific() const {
  return AreWeInATrickState() && trickAnim[0].isRiderSpecific;
}

bool AnimatingRider::DoesTrickIndexRequireMegaBoost(int i) const {
  if (numTricks <= 0) return false;
  // Wraps in both directions: with 5 tricks, -1 gives 4 and 7 gives 2.
  const int k = ((i % numTricks) + numTricks) % numTricks;
  return trickDB[k]->riderSpecificTrickId != -1;
}

bool AnimatingRider::IsActiveTrickNonApex() const {
  return trickAnim[0].specialPlayFlag == ComplexAnim::cPlaySimpleOneTime;
}

bool AnimatingRider::IsNonApexTrickComplete() const {
  const int s = trickAnim[0].animState;
  return AreWeInATrickState() && IsActiveTrickNonApex() &&
         (s == ComplexAnim::cAnimComplete || s == ComplexAnim::cAnimInactive);
}

float AnimatingRider::SecondsToEndOfTrick() const {
  return AreWeInATrickState() ? trickAnim[0].SecondsToEndOfAnim() : -1.0f;
}

bool AnimatingRider::Within_N_SecondsOfEndingTrick(float n) const {
  // The state test is needed because SecondsToEndOfTrick returns -1 outside a trick, which would
  // pass for nearly finished.
  return AreWeInATrickState() && SecondsToEndOfTrick() < n;
}

bool AnimatingRider::HaveWeRecoveredFromFall() const {
  // Leaves the last frames of the clip for the blend to riding: with 40 frames it turns true past
  // frame 35.
  return fallingAnim.GetCurrentFrame() > float(fallingAnim.NumFrames() - 1 - 4);
}

// Not a plain query: outside a fall it may load fallingAnim and rewrite doFall through the select
// functions. A hit for which no fall record fits does not count as a crash.
bool AnimatingRider::AreWeCrashing() {
  if (tricksAlwaysPossible) return false;
  if (AreWeInAFallState()) return true;
  if (AreWeInATrickState()) return SelectFallFromTrick();
  if (doFall) return SelectFallFromPhysicalState(HyFallAni::kFallFromRiding) != -1;
  return false;
}

float AnimatingRider::EstimateTotalTimeOfTrick(int i) const {
  if (i < 0 || i >= numTricks) return -1.0f;
  const HyTrickAni* r = trickDB[i];
  // A one-time trick counts from its start to its normal exit, others the way to the loop and back
  // with no time in the loop. For a start at 5, a loop at 15 and a frame speed of 20 that is 20 /
  // 20 * 1.1 = 1.1.
  const float frames = r->specialPlayFlag == ComplexAnim::cPlaySimpleOneTime
                           ? float(r->normalGracefulExitFm - r->startAnimFm)
                           : float(r->animLoopStartFm - r->startAnimFm) * 2.0f;
  return r->frameSpeed > 0.0f ? frames / r->frameSpeed * 1.1f : -1.0f;
}

// Goes through the chord as a player's press does, so debouncing and the rider-specific check
// still apply. An index out of range becomes 0, no buttons.
void AnimatingRider::CpuPlayTrick(int i) { buttonPressIndex = i >= 0 && i < numTricks ? trickDB[i]->keyPressChord : 0; }

int AnimatingRider::TrickIndexFromControllerPress(int chord) const {
  if (chord == 0) return -1;  // no buttons, no trick
  for (int i = 0; i < numTricks; ++i) {
    const HyTrickAni* t = trickDB[i];
    if (t->keyPressChord != chord) continue;
    // Skipped rather than refused, so a later general trick with the same chord can still be
    // found.
    if (t->riderSpecificTrickId != -1 && !riderSpecTricksEnabled) continue;
    return i;
  }
  return -1;
}

bool AnimatingRider::ButtonPressIsValid(int chord) const {
  for (int i = 0; i < numTricks; ++i)
    if (trickDB[i]->keyPressChord == chord) return true;
  return false;
}

// The longest state name has 26 characters, so the caller's buffer needs at least 27 bytes.
void AnimatingRider::GetAnimStateBuf(char* out) const { std::strcpy(out, RiderAnimStateName(animationState)); }

Vector3 AnimatingRider::GetRiderHipPos() {
  if (racerBaseGuy.GetNumBones() == 0) return riderHipPos;
  const Vector3 p = racerBaseGuy.GetBonePivot(0);
  const Vector4 l = riderMTX.Inverse() * Vector4(p.x, p.y, p.z, 1.0f);
  // riderMTX includes the turn, so applying the turn after its inverse leaves the point in the
  // craft's own axes. Without bones the last stored position is returned.
  riderHipPos = RiderTurn() * Vector3(l.x, l.y, l.z);
  return riderHipPos;
}

// --- falls -------------------------------------------------------------------

int AnimatingRider::SelectFallFromPhysicalState(int fallType) {
  Vector2 d(accThisFrame.x, accThisFrame.y);
  // A zero vector has no direction, so it is not normalized.
  if (d.x != 0.0f || d.y != 0.0f) d.Normalize();
  // Strength scales the felt hit from 1.2 at strength 0 to 0.8 at strength 1. The vertical part
  // counts here but not in the angle.
  const float m = std::sqrt(accThisFrame * accThisFrame) * (1.0f - 0.4f * (attr_strength - 0.5f));
  // Maps the direction to degrees: an angle of 0 gives 180, a quarter turn gives 90 and three
  // quarters give -90, which wraps to 270.
  float a = RadianAngleFromVector(d) / (2.0f * kPi) * -360.0f + 180.0f;
  if (a < 0.0f)
    a += 360.0f;
  else if (a >= 360.0f)
    a -= 360.0f;
  for (int i = 0; i < numFalls; ++i) {
    HyFallAni* r = fallDB[i];
    if (r->fallType != fallType) continue;
    // A sector whose minimum is not below its maximum wraps through 0: 315 to 45 takes both 350
    // and 10. Equal limits take every angle.
    const bool inSector = r->fallAngleMin < r->fallAngleMax ? (a >= r->fallAngleMin && a < r->fallAngleMax)
                                                            : (a >= r->fallAngleMin || a < r->fallAngleMax);
    if (!inSector || m < r->minHitMag) continue;
    if (!(m < r->maxHitMag || r->maxHitMag == HyFallAni::kNoUpperBound)) continue;
    fallingAnim.Init(r);
    doFall = true;
    return i;
  }
  doFall = false;
  return -1;
}

bool AnimatingRider::SelectFallFromTrick() {
  if (AreWeInAFallState()) return false;
  const bool tooClose = heightAboveWater < minHeightForLanding;
  if (!tooClose && !doFall) return false;
  const int type = trickAnim[0].GetFallTypeForCurrentFrame();
  // The trick's current frame can rule a fall out, in which case the hit is dropped.
  if (type == HyTrickAni::kNoFall) {
    doFall = false;
    return false;
  }
  const Vector3 acc = accThisFrame;
  // Coming down too low must count as a hard hit even at a gentle speed: 0.02 becomes 2.0 with its
  // direction unchanged. The true value is put back after the choice.
  if (tooClose) accThisFrame = acc * 100.0f;
  const int i = SelectFallFromPhysicalState(type);
  accThisFrame = acc;
  return i != -1;
}

// --- the frame ---------------------------------------------------------------

void AnimatingRider::ProcessTrickIndex() {
  requestedTrick = TrickIndexFromControllerPress(buttonPressIndex);
  StateJitterManager& j = trickIndexStateJitMngr;
  // A first request is taken at once and fills the history, so the trick starts without delay. A
  // change to another trick or a release goes through the debounce, and a release of a frame or
  // two does not end the trick.
  if (requestedTrick != cAnimRiderNoTrickReq && j.currentState == cAnimRiderNoTrickReq) {
    j.currentState = requestedTrick;
    j.FillHistory(requestedTrick);
  } else {
    j.RequestingState(requestedTrick);
  }
}

bool AnimatingRider::ProcessFallPhysics(float) {
  posThisFrame = craftModelMTX.GetTranslationV3();
  // Velocity here is displacement per frame; the external velocity is scaled by 0.04 to take its
  // place.
  velThisFrame = useExternalPhys ? extVel * 0.04f : posThisFrame - posLastFrame;
  const Vector3 a = velThisFrame - velLastFrame;
  const float m = std::sqrt(a * a);
  // The transpose inverts a pure rotation, so this carries world vectors into the craft's axes.
  const Matrix33 toCraft = Matrix33(craftModelMTX).Transpose();
  accThisFrame = toCraft * a;
  posLastFrame = posThisFrame;
  velLastFrame = velThisFrame;
  // A hit from outside bypasses the start delay and the threshold, though a fall record must still
  // fit it. The flag is spent here, but stays pending while the rider is already falling.
  if (!AreWeInAFallState() && externalFall) {
    const Vector3 c = toCraft * collision;
    // The collision replaces the acceleration, turned a quarter about z: (1, 0, 0) becomes (0, 1,
    // 0).
    accThisFrame = Vector3(-c.y, c.x, c.z);
    externalFall = false;
    return true;
  }
  if (simDelayTimer > 0) {
    --simDelayTimer;
    return false;
  }
  return m > cAnimRiderFallThresh * (1.0f + 0.4f * (attr_stability - 0.5f));
}

int AnimatingRider::DecideWhetherToChangeStates() {
  const int s = animationState;
  const bool R = AreWeRequestingATrick();
  const bool D = AreWeInATrickState() && R && trickIndexStateJitMngr.currentState != trickIndex;
  // Where a crash is tested, it is tested first, so a fall beats any trick request. The states
  // under default are not interrupted and follow their manager's nextState.
  switch (s) {
    case cRidingState:
      if (AreWeCrashing()) return cTransitionRidingToFalling;
      if (!AreTricksPossibleNow()) return cRidingState;
      return R ? cTransitionRidingToTrick : cRidingState;
    case cTrickState: {
      if (AreWeCrashing()) return cTransitionTrickToFalling;
      if (!AreTricksPossibleNow()) return cTransitionTrickToRiding;
      if (D) return cTransitionTrickToTrick;
      if (!R) return cTransitionTrickToRiding;
      if (!IsActiveTrickNonApex()) return cTrickState;
      if (IsNonApexTrickComplete()) return cTransitionTrickToRiding;
      // Leaves the trick shortly before its end so that the blend to riding still has some of the
      // clip to run on.
      if (SecondsToEndOfTrick() < 0.2f) return cTransitionTrickToRiding;
      return cTrickState;
    }
    case cFallingState:
      return HaveWeRecoveredFromFall() ? cTransitionFallingToRiding : cFallingState;
    case cTransitionRidingToTrick:
      return AreWeCrashing() ? cTransitionTrickToFalling : ridingToTrickMgr.nextState;
    case cTransitionTrickToTrick:
      return AreWeCrashing() ? cTransitionTrickToFalling : trickToTrickMgr.nextState;
    case cTransitionTrickToRiding:
      if (AreWeCrashing()) return cTransitionTrickToFalling;
      // Asking for a different trick during the way back switches to it, unless the old one has
      // under 0.2 seconds left. Repeating the same trick does not stop the return.
      if (!D || SecondsToEndOfTrick() < 0.2f) return trickToRidingMgr.nextState;
      return cTransitionTrickToTrick;
    default:
      return transitionManager ? transitionManager->nextState : cRidingState;
  }
}

void AnimatingRider::MoveRiderToCraft() {
  // Has to precede the riding clip's processing in Process, which uses this frame's matrix.
  riderMTX = craftModelMTX * Matrix44(RiderTurn());
  ridingAnim.riderMTX = riderMTX;
  racerBaseGuy.SetModelMTX(Matrix43(riderMTX), 1.0f);
}

void AnimatingRider::EnterState(int from, int to, float dt) {
  AnimTransitionManager* mgr = nullptr;
  switch (to) {
    case cRidingState:
      activeAnim = &ridingAnim;
      ridingAnim.Start();
      lastTrickWasInterupted = false;
      break;
    case cTrickState:
      activeAnim = &trickAnim[0];
      ridingAnim.CancelSubAnim();
      if (from == cTransitionTrickToTrick) {
        // The incoming trick moves into slot 0 because the queries and the later transitions read
        // the current trick there.
        trickAnim[0] = trickAnim[1];
        trickAnim[0].StartEarly(dt);
      } else {
        trickAnim[0].Init(trickDB[trickIndex]);
        trickAnim[0].Start(dt);
      }
      break;
    case cFallingState:
      ridingAnim.CancelSubAnim();
      activeAnim = &fallingAnim;
      if (from != cTransitionRidingToFalling) fallingAnim.Start(dt);
      break;
    case cTransitionRidingToTrick:
      // Fixed when the blend starts, so a different request made during it shows up as a trick
      // change once the trick state is reached.
      trickIndex = trickIndexStateJitMngr.currentState;
      trickAnim[0].Init(trickDB[trickIndex]);
      ridingToTrickMgr.Start(&ridingAnim, &trickAnim[0]);
      mgr = &ridingToTrickMgr;
      break;
    case cTransitionTrickToTrick:
      trickIndex = trickIndexStateJitMngr.currentState;
      trickAnim[1].Init(trickDB[trickIndex]);
      lastTrickPlayed = trickAnim[0].animDBIndex;
      trickToTrickMgr.Start(&trickAnim[0], &trickAnim[1], dt);
      mgr = &trickToTrickMgr;
      break;
    case cTransitionTrickToRiding:
      lastTrickPlayed = trickAnim[0].animDBIndex;
      trickToRidingMgr.Start(&trickAnim[0], &ridingAnim);
      mgr = &trickToRidingMgr;
      break;
    case cTransitionTrickToFalling:
      lastTrickWasInterupted = true;
      trickToFallingMgr.Start(&trickAnim[0], &fallingAnim);
      mgr = &trickToFallingMgr;
      break;
    case cTransitionRidingToFalling:
      ridingToFallingMgr.Start(&ridingAnim, &fallingAnim, dt);
      mgr = &ridingToFallingMgr;
      break;
    case cTransitionFallingToRiding:
      fallingToRidingMgr.Start(&ridingAnim, &fallingAnim);
      mgr = &fallingToRidingMgr;
      break;
    default:
      break;
  }
  if (mgr) {
    transitionManager = mgr;
    // A manager is itself a pose player, so SetupDisplay reads the blended pose in the same way as
    // a clip's.
    activeAnim = mgr;
  }
  animationState = to;
  if (g_traceProc) g_traceProc(g_traceUser, *this, from, to);
}

void AnimatingRider::Process(float dt) {
  if (!activeAnim) return;
  const int s0 = animationState;
  ProcessTrickIndex();
  doFall = ProcessFallPhysics(dt);
  const int s1 = DecideWhetherToChangeStates();
  MoveRiderToCraft();
  ridingAnim.minimalRiderProcessing = minimalRiderProcessing;
  ridingAnim.ProcessRiderPhysics(dt);
  ridingAnim.SetRiderInfo(shiftX, shiftY, heightAboveWater, collision);
  // Both flags last one frame and are cleared only after their readers have run; the caller must
  // set them again before each Process that needs them.
  riderSpecTricksEnabled = false;
  useExternalPhys = false;
  if (s1 != s0) {
    EnterState(s0, s1, dt);
    // The frame of a change goes to setup alone; the regular step of the new state follows on the
    // next call.
    return;
  }
  const bool requested = AreWeRequestingATrick();
  switch (s0) {
    case cRidingState:
      ridingAnim.buttonPressIndex = buttonPressIndex;
      ridingAnim.Process(dt, shiftX, shiftY, heightAboveWater, collision);
      break;
    case cTrickState:
      trickAnim[0].Process(dt, true, false, false);
      break;
    case cFallingState:
      fallingAnim.Process(dt);
      break;
    case cTransitionRidingToTrick:
      ridingToTrickMgr.Process(dt, requested);
      break;
    case cTransitionTrickToTrick:
      trickToTrickMgr.Process(dt, requested);
      break;
    default:
      if (transitionManager) transitionManager->Process(dt);
      break;
  }
}

void AnimatingRider::SetupDisplay() {
  if (!characterModelKmi || !activeAnim) return;
  racerBaseGuy.BuildSkeletonFromAnimStackElement(activeAnim->resultRotations);
}

void AnimatingRider::Display(KyrEngine::RenderContext* rc, KyrEngine::VifDmaConstructor* vdc, bool uploadMicrocode) {
  if (!characterModelKmi || !rc) return;
  // The rider's placement already went to the skeleton through SetModelMTX, so the model matrix
  // here is the identity.
  KyrEngine::Packets::AddDrawContextModelMatrixUpload(rc->GetConstructionVDC(), Matrix44());
  if (uploadMicrocode) KyrEngine::AddMicroProgramRef(rc, KyrEngine::GetKyrVu1MicroCodeSkin());
  racerBaseGuy.AddGuyPackets(rc, vdc);
  // The skin program replaced the standard one, so the standard one and its buffering are set up
  // again for what is drawn next.
  if (uploadMicrocode) {
    KyrEngine::AddMicroProgramRef(rc, KyrEngine::GetKyrVu1MicroCode());
    rc->AddDoubleBufferedVIFSetup(28);
  }
}
