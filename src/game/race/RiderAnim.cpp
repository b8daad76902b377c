/*
 * Turns animation clips into rider poses: a clip is sampled at a fraction of its length, and poses
 * are blended into each class's resultRotations. BaseAnim moves the position along a clip;
 * ComplexAnim adds a state machine for getting into, looping and leaving it, TrickAnim adds points
 * and fall windows, and FallingAnim plays one clip through. RidingAnim mixes six clips by the lean
 * and bumps measured in ProcessRiderPhysics, then lays short extra clips over the mix. Init has to
 * precede Start and Process, because it sets the clip and turns its speed into a fraction per game
 * frame. The last two functions copy presentation clips into a separate database.
 */
#include "game/race/RiderAnim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"

using KyrMath::Vector2;
using KyrMath::Vector3;

namespace {

constexpr float kPi = 3.14159265358979f;
// Clip positions advance by a fixed step per call and not by dt. A record speed of 30 on a
// 60-frame clip gives 30 / 30 / 60, or 1/60 of the clip per call, so Process is meant to run once
// per game frame.
constexpr float kGameHz = 30.0f;

void IdentityPose(AnimStackElement* e) {
  for (auto& q : e->m_BoneQuats) q.Identity();
  e->m_Markers[0] = Vector3(0.0f, 0.0f, 0.0f);
  e->m_RootOffset = Vector3(0.0f, 0.0f, 0.0f);
  e->m_NumMarkers = 0;
  e->m_NumBones = 0;
}

// 0 stands for "cannot be played", both for no clip and for a clip without data.
int ClipFrames(const Ani* clip) {
  const KyrEngine::ZAniHeader* h = clip ? clip->data.get() : nullptr;
  return h ? h->NumFrames() : 0;
}

// A blend of `frames` frames as a step per frame; fewer than one frame is
// one frame (the whole blend in one step).
float BlendStep(int32_t frames) { return 1.0f / float(frames >= 1 ? frames : 1); }

// Pushes the pose of clip at fraction `index` (frame = index x frame count,
// the last frame held to the end). An index outside 0..1 is reported and
// clamped. False, with the stack unchanged, when the clip cannot be sampled.
bool PushClipPose(AnimStack& stack, Ani* clip, float index, const char* name) {
  const int n = ClipFrames(clip);
  if (n <= 0) return false;
  // Written as a negated test so that NaN, for which every comparison is false, is caught as well;
  // clamp could not repair it, hence the separate case below.
  if (!(index >= 0.0f && index <= 1.0f)) {
    KyrCore::zprintf("trouble with anim %s: trying to play frame %f\n", name, double(index));
    index = std::isnan(index) ? 0.0f : std::clamp(index, 0.0f, 1.0f);
  }
  // With 10 frames, index 0.25 gives position 2.5: halfway between frames 2 and 3. Index 0.95
  // gives 9.5, which is past the start of the last frame, so frame 9 is held and nothing past the
  // end is read.
  const float pos = index * float(n);
  int a = int(pos);
  float t = pos - float(a);
  if (a >= n - 1) {
    a = n - 1;
    t = 0.0f;
  }
  const int b = a + 1 < n ? a + 1 : a;
  return stack.PushFramePair(clip, t, a, b) != nullptr;
}

// Samples clip into out; out keeps its pose when the clip cannot be sampled.
void SampleInto(Ani* clip, float index, const char* name, AnimStackElement* out) {
  // The stack's single slot is out itself, so the push writes the pose straight into the caller's
  // storage.
  AnimStack stack(out, 1);
  stack.Init();
  PushClipPose(stack, clip, index, name);
}

}  // namespace

// The callers count on w being the share of lower: 1 shows lower, 0 shows top. When the stack
// gives no result, out keeps its pose.
void BlendPoses(const AnimStackElement& lower, const AnimStackElement& top, float w, AnimStackElement* out) {
  AnimStackElement scratch[2];
  AnimStack stack(scratch, 2);
  stack.Init();
  stack.PushStackElement(const_cast<AnimStackElement&>(lower));
  stack.PushStackElement(const_cast<AnimStackElement&>(top));
  if (AnimStackElement* r = stack.Interpolate(std::clamp(w, 0.0f, 1.0f)))
    std::memcpy(static_cast<void*>(out), r, sizeof *out);
}

// The angle lies in 0..2 pi, counted from +x towards +y.
float RadianAngleFromVector(const Vector2& v) {
  // Handled apart because the division below needs a non-zero x; the zero vector gets angle 0.
  if (v.x == 0.0f) {
    if (v.y > 0.0f) return kPi / 2.0f;
    if (v.y < 0.0f) return 3.0f * kPi / 2.0f;
    return 0.0f;
  }
  // atan covers only the right half plane, so a negative x adds half a turn and a negative result
  // a full one: (-1, -1) gives pi/4 + pi = 5 pi/4, and (1, -1) gives -pi/4 + 2 pi = 7 pi/4.
  float a = std::atan(v.y / v.x);
  if (v.x < 0.0f) a += kPi;
  if (a < 0.0f) a += 2.0f * kPi;
  return a;
}

// --- BaseAnim ---------------------------------------------------------------

BaseAnim::BaseAnim()
    : ani(nullptr), animDBIndex(-1), frameSpeed(0.0f), currentFmSpeed(0.0f), startFrameToPlay(0.0f),
      endFrameToPlay(1.0f), frameIndex(0.0f), loop(false), playInReverse(false), frameIntertia(0.0f) {
  IdentityPose(&resultRotations);
  animName[0] = '\0';
}

int BaseAnim::NumFrames() const { return ClipFrames(ani); }

// Takes frame numbers and turns them into fractions: frame 15 of 60 becomes 0.25. The argument
// types pick the overload, so a literal 1 means frame 1 while 1.0f means the end of the clip.
void BaseAnim::SetAnimProps(float speed, int startFrame, int endFrame, bool lp, bool reverse, bool jumpToStart) {
  const float n = float(std::max(1, NumFrames()));
  SetAnimProps(speed, float(startFrame) / n, float(endFrame) / n, lp, reverse, jumpToStart);
}

void BaseAnim::SetAnimProps(float speed, float startIndex, float endIndex, bool lp, bool reverse, bool jumpToStart) {
  currentFmSpeed = speed;
  startFrameToPlay = startIndex;
  endFrameToPlay = endIndex;
  loop = lp;
  playInReverse = reverse;
  // A reversed range starts at its far end. Without the jump, playback goes on from the present
  // position, even one outside the new range.
  if (jumpToStart) frameIndex = reverse ? endIndex : startIndex;
}

bool BaseAnim::Process(float) {
  if (NumFrames() <= 0) return false;
  // The step uses the inertia left by the previous call. Inertia then moves by 0.3 towards +1, or
  // towards -1 in reverse, which eases starts and turns: from 0 the steps are scaled by 0, 0.3,
  // 0.6, 0.9 and 1. After a switch from full forward speed to reverse, the first few steps still
  // run forwards.
  const float step = currentFmSpeed * frameIntertia;
  frameIntertia = std::clamp(frameIntertia + (playInReverse ? -0.3f : 0.3f), -1.0f, 1.0f);
  const float next = frameIndex + step;
  // A range that does not loop ends with the position where it was: the
  // step that would leave it is not taken.
  if (!playInReverse) {
    const float limit = std::min(1.0f, endFrameToPlay);
    if (next > limit) {
      if (!loop) return false;
      // The overshoot carries over, so the loop keeps its rhythm: with a range of 0.2 to 0.8, a
      // step to 0.83 lands on 0.23.
      frameIndex = next - limit + startFrameToPlay;
    } else {
      frameIndex = next;
    }
  } else {
    // In reverse the start of the range is the limit, and a loop re-enters from the end: for the
    // same range, a step to 0.17 lands on 0.77.
    const float limit = std::max(0.0f, startFrameToPlay);
    if (next < limit) {
      if (!loop) return false;
      frameIndex = next - limit + endFrameToPlay;
    } else {
      frameIndex = next;
    }
  }
  GetRotationAtIndex(frameIndex);
  return true;
}

// Overwrites the shown pose and returns its address, so the next sample replaces what the caller
// holds. frameIndex does not move.
AnimStackElement* BaseAnim::GetRotationAtIndex(float index) {
  SampleInto(ani, index, animName, &resultRotations);
  return &resultRotations;
}

AnimStackElement BaseAnim::GetRotationAtIndexByValue(float index) {
  // Samples into a copy, so the shown pose stays; a clip that cannot be sampled gives back the
  // current pose.
  AnimStackElement e = resultRotations;
  SampleInto(ani, index, animName, &e);
  return e;
}

AnimStackElement* BaseAnim::GetRotationAtFrame(int frame) {
  return GetRotationAtIndex(float(frame) / float(std::max(1, NumFrames())));
}

float BaseAnim::GetCurrentFrame() const { return frameIndex * float(NumFrames()); }

// Updates the pose at once, whereas SetAnimProps moves only the position and leaves the pose to
// the next Process.
void BaseAnim::SetFrameImmediate(float index) {
  frameIndex = index;
  GetRotationAtIndex(index);
}

void BaseAnim::SetAnimName(const char* name) {
  std::strncpy(animName, name ? name : "", sizeof animName - 1);
  // strncpy writes no terminator when the name fills the buffer.
  animName[sizeof animName - 1] = '\0';
}

// Leaves position, speed and pose as they are; the callers set those. With a null clip NumFrames
// is 0 and Process returns false.
void BaseAnim::SetClip(Ani* clip) {
  ani = clip;
  animDBIndex = clip ? clip->uniqueId : -1;
  SetAnimName(clip && clip->name ? clip->name.get() : "");
}

// --- AnimTransitionManager ---------------------------------------------------

AnimTransitionManager::AnimTransitionManager()
    : nextState(0), transFromRotations(nullptr), transitionIndex(0.0f), transitionSpeed(1.0f), transEntryState(0),
      transExitState(0) {
  IdentityPose(&transToRotations);
}

void AnimTransitionManager::Begin(AnimStackElement* from, const AnimStackElement& to, float speed, int entryState,
                                  int exitState) {
  // Kept as a pointer, so the starting pose must outlive the blend and must not be the pose being
  // drawn into. The target is copied.
  transFromRotations = from;
  transToRotations = to;
  transitionSpeed = speed;
  transitionIndex = 0.0f;
  transEntryState = entryState;
  transExitState = exitState;
  nextState = entryState;
}

void AnimTransitionManager::Process(float) {
  transitionIndex += transitionSpeed;
  // Looks one step ahead, so the exit state is announced with the last blended pose and the owner
  // changes state on its next call. At speed 0.25 the third call stands at 0.75, and 0.75 + 0.25
  // passes the limit.
  nextState = transitionIndex + transitionSpeed > 0.99999f ? transExitState : transEntryState;
  transitionIndex = std::clamp(transitionIndex, 0.0f, 1.0f);
  BlendNow();
}

void AnimTransitionManager::BlendNow() {
  // With nothing to blend from, the target is shown straight away.
  if (!transFromRotations) {
    resultRotations = transToRotations;
    return;
  }
  // BlendPoses takes the share of its first pose, which falls from 1 to 0 as the transition goes
  // on.
  BlendPoses(*transFromRotations, transToRotations, 1.0f - transitionIndex, &resultRotations);
}

// --- ComplexAnim -------------------------------------------------------------

ComplexAnim::ComplexAnim()
    : specialPlayFlag(cPlayComplexLoop), startAnimFm(0), animLoopStartFm(0), animLoopEndFm(0),
      secondsUntilAltLoop(0.0f), animAltLoopStartFm(0), animAltLoopEndFm(0), earliestGracefulEntryFm(0),
      earliestGracefulExitFm(0), normalGracefulExitFm(0), loopTimer(0.0f), animState(cAnimInactive),
      baseAnimProcComplete(false), haltAfterOneLoop(true), breakOutAnyTime(false), loopSpeedMult(1.0f),
      transitionFmSpeed(1.0f), earlyEntryPercentSpeedup(0.0f), apexLoopExitFrameOffset(0), soundStartFrame(0),
      soundId(0), internalTargetIndex_(0.0f) {
  IdentityPose(&internalFrom_);
}

// The fields are copied by hand because of the pointer handled at the end; a field added to the
// class has to be added here too.
ComplexAnim& ComplexAnim::operator=(const ComplexAnim& o) {
  if (this == &o) return *this;
  BaseAnim::operator=(o);
  specialPlayFlag = o.specialPlayFlag;
  startAnimFm = o.startAnimFm;
  animLoopStartFm = o.animLoopStartFm;
  animLoopEndFm = o.animLoopEndFm;
  secondsUntilAltLoop = o.secondsUntilAltLoop;
  animAltLoopStartFm = o.animAltLoopStartFm;
  animAltLoopEndFm = o.animAltLoopEndFm;
  earliestGracefulEntryFm = o.earliestGracefulEntryFm;
  earliestGracefulExitFm = o.earliestGracefulExitFm;
  normalGracefulExitFm = o.normalGracefulExitFm;
  loopTimer = o.loopTimer;
  animState = o.animState;
  baseAnimProcComplete = o.baseAnimProcComplete;
  haltAfterOneLoop = o.haltAfterOneLoop;
  breakOutAnyTime = o.breakOutAnyTime;
  loopSpeedMult = o.loopSpeedMult;
  transitionFmSpeed = o.transitionFmSpeed;
  earlyEntryPercentSpeedup = o.earlyEntryPercentSpeedup;
  apexLoopExitFrameOffset = o.apexLoopExitFrameOffset;
  soundStartFrame = o.soundStartFrame;
  soundId = o.soundId;
  internalTransMngr = o.internalTransMngr;
  internalFrom_ = o.internalFrom_;
  internalTargetIndex_ = o.internalTargetIndex_;
  // The blend reads this clip's own starting pose, not the original's.
  if (o.internalTransMngr.transFromRotations == &o.internalFrom_)
    internalTransMngr.transFromRotations = &internalFrom_;
  return *this;
}

float ComplexAnim::Index(int frame) const { return float(frame) / float(std::max(1, NumFrames())); }

// The part both Init overloads share: an inactive clip at its first frame, with no inertia and the
// whole length as its range. The overloads set the frame numbers and whatever else differs
// afterwards.
void ComplexAnim::InitClip(Ani* clip, float recordFrameSpeed) {
  SetClip(clip);
  const float n = float(std::max(1, NumFrames()));
  frameSpeed = currentFmSpeed = recordFrameSpeed / kGameHz / n;
  haltAfterOneLoop = true;
  breakOutAnyTime = false;
  frameIndex = 0.0f;
  frameIntertia = 0.0f;
  loopTimer = 0.0f;
  baseAnimProcComplete = false;
  animState = cAnimInactive;
  startFrameToPlay = 0.0f;
  endFrameToPlay = 1.0f;
  loop = false;
  playInReverse = false;
}

void ComplexAnim::Init(HyTrickAni* r) {
  if (!r) return;
  InitClip(r, r->frameSpeed);
  specialPlayFlag = r->specialPlayFlag;
  // Record frames count from 1 and positions here from 0, hence the - 1 on each frame number.
  // apexLoopExitFrameOffset is a distance, so it is taken unchanged.
  startAnimFm = r->startAnimFm - 1;
  animLoopStartFm = r->animLoopStartFm - 1;
  animLoopEndFm = r->animLoopEndFm - 1;
  secondsUntilAltLoop = r->secondsUntilAltLoop;
  animAltLoopStartFm = r->animAltLoopStartFm - 1;
  animAltLoopEndFm = r->animAltLoopEndFm - 1;
  earliestGracefulEntryFm = r->earliestGracefulEntryFm - 1;
  earliestGracefulExitFm = r->earliestGracefulExitFm - 1;
  normalGracefulExitFm = r->normalGracefulExitFm - 1;
  loopSpeedMult = float(r->loopSpeedMulitplierPercent) / 100.0f;
  // The record gives a blend length in frames: 5 becomes a step of 0.2 per frame.
  transitionFmSpeed = BlendStep(r->transitionFmSpeed);
  earlyEntryPercentSpeedup = float(r->earlyEntryPercentSpeedup);
  apexLoopExitFrameOffset = r->apexLoopExitFrameOffset;
  soundStartFrame = 0;
  soundId = 0;
}

void ComplexAnim::Init(HyPresentationAni* r) {
  if (!r) return;
  InitClip(r, r->frameSpeed);
  const int last = std::max(0, NumFrames() - 1);
  specialPlayFlag = cPlaySimpleOneTime;
  startAnimFm = earliestGracefulEntryFm = 0;
  // Presentation records carry no loop frames, so the loop and exit marks all sit on the last
  // frame; a clip without frames gets 0.
  animLoopStartFm = animLoopEndFm = animAltLoopStartFm = animAltLoopEndFm = last;
  earliestGracefulExitFm = normalGracefulExitFm = last;
  secondsUntilAltLoop = 0.0f;
  loopSpeedMult = 1.0f;
  apexLoopExitFrameOffset = 0;
  breakOutAnyTime = true;
  transitionFmSpeed = 0.15f;
  soundStartFrame = r->soundStartFm;
  soundId = r->soundPhraseId;
  // For a clip that does not loop through the states, EnterState passes the opposite as the loop
  // flag, so a type of 0 or less repeats during gear-up.
  haltAfterOneLoop = r->presentationType > 0;
}

void ComplexAnim::Start(float dt) {
  animState = cAnimInactive;
  // Half inertia makes the first step half as long and reaches full speed two calls later.
  frameIntertia = 0.5f;
  Process(dt, true, false, false);
}

void ComplexAnim::StartEarly(float dt) {
  // A clip already under way (the copy of a chained trick) plays on.
  if (animState == cAnimInactive || animState == cAnimComplete) {
    animState = cAnimInactive;
    frameIntertia = 0.5f;
  }
  Process(dt, true, false, true);
}

// Only picks the state and changes nothing. An inactive clip goes to gear-up whatever play and
// stop say, so any call of Process starts it.
int ComplexAnim::DecideNextState(bool play, bool stop) const {
  const bool leave = stop || !play;
  switch (animState) {
    case cAnimInactive:
      return cAnimGearUp;
    case cAnimGearUp:
      if (leave) return breakOutAnyTime ? cAnimComplete : cAnimGearDown;
      if (!baseAnimProcComplete) return cAnimGearUp;
      // Gear-up is done once the previous call's step would have left the range.
      return IsLooping() ? cAnimLoop : cAnimComplete;
    case cAnimLoop:
      // The cTrans_ values are requests and not states to stay in: EnterState answers them by
      // starting a blend, which stores cAnimInternalTransition.
      if (leave) return breakOutAnyTime ? cAnimComplete : cTrans_Loop_GearDown;
      return loopTimer > secondsUntilAltLoop ? cAnimAltLoop : cAnimLoop;
    case cAnimAltLoop:
      if (leave) return breakOutAnyTime ? cAnimComplete : cTrans_AltLoop_GearDown;
      return cAnimAltLoop;
    case cAnimGearDown:
      return baseAnimProcComplete ? cAnimComplete : cAnimGearDown;
    case cAnimInternalTransition:
      return internalTransMngr.nextState;
    default:
      return animState;
  }
}

void ComplexAnim::EnterState(int s, bool stop, bool early, float dt) {
  // Saved before it is overwritten, because gear-down has to know whether it follows a blend.
  const int from = animState;
  animState = s;
  const float sp = frameSpeed;
  switch (s) {
    case cAnimGearUp:
      if (early)
        SetAnimProps(sp * 1.1f, earliestGracefulEntryFm, IsLooping() ? animLoopStartFm : normalGracefulExitFm, false,
                     false, true);
      else if (IsLooping())
        SetAnimProps(sp, startAnimFm, animLoopStartFm, false, false, true);
      else
        SetAnimProps(sp, startAnimFm, normalGracefulExitFm, !haltAfterOneLoop, false, true);
      break;
    case cAnimLoop:
      // No jump here: the loop goes on from where gear-up stopped, so the pose does not skip. The
      // alternate loop below does jump to its own first frame.
      SetAnimProps(sp * loopSpeedMult, animLoopStartFm, animLoopEndFm, true, false, false);
      loopTimer = 0.0f;
      break;
    case cAnimAltLoop:
      SetAnimProps(sp * loopSpeedMult, animAltLoopStartFm, animAltLoopEndFm, true, false, true);
      loopTimer = 0.0f;
      break;
    case cAnimGearDown:
      // The clip stood still during the blend. Moving it to the blend's target frame makes
      // gear-down continue from the pose on screen and not from the old loop frame.
      if (from == cAnimInternalTransition) frameIndex = internalTargetIndex_;
      if (!stop) {
        // A clip that does not loop leaves by playing on to normalGracefulExitFm. A looping one
        // plays backwards from its present position until it reaches that frame, which therefore
        // serves as the low end of the range.
        if (!IsLooping())
          SetAnimProps(sp, startAnimFm, normalGracefulExitFm, false, false, false);
        else
          SetAnimProps(sp, normalGracefulExitFm, animLoopStartFm, false, true, false);
      } else if (specialPlayFlag == 2) {
        // The range is a single frame, so the next step can end it without drawing; the pose is
        // sampled here to make sure the exit frame shows.
        SetAnimProps(sp, earliestGracefulExitFm, earliestGracefulExitFm, false, false, true);
        GetRotationAtIndex(frameIndex);
      } else if (IsLooping()) {
        // A stop also plays a looping clip backwards, but only down to earliestGracefulExitFm.
        SetAnimProps(sp, earliestGracefulExitFm, animLoopStartFm, false, true, false);
      } else {
        // Within five frames of the start the clip backs out in reverse, otherwise it runs on to
        // the exit frame: with startAnimFm 0, frame 4.2 goes back and frame 6 goes forward.
        const bool nearStart = GetCurrentFrame() < float(startAnimFm + 5);
        SetAnimProps(sp, earliestGracefulEntryFm, earliestGracefulExitFm, false, nearStart, false);
      }
      break;
    case cTrans_Loop_GearDown:
    case cTrans_AltLoop_GearDown:
      // The loop can be left at any frame, so the pose is first blended to a fixed frame near the
      // loop's start, from which gear-down can play.
      StartInternalTransitionMngr(animLoopStartFm - apexLoopExitFrameOffset, cAnimGearDown, dt);
      // Full reverse inertia in advance: gear-down after the blend starts at full backward speed
      // and not with a slow turn.
      frameIntertia = -1.0f;
      break;
    default:
      break;
  }
}

void ComplexAnim::StartInternalTransitionMngr(int frame, int exitState, float) {
  animState = cAnimInternalTransition;
  // A copy is needed because resultRotations is overwritten by each frame of the blend, while the
  // manager reads its starting pose through a pointer.
  internalFrom_ = resultRotations;
  internalTargetIndex_ = Index(frame);
  // Sampled by value, so the pose on screen does not jump to the target in this frame.
  const AnimStackElement target = GetRotationAtIndexByValue(internalTargetIndex_);
  internalTransMngr.Begin(&internalFrom_, target, transitionFmSpeed, cAnimInternalTransition, exitState);
}

void ComplexAnim::Process(float dt, bool play, bool stop, bool early) {
  // The order is decide, act, then advance. DecideNextState uses the completion flag from the
  // previous call, so a state changes one call after its range has ended.
  const int s1 = DecideNextState(play, stop);
  if (s1 != animState) {
    EnterState(s1, stop, early, dt);
  } else if (animState == cAnimLoop || animState == cAnimAltLoop) {
    // Counts only calls that stay in the loop; the call that enters it sets the timer to 0.
    loopTimer += dt;
  } else if (animState == cAnimInternalTransition) {
    internalTransMngr.Process(dt);
    resultRotations = internalTransMngr.resultRotations;
  }
  // The blend shows its own pose; the clip waits where it was.
  if (animState == cAnimInternalTransition) return;
  baseAnimProcComplete = !BaseAnim::Process(dt);
}

// Estimates the time to normalGracefulExitFm at frameSpeed, with 15 percent added. For a clip of
// 60 frames at 1/60 per call, perSecond is 0.5; from 0.4 to an exit at 0.9 that is 0.5 / 0.5 x
// 1.15 = 1.15 seconds. The result turns negative beyond the exit frame.
float ComplexAnim::SecondsToEndOfAnim() const {
  const float e = Index(normalGracefulExitFm);
  const float perSecond = frameSpeed * kGameHz;
  if (perSecond <= 0.0f) return 0.0f;
  if (IsLooping()) {
    // Looping clips leave backwards, so the distance is measured the other way round, and outside
    // the running states the answer is 0.
    const bool running = (animState >= cAnimGearUp && animState <= cAnimGearDown) || animState == cAnimInternalTransition;
    return running ? (frameIndex - e) / perSecond * 1.15f : 0.0f;
  }
  return (e - frameIndex) / perSecond * 1.15f;
}

// With the exit at frame 40 and frames = 3, a one-time clip is close above 37, while a looping
// clip, which comes down to its exit, is close below 43.
bool ComplexAnim::IsCloseToEndOfAnim(int frames) const {
  const float f = GetCurrentFrame();
  return IsLooping() ? f < float(earliestGracefulExitFm + frames) : f > float(earliestGracefulExitFm - frames);
}

// Uses the same five-frame limit as the stop case of EnterState; for a looping clip everything
// below its early exit frame counts as the beginning.
bool ComplexAnim::IsCloseToBeginningOfAnim() const {
  const float f = GetCurrentFrame();
  return IsLooping() ? f < float(earliestGracefulExitFm) : f < float(startAnimFm + 5);
}

// Replaces the shown pose with the start frame; the playing position stays.
AnimStackElement* ComplexAnim::GetNormalEntryRot() { return GetRotationAtIndex(Index(startAnimFm)); }

// out needs room for 24 characters, the longest name with its terminator. The table is indexed by
// the state's number, so it has to follow the enum.
void ComplexAnim::GetAnimStateBuf(char* out) const {
  static const char* const kNames[] = {"cAnimInactive", "cAnimGearUp",   "cAnimLoop",      "cAnimAltLoop",
                                       "cAnimGearDown", "cAnimComplete", "unknown state!", "unknown state!",
                                       "cAnimInternalTransition"};
  const char* n = animState >= 0 && animState <= 8 ? kNames[animState] : "unknown state!";
  std::strcpy(out, n);
}

// --- TrickAnim ---------------------------------------------------------------

TrickAnim::TrickAnim()
    : keyPressChord(0), trickPointsStartFm(0), pastPointsStFm(false), pointsPerSecondApex(0), pointsPerSecondTweak(0),
      pointTotal(0.0f), tweakPointTotal(0.0f), isRiderSpecific(false), fallOne(-1), fallOneStartFm(0), fallOneEndFm(0),
      fallTwo(-1), fallTwoStartFm(0), fallTwoEndFm(0), fallThree(-1), fallThreeStartFm(0), fallThreeEndFm(0),
      attr_balance(0.5f), attr_strength(0.5f), attr_trickAbility(0.5f), attr_stability(0.5f) {}

void TrickAnim::Init(HyTrickAni* r) {
  if (!r) return;
  ComplexAnim::Init(r);
  keyPressChord = r->keyPressChord;
  pointsPerSecondApex = r->pointsPerSecondApex;
  pointsPerSecondTweak = r->pointsPerSecondTweak;
  trickPointsStartFm = r->trickPointsStartFm - 1;
  fallOne = r->fallOne;
  fallOneStartFm = r->fallOneStartFm;
  fallOneEndFm = r->fallOneEndFm;
  fallTwo = r->fallTwo;
  fallTwoStartFm = r->fallTwoStartFm;
  fallTwoEndFm = r->fallTwoEndFm;
  fallThree = r->fallThree;
  fallThreeStartFm = r->fallThreeStartFm;
  fallThreeEndFm = r->fallThreeEndFm;
  isRiderSpecific = r->riderSpecificTrickId != -1;
  pastPointsStFm = false;
  pointTotal = tweakPointTotal = 0.0f;
  // The ability is read here once, so it must be set before Init: 0.5 leaves the speed as it is,
  // 0.85 gives 1.14, and 0 to 1 covers 0.8 to 1.2. ComplexAnim::Init has just set frameSpeed
  // afresh, so repeated calls do not pile up.
  const float scale = 1.0f + 0.4f * (attr_trickAbility - 0.5f);
  frameSpeed *= scale;
  currentFmSpeed = frameSpeed;
}

void TrickAnim::Process(float dt, bool play, bool stop, bool early) {
  const int s0 = animState;
  ComplexAnim::Process(dt, play, stop, early);
  // Stays set until the next Init, so a clip that later plays backwards past this frame still
  // counts.
  if (GetCurrentFrame() > float(trickPointsStartFm)) pastPointsStFm = true;
  if (animState != s0) {
    if (animState == cAnimLoop) tweakPointTotal = 0.0f;
    return;
  }
  if (!pastPointsStFm) return;
  // Worked out anew from the loop timer, not added up: 100 points per second after 1.5 seconds in
  // the loop gives 150. The timer restarts when a loop is entered.
  pointTotal = float(animState == cAnimAltLoop ? pointsPerSecondTweak : pointsPerSecondApex) * loopTimer;
}

// The windows are tried in order and the first that holds the frame wins. The start belongs to a
// window and the end does not; an end of -1 leaves it open. With no match the answer is -1.
int TrickAnim::GetFallTypeForCurrentFrame() const {
  const float f = GetCurrentFrame();
  const int32_t w[3][3] = {{fallOne, fallOneStartFm, fallOneEndFm},
                           {fallTwo, fallTwoStartFm, fallTwoEndFm},
                           {fallThree, fallThreeStartFm, fallThreeEndFm}};
  for (const auto& win : w)
    if (float(win[1]) <= f && (f < float(win[2]) || win[2] == -1)) return win[0];
  return -1;
}

// --- FallingAnim -------------------------------------------------------------

FallingAnim::FallingAnim()
    : fallType(0), fallAngleMin(0.0f), fallAngleMax(0.0f), transSpeedIn(1.0f), transSpeedOut(1.0f), minHitMag(0.0f),
      maxHitMag(-1.0f), flyStartFm(0), flyEndFm(0), timeToReset(0.0f), resetTimer(0.0f), isFlying(false),
      animPlayComplete(false), willEverFly(false) {}

void FallingAnim::Init(HyFallAni* r) {
  if (!r) return;
  SetClip(r);
  fallType = r->fallType;
  fallAngleMin = r->fallAngleMin;
  fallAngleMax = r->fallAngleMax;
  // Blend lengths in frames become steps: 10 frames give 0.1, and 0 or less gives 1, a blend done
  // in one step.
  transSpeedIn = BlendStep(r->transSpeedIn);
  transSpeedOut = BlendStep(r->transSpeedOut);
  minHitMag = r->minHitMag;
  maxHitMag = r->maxHitMag;
  flyStartFm = r->flyStartFm;
  flyEndFm = r->flyEndFm;
  // Equal start and end frames mark a fall without a flying part.
  willEverFly = flyStartFm != flyEndFm;
  timeToReset = r->timeToReset;
  frameSpeed = currentFmSpeed = r->frameSpeed / kGameHz / float(std::max(1, NumFrames()));
  // Full inertia from the first call: a fall starts at full speed, without the easing of a trick.
  frameIntertia = 1.0f;
  frameIndex = 0.0f;
  resetTimer = 0.0f;
  isFlying = false;
  animPlayComplete = false;
}

void FallingAnim::Start(float dt) {
  // The whole clip plays, flying part and all, so the rider always reaches
  // the frames where he climbs back on.
  SetAnimProps(frameSpeed, 0, std::max(0, NumFrames() - 1), false, false, true);
  frameIntertia = 1.0f;
  resetTimer = 0.0f;
  animPlayComplete = false;
  Process(dt);
}

void FallingAnim::Process(float dt) {
  animPlayComplete = !BaseAnim::Process(dt);
  // The record's window is compared in its own count: flyStartFm 10 and flyEndFm 20 mean flying
  // from position 9 up to, but not including, 19.
  const float f = GetCurrentFrame() + 1.0f;  // record frames count from 1
  isFlying = willEverFly && f >= float(flyStartFm) && f < float(flyEndFm);
  resetTimer += dt;
}

// A timeToReset of 0 or less sets no time limit, and the fall then ends only with its clip.
bool FallingAnim::IsComplete() const {
  if (timeToReset > 0.0f && resetTimer > timeToReset) return true;
  return animPlayComplete;
}

// --- RidingAnim --------------------------------------------------------------

RidingAnim::RidingAnim()
    : leaningAni(nullptr), leaningCompressedAni(nullptr), leaningExtAni(nullptr), ridingBumpUpAni(nullptr),
      ridingBumpDownAni(nullptr), numSubAnims(kNumSubAnims), subAnims{}, transSpeedIn(1), transSpeedOut(1),
      eventFlags(0), currentEvent(0), miscAnimRepeatTimer(kMiscRepeatFrames), miscAnimState(cMiscInactive),
      miscAnimNumFrames(0), miscAnimFrameIndex(0), miscTransitionPerc(0.0f), buttonPressIndex(0), subdiveLastFrame(0),
      subDiveSurface(false), surfaceProgress(0.0f), popTimer(0.0f), forcePop(false), riderShiftX(0.0f),
      riderShiftY(0.0f), currentRiderZ(0.0f), collision(0.0f, 0.0f, 0.0f), oldShiftX(0.0f), oldShiftY(0.0f),
      posAtLastFrame(0.0f, 0.0f, 0.0f), velAtLastFrame(0.0f, 0.0f, 0.0f), accThisFrame(0.0f, 0.0f, 0.0f),
      attr_balance(0.5f), attr_strength(0.5f), attr_stability(0.5f), minimalRiderProcessing(false) {}

// Leaves currentFmSpeed alone: Start or Reset has to follow before the riding clip moves at its
// speed. The attributes are put back to 0.5, so a rider's own values must be set after this call.
bool RidingAnim::Init(WrapDB* db, int riding, int leaning, int bumpUp, int compressed, int extended, int bumpDown,
                      int riderId, KyrCore::ZAllocator* alloc) {
  HyAni* clips[6] = {db ? db->GetAni(riding) : nullptr,     db ? db->GetAni(leaning) : nullptr,
                     db ? db->GetAni(bumpUp) : nullptr,     db ? db->GetAni(compressed) : nullptr,
                     db ? db->GetAni(extended) : nullptr,   db ? db->GetAni(bumpDown) : nullptr};
  // All six clips are needed, since Process mixes them each frame. If one is missing the main clip
  // is cleared, which makes NumFrames 0 and turns Process into a no-op.
  for (HyAni* c : clips)
    if (!c || ClipFrames(c) <= 0) {
      KyrCore::zprintf("<< err: RidingAnim::Init: the database lacks the riding clips\n");
      SetClip(nullptr);
      return false;
    }
  SetClip(clips[0]);
  frameSpeed = clips[0]->frameSpeed / kGameHz / float(NumFrames());
  leaningAni = clips[1];
  ridingBumpUpAni = clips[2];
  leaningCompressedAni = clips[3];
  leaningExtAni = clips[4];
  ridingBumpDownAni = clips[5];
  InitSubAnims(db, riderId, alloc);
  attr_balance = attr_strength = attr_stability = 0.5f;
  ResetInternalVars();
  Vector3 none(0.0f, 0.0f, 0.0f);
  // One pass with no shift gives a first pose before the race calls Process.
  Process(1.0f / kGameHz, 0.0f, 0.0f, 0.0f, none);
  return true;
}

void RidingAnim::InitSubAnims(WrapDB* db, int riderId, KyrCore::ZAllocator* alloc) {
  // Position g holds the clips of animType g + 1, so this order is tied to the database. It also
  // sets the priority, because ProcessMiscAnims takes the first group that fits.
  static constexpr int32_t kEvents[kNumSubAnims] = {cRidingSubDive,   cRidingTurbo,       cRidingTaunt, cRidingIdle,
                                                    cRidingCelebrate, cRidingDisapointed, cRidingRaceEtc};
  numSubAnims = kNumSubAnims;
  const int n = db ? db->NumAnis() : 0;
  auto eligible = [&](const HyAni* a) {
    // A riderId of -1 fits every rider.
    return (a->riderId == -1 || a->riderId == riderId) && a->animType >= 1 && a->animType <= kNumSubAnims;
  };
  for (int g = 0; g < kNumSubAnims; ++g) {
    SubAnim& s = subAnims[g];
    s = SubAnim{};
    s.subAnimEvent = kEvents[g];
    int count = 0;
    // Counts first and fills in a second pass, so each array gets exactly the size it needs.
    for (int i = 0; i < n; ++i)
      if (const HyAni* a = db->GetAni(i); eligible(a) && a->animType == g + 1) ++count;
    if (count == 0 || !alloc) continue;
    const unsigned u = unsigned(count);
    s.subAniArr = static_cast<Ani**>(alloc->zmalloc(u * sizeof(Ani*)));
    s.keyPressChords = static_cast<int32_t*>(alloc->zmalloc(u * 4));
    s.frameSpeeds = static_cast<float*>(alloc->zmalloc(u * 4));
    s.transSpeedIn = static_cast<int32_t*>(alloc->zmalloc(u * 4));
    s.transSpeedOut = static_cast<int32_t*>(alloc->zmalloc(u * 4));
    // The arrays are read with one shared index, so if a single one is missing the whole group is
    // left empty.
    if (!s.subAniArr || !s.keyPressChords || !s.frameSpeeds || !s.transSpeedIn || !s.transSpeedOut) {
      KyrCore::zprintf("<< err: RidingAnim::InitSubAnims: no memory for %d clips\n", count);
      s = SubAnim{};
      s.subAnimEvent = kEvents[g];
      continue;
    }
    for (int i = 0; i < n; ++i) {
      HyAni* a = db->GetAni(i);
      if (!eligible(a) || a->animType != g + 1) continue;
      const int k = s.numSubAni++;
      s.subAniArr[k] = a;
      s.keyPressChords[k] = a->keypress;
      // Still in clip frames per second; StartSubAnim converts it when the clip's length is at
      // hand.
      s.frameSpeeds[k] = a->frameSpeed;
      s.transSpeedIn[k] = a->transSpeedIn;
      s.transSpeedOut[k] = a->transSpeedOut;
    }
  }
}

void RidingAnim::ResetInternalVars() {
  const Vector3 zero(0.0f, 0.0f, 0.0f);
  posAtLastFrame = velAtLastFrame = accThisFrame = collision = zero;
  riderShiftX = riderShiftY = oldShiftX = oldShiftY = currentRiderZ = 0.0f;
  eventFlags = currentEvent = 0;
  miscAnimState = cMiscInactive;
  miscAnimRepeatTimer = kMiscRepeatFrames;
  miscTransitionPerc = 0.0f;
  miscAnimNumFrames = miscAnimFrameIndex = 0;
  buttonPressIndex = 0;
  subdiveLastFrame = 0;
  subDiveSurface = forcePop = false;
  surfaceProgress = popTimer = 0.0f;
  activeSubAnim.SetClip(nullptr);
}

void RidingAnim::Reset() {
  ResetInternalVars();
  Start();
}

void RidingAnim::Start() {
  // Keeps the present position in the loop and sets only speed and range. Full inertia then skips
  // the easing.
  SetAnimProps(frameSpeed, 0.0f, 1.0f, true, false, false);
  frameIntertia = 1.0f;
}

void RidingAnim::SetRiderInfo(float shiftX, float shiftY, float riderZ, Vector3& coll) {
  riderShiftX = shiftX;
  riderShiftY = shiftY;
  currentRiderZ = riderZ;
  collision = coll;
}

void RidingAnim::Process(float dt, float shiftX, float shiftY, float riderZ, Vector3& coll) {
  SetRiderInfo(shiftX, shiftY, riderZ, coll);
  Process(dt);
}

void RidingAnim::ProcessRiderPhysics(float) {
  // Follows a point one unit up the rider's own z axis, so tilting counts as motion too.
  // Velocities are distances per call; dt is not used.
  const KyrMath::Vector4 p4 = riderMTX * KyrMath::Vector4(0.0f, 0.0f, 1.0f, 1.0f);
  const Vector3 p(p4.x, p4.y, p4.z);
  const Vector3 v = p - posAtLastFrame;
  // Position and velocity are still tracked, so the return to full processing does not see one
  // huge jump.
  if (minimalRiderProcessing) {
    posAtLastFrame = p;
    velAtLastFrame = v;
    accThisFrame = Vector3(0.0f, 0.0f, 0.0f);
    return;
  }
  // The change of velocity in the rider's frame, turned -90 degrees about z
  // and negated: the push the rider feels.
  const Vector3 w = v - velAtLastFrame;
  // For a rotation the transpose is the inverse, so this takes the world vector into the rider's
  // frame.
  const Vector3 local = KyrMath::Matrix33(riderMTX).Transpose() * w;
  const Vector3 a(-local.y, local.x, -local.z);
  const Vector3 d = accThisFrame - a;
  const float d2 = d * d;
  // Follows small changes by 15 percent per call and large ones by less, which damps sudden
  // knocks. The two cases meet at d2 = 0.00025, where 0.0005 / d2 x 0.075 is also 0.15; at d2 =
  // 0.001 the share is only 0.0375.
  const float k = d2 > 0.00025f ? 0.0005f / d2 * 0.075f : 0.15f;
  accThisFrame = accThisFrame * (1.0f - k) + a * k;
  posAtLastFrame = p;
  velAtLastFrame = v;
}

void RidingAnim::Process(float dt) {
  if (NumFrames() <= 0 || minimalRiderProcessing) return;
  // Has to come before the smoothing below, because it may add to riderShiftX.
  ProcessSubDive();
  // The share of the old shift kept per call: balance 0.5 gives 0.8, balance 0.9 gives 0.672, so a
  // better balanced rider answers the stick sooner.
  const float k = 0.8f * (1.0f - 0.4f * (attr_balance - 0.5f));
  oldShiftX = riderShiftX * (1.0f - k) + oldShiftX * k;
  oldShiftY = riderShiftY * (1.0f - k) + oldShiftY * k;

  // Acceleration counts less the faster the rider moves: a squared velocity of 0.845 gives 0.5,
  // and the limits are 0.75 at rest and 0.05 at high speed.
  float q = std::clamp((1.69f - velAtLastFrame * velAtLastFrame) / 1.69f, 0.05f, 0.75f);
  // Surfacing starts at 4.1, where the acceleration has no effect on the lean; it comes back as
  // the progress runs down.
  if (subDiveSurface) q *= 1.0f - surfaceProgress / 4.1f;
  const Vector2 lean((accThisFrame.x * q + oldShiftX * 0.02f) * 0.5f, (accThisFrame.y * q + oldShiftY * 0.02f) * 0.5f);
  // The leaning clips are indexed by direction and not by time: one clip is one full turn, so a
  // lean along +x is its start and along +y a quarter of the way in.
  const float t = RadianAngleFromVector(lean.Normalized()) / (2.0f * kPi);
  // How far to lean: a lean vector of length 0.008 already gives 1, the full leaning pose.
  const float m = std::sqrt(lean * lean) * 125.0f;
  const float b = std::clamp(accThisFrame.z * 125.0f, -1.0f, 1.0f);

  // The riding clip loops at its own speed; the bumps follow it.
  BaseAnim::Process(dt);
  // Three slots are enough: two riding poses are merged into one, two leaning poses join it and
  // are merged, and the last blend merges the remaining two.
  AnimStackElement scratch[3];
  AnimStack stack(scratch, 3);
  stack.Init();
  bool ok = PushClipPose(stack, ani, frameIndex, animName);
  ok = ok && PushClipPose(stack, b <= 0.0f ? ridingBumpDownAni : ridingBumpUpAni, frameIndex, animName);
  // The weight is the share of the pose below: b = -0.25 keeps 0.75 of the riding clip and takes
  // 0.25 of the bump-down clip. b = 0 shows no bump, so changing clips at the sign does not jump.
  ok = ok && stack.Interpolate(b <= 0.0f ? b + 1.0f : 1.0f - b);
  ok = ok && PushClipPose(stack, leaningAni, t, animName);
  ok = ok && PushClipPose(stack, b <= 0.0f ? leaningCompressedAni : leaningExtAni, t, animName);
  ok = ok && stack.Interpolate(b <= 0.0f ? b + 1.0f : 1.0f - b);
  // Upright against leaning: m = 0.3 shows 0.7 of the riding mix, and from m = 1 on only the lean
  // is seen.
  AnimStackElement* pose = ok ? stack.Interpolate(1.0f - std::min(1.0f, m)) : nullptr;
  if (pose) std::memcpy(static_cast<void*>(&resultRotations), pose, sizeof resultRotations);
  ProcessMiscAnims(dt);
}

void RidingAnim::ProcessSubDive() {
  const bool moving = velAtLastFrame * velAtLastFrame > 0.3f;
  if (eventFlags & cRidingSubDive) {
    if (moving) {
      subdiveLastFrame = 1;
      // A shift below 0.25 during the dive arms the pop that plays when the dive ends.
      if (riderShiftX < 0.25f) forcePop = true;
    }
  } else if (subdiveLastFrame) {
    // Reached once, on the first call without the dive flag: a running extra clip is blended out
    // and surfacing begins.
    subdiveLastFrame = 0;
    if (miscAnimState == cMiscTransitionIn || miscAnimState == cMiscPlaying) {
      miscAnimState = cMiscTransitionOut;
      miscTransitionPerc = 0.0f;
    }
    transSpeedOut = 5;
    subDiveSurface = true;
    popTimer = 1.0f;
    surfaceProgress = 4.1f;
  }
  if (!subDiveSurface) return;
  // The push on the shift shrinks by 0.1 per call from 4.1, which takes about 41 calls. If the pop
  // was not armed, the block below ends surfacing in the same call.
  if (forcePop && surfaceProgress > 0.0f) {
    riderShiftX += surfaceProgress;
    surfaceProgress = std::max(0.0f, surfaceProgress - 0.1f);
  }
  if (!forcePop || surfaceProgress <= 0.0f) {
    subDiveSurface = false;
    forcePop = false;
    surfaceProgress = 0.0f;
  }
}

// k must be below the group's numSubAni, as the arrays are read without a check.
void RidingAnim::StartSubAnim(const SubAnim& g, int k) {
  Ani* clip = g.subAniArr[k];
  activeSubAnim.SetClip(clip);
  activeSubAnim.frameSpeed = g.frameSpeeds[k] / kGameHz / float(std::max(1, activeSubAnim.NumFrames()));
  activeSubAnim.SetAnimProps(activeSubAnim.frameSpeed, 0.0f, 1.0f, false, false, true);
  activeSubAnim.frameIntertia = 1.0f;
  miscAnimNumFrames = activeSubAnim.NumFrames();
  // At least 1, since the blend steps divide by these.
  transSpeedIn = std::max(1, g.transSpeedIn[k]);
  transSpeedOut = std::max(1, g.transSpeedOut[k]);
  currentEvent = g.subAnimEvent;
  miscAnimState = cMiscTransitionIn;
  miscTransitionPerc = 0.0f;
}

void RidingAnim::CompleteSubAnim() {
  miscAnimState = cMiscInactive;
  currentEvent = 0;
  // Event clips wait until this has run down; a clip picked by button does not look at it.
  miscAnimRepeatTimer = kMiscRepeatFrames;
}

// Drops the clip without blending it out, so the next pose is the plain riding mix.
void RidingAnim::CancelSubAnim() {
  currentEvent = 0;
  miscAnimRepeatTimer = kMiscRepeatFrames;
  miscAnimState = cMiscInactive;
}

void RidingAnim::SetEventFlag(int flag, bool on) {
  if (on)
    eventFlags |= flag;
  else
    eventFlags &= ~flag;
}

void RidingAnim::ProcessMiscAnims(float dt) {
  if (miscAnimState == cMiscInactive && currentEvent == 0) {
    // An event needs the repeat timer at 0, which keeps a flag that is set every frame from
    // restarting its clip at once.
    const bool byEvent = eventFlags != 0 && miscAnimRepeatTimer == 0;
    const bool moving = velAtLastFrame * velAtLastFrame >= 0.3f;
    const SubAnim* chosen = nullptr;
    int clip = 0;
    // The first group in table order wins and its first clip is played. A dive also needs speed.
    if (byEvent)
      for (const SubAnim& g : subAnims)
        if ((eventFlags & g.subAnimEvent) && g.numSubAni > 0 && (g.subAnimEvent != cRidingSubDive || moving)) {
          chosen = &g;
          break;
        }
    // The button is looked at only when no event has chosen a clip.
    if (!chosen && buttonPressIndex != 0)
      for (const SubAnim& g : subAnims) {
        for (int k = 0; k < g.numSubAni && !chosen; ++k)
          if (g.keyPressChords[k] == buttonPressIndex && (g.subAnimEvent != cRidingSubDive || moving)) {
            chosen = &g;
            clip = k;
          }
        if (chosen) break;
      }
    if (chosen) StartSubAnim(*chosen, clip);
  }

  if (miscAnimState >= cMiscTransitionIn && miscAnimState <= cMiscTransitionOut) {
    // Copied because the blends below read the riding pose while writing resultRotations.
    const AnimStackElement riding = resultRotations;
    const bool playing = activeSubAnim.Process(dt);
    const AnimStackElement& sub = activeSubAnim.resultRotations;
    switch (miscAnimState) {
      case cMiscTransitionIn:
        // The percentage is the extra clip's share. With transSpeedIn 4 the calls show 0, 0.25,
        // 0.5, 0.75 and 1, and the fifth moves on to playing.
        BlendPoses(sub, riding, miscTransitionPerc, &resultRotations);
        miscTransitionPerc += 1.0f / float(transSpeedIn);
        if (miscTransitionPerc > 1.0f) miscAnimState = cMiscPlaying;
        break;
      case cMiscPlaying:
        resultRotations = sub;
        // Starts fading early enough to end along with the clip: 5 frames at 0.02 per call begin
        // past 0.9.
        if (activeSubAnim.frameIndex > 1.0f - float(transSpeedOut) * activeSubAnim.currentFmSpeed) {
          miscAnimState = cMiscTransitionOut;
          miscTransitionPerc = 0.0f;
        }
        break;
      case cMiscTransitionOut:
        // The poses change places against the blend in, so the growing percentage is now the
        // riding pose's share.
        BlendPoses(riding, sub, miscTransitionPerc, &resultRotations);
        miscTransitionPerc += 1.0f / float(transSpeedOut);
        if (miscTransitionPerc > 1.0f) miscAnimState = cMiscAnimComplete;
        break;
    }
    // A clip that has run out ends the overlay, even in the middle of a blend.
    if (!playing) miscAnimState = cMiscAnimComplete;
  }
  if (miscAnimState == cMiscAnimComplete) CompleteSubAnim();

  if (miscAnimRepeatTimer > 0) --miscAnimRepeatTimer;
  // Flags last for one call, so an event that goes on, such as a dive, has to be set again before
  // each Process.
  eventFlags = 0;
}

// Samples the end of the riding clip into the shown pose without moving the playing position.
AnimStackElement* RidingAnim::GetNormalEntryRot() { return GetRotationAtIndex(1.0f); }

// --- presentation copies -----------------------------------------------------

WrapDB* NewWrapHyPresentationAniDB(KyrCore::ZAllocator& alloc, int n) {
  if (n < 0) n = 0;
  auto* db = static_cast<WrapDB*>(alloc.zmallocAligned(sizeof(WrapDB), 4));
  auto* sec = static_cast<WrapHyPresentationAniDB*>(alloc.zmallocAligned(sizeof(WrapHyPresentationAniDB), 4));
  auto* recs = n ? static_cast<HyPresentationAni*>(alloc.zmallocAligned(unsigned(n) * sizeof(HyPresentationAni), 4))
                 : nullptr;
  // With n = 0 there is no record array, which is not an error: the result is a valid empty
  // database.
  if (!db || !sec || (n && !recs)) {
    KyrCore::zprintf("<< err: NewWrapHyPresentationAniDB: no memory for %d records\n", n);
    return nullptr;
  }
  // Zeroed memory leaves the other sections and each record's clip data unset until
  // CopyAndAssignPresAni fills a slot.
  std::memset(static_cast<void*>(db), 0, sizeof *db);
  std::memset(static_cast<void*>(sec), 0, sizeof *sec);
  if (recs) std::memset(static_cast<void*>(recs), 0, unsigned(n) * sizeof(HyPresentationAni));
  sec->sizeOfSingleClassHeader = int32_t(sizeof(HyPresentationAni));
  sec->numClassInstances = n;
  sec->totalSizeOfClass = -1;
  sec->objBp.set(recs);
  db->wrapHyPresentationAniDB.set(sec);
  return db;
}

// Copies the record, its name and its frames into memory from alloc, so that the slot in db has
// its own. A negative budget means no limit; otherwise frames are dropped from the end until the
// data fits.
bool CopyAndAssignPresAni(KyrCore::ZAllocator& alloc, WrapDB* db, const HyPresentationAni* clip, int index,
                          int budget) {
  if (!db || !clip || index < 0 || index >= db->NumPresentationAnis()) return false;
  const KyrEngine::ZAniHeader* h = clip->data.get();
  if (!h) return false;
  const char* name = clip->name ? clip->name.get() : "";
  const uint32_t frameBytes = h->FrameSize();
  int frames = h->NumFrames();
  uint32_t size = 4u + uint32_t(frames) * frameBytes;
  if (budget >= 0 && size > uint32_t(budget)) {
    // The extra 1 covers the division's lost remainder. With 12 frames of 100 bytes the size is
    // 1204; a budget of 1000 is exceeded by 204, so 204 / 100 + 1 = 3 frames go and 904 bytes
    // remain.
    const int chop = std::min(frames, int((size - uint32_t(budget)) / frameBytes) + 1);
    frames -= chop;
    size = 4u + uint32_t(frames) * frameBytes;
    KyrCore::zprintf("################################################################\n");
    KyrCore::zprintf("!!!!!!warning %d frames chopped from pres anim %s\n", chop, name);
    KyrCore::zprintf("################################################################\n");
  }
  const size_t nameLen = std::strlen(name) + 1;
  auto* data = static_cast<uint8_t*>(alloc.zmallocAligned(size, 4));
  auto* nameCopy = static_cast<char*>(alloc.zmalloc(unsigned(nameLen)));
  if (!data || !nameCopy) {
    KyrCore::zprintf("<< err: CopyAndAssignPresAni: no memory for %s\n", name);
    return false;
  }
  // Takes the 4 header bytes and the first frames, as many as the size allows.
  std::memcpy(data, h, size);
  auto* copyHeader = reinterpret_cast<KyrEngine::ZAniHeader*>(data);
  // The copied header still holds the source's frame count, which may be too high after a cut. For
  // 16-bit clips the packing constant is part of the stored number and has to be added again, or
  // the copy would be read in the wrong format.
  copyHeader->numFrame = uint16_t(h->Is16Bit() ? frames + KyrEngine::ZAniHeader::c16BitPacking : frames);
  std::memcpy(nameCopy, name, nameLen);
  HyPresentationAni* r = db->wrapHyPresentationAniDB->Get(index);
  *r = *clip;
  // Has to follow the assignment of the whole record, which brings the source's name and data
  // along; these two lines point the slot at its own copies.
  r->name.set(nameCopy);
  r->data.set(copyHeader);
  return true;
}
