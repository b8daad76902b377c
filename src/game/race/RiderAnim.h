// The rider's clip players: the pieces the animating rider (AnimatingRider.h)
// and the presentation riders pose their skeletons with.
//
// - BaseAnim plays a frame range of one clip of the animation database and
//   samples it into its own pose (`resultRotations`).
// - ComplexAnim plays a staged clip: gear-up, apex loop, alternative loop,
//   gear-down; TrickAnim adds the trick's chord, points and fall windows.
// - FallingAnim plays a fall; RidingAnim makes the riding pose from the
//   craft's motion (leaning, bumps) and plays the short sub-animations
//   (taunts, turbo, sub-dive) over it.
// - AnimTransitionManager blends one pose into another over a number of
//   frames; the rider's six transitions derive from it.
//
// Positions in a clip are fractions of the clip (`frameIndex` 0..1, frame =
// fraction x frame count); the records' frame numbers count from 1 and are
// kept from 0. Speeds are fractions of the clip per game frame: the record's
// frames per second / 30 / frame count. Every player advances one step per
// call whatever the time step.
//
// Nothing here allocates except RidingAnim::InitSubAnims (the sub-animation
// tables, from the allocator it is given) and the presentation-record copies
// at the end of this header. A player without a clip does nothing; a position
// outside the clip is reported and clamped into it. Poses are blended on the
// engine's pose stack (AnimLib) in storage of the caller's stack.
#pragma once

#include <cstdint>

#include "common/Animation/AnimLib/AnimStack.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"
#include "game/race/RiderAnimDB.h"

namespace KyrCore {
class ZAllocator;
}

// Blends two poses with the stack's weight convention: w = 0 gives `top`,
// w = 1 gives `lower`. `out` may be either input.
void BlendPoses(const AnimStackElement& lower, const AnimStackElement& top, float w, AnimStackElement* out);

class BaseAnim {
 public:
  BaseAnim();

  // Frames are divided by the clip's frame count; start and end are the
  // fractions played, `jumpToStart` moves the position to the first one
  // (the last one when reversed).
  void SetAnimProps(float speed, int startFrame, int endFrame, bool loop, bool reverse, bool jumpToStart);
  void SetAnimProps(float speed, float startIndex, float endIndex, bool loop, bool reverse, bool jumpToStart);
  // One step; false at the end of a range that does not loop (the position
  // stays) and without a clip.
  bool Process(float dt);
  AnimStackElement* GetRotationAtIndex(float index);
  AnimStackElement GetRotationAtIndexByValue(float index);
  AnimStackElement* GetRotationAtFrame(int frame);
  float GetCurrentFrame() const;
  int NumFrames() const;
  void SetFrameImmediate(float index);
  void SetAnimName(const char* name);
  // The clip of a record (its name becomes the player's).
  void SetClip(Ani* clip);

  Ani* ani;
  AnimStackElement resultRotations;
  char animName[32];
  int32_t animDBIndex;
  float frameSpeed;
  float currentFmSpeed;
  float startFrameToPlay;
  float endFrameToPlay;
  float frameIndex;
  bool loop;
  bool playInReverse;
  float frameIntertia;
};

class AnimTransitionManager : public BaseAnim {
 public:
  AnimTransitionManager();
  virtual ~AnimTransitionManager() = default;
  // One blend step of `transitionSpeed`; `nextState` becomes the exit state
  // once the blend is complete.
  virtual void Process(float dt);
  virtual void Start() {}

  // Sets the poses and the speed and puts the blend at 0.
  void Begin(AnimStackElement* from, const AnimStackElement& to, float speed, int entryState, int exitState);
  // Blends `transFromRotations` into `transToRotations` at the current index.
  void BlendNow();

  int32_t nextState;
  AnimStackElement* transFromRotations;
  AnimStackElement transToRotations;
  float transitionIndex;
  float transitionSpeed;
  int32_t transEntryState;
  int32_t transExitState;
};

class ComplexAnim : public BaseAnim {
 public:
  enum AnimState {
    cAnimInactive = 0,
    cAnimGearUp = 1,
    cAnimLoop = 2,
    cAnimAltLoop = 3,
    cAnimGearDown = 4,
    cAnimComplete = 5,
    cTrans_Loop_GearDown = 6,
    cTrans_AltLoop_GearDown = 7,
    cAnimInternalTransition = 8,
  };
  enum AnimationPlayFlags { cPlayComplexLoop = 0, cPlaySimpleOneTime = 1 };

  ComplexAnim();
  ComplexAnim(const ComplexAnim& o) { *this = o; }
  // A copy plays on where the original was (its loop-exit blend included).
  ComplexAnim& operator=(const ComplexAnim& o);
  void Init(HyTrickAni* rec);
  void Init(HyPresentationAni* rec);
  void Start(float dt);
  void StartEarly(float dt);
  void Process(float dt, bool play, bool stop, bool early);
  float SecondsToEndOfAnim() const;
  bool IsCloseToEndOfAnim(int frames) const;
  bool IsCloseToBeginningOfAnim() const;
  bool ReadyToTransitionToAltLoop() const { return secondsUntilAltLoop < loopTimer; }
  bool IsBaseAnimProcComplete() const { return baseAnimProcComplete; }
  AnimStackElement* GetNormalEntryRot();
  // The state's name; "unknown state!" for the loop-exit blends.
  void GetAnimStateBuf(char* out) const;
  bool IsLooping() const { return specialPlayFlag != cPlaySimpleOneTime; }

  int32_t specialPlayFlag;
  int32_t startAnimFm;
  int32_t animLoopStartFm;
  int32_t animLoopEndFm;
  float secondsUntilAltLoop;
  int32_t animAltLoopStartFm;
  int32_t animAltLoopEndFm;
  int32_t earliestGracefulEntryFm;
  int32_t earliestGracefulExitFm;
  int32_t normalGracefulExitFm;
  float loopTimer;
  int32_t animState;
  bool baseAnimProcComplete;
  bool haltAfterOneLoop;
  bool breakOutAnyTime;
  float loopSpeedMult;
  float transitionFmSpeed;
  float earlyEntryPercentSpeedup;
  int32_t apexLoopExitFrameOffset;
  int32_t soundStartFrame;
  int32_t soundId;
  AnimTransitionManager internalTransMngr;

 protected:
  // The pose the loop-exit blend starts from and the position it ends at.
  AnimStackElement internalFrom_;
  float internalTargetIndex_;

  // The common part of both Init forms.
  void InitClip(Ani* clip, float recordFrameSpeed);
  int DecideNextState(bool play, bool stop) const;
  void EnterState(int s, bool stop, bool early, float dt);
  void StartInternalTransitionMngr(int frame, int exitState, float dt);
  // The frame as a fraction of the clip.
  float Index(int frame) const;
};

class TrickAnim : public ComplexAnim {
 public:
  TrickAnim();
  void Init(HyTrickAni* rec);
  void Process(float dt, bool play, bool stop, bool early);
  int GetFallTypeForCurrentFrame() const;
  bool DoesChordActivate(int chord) const { return chord == keyPressChord; }
  float GetTransitionFmSpeed() const { return transitionFmSpeed; }
  void GetTrickStateBuf(char* out) const { GetAnimStateBuf(out); }

  int32_t keyPressChord;
  int32_t trickPointsStartFm;
  bool pastPointsStFm;
  int32_t pointsPerSecondApex;
  int32_t pointsPerSecondTweak;
  float pointTotal;
  float tweakPointTotal;
  bool isRiderSpecific;
  int32_t fallOne, fallOneStartFm, fallOneEndFm;
  int32_t fallTwo, fallTwoStartFm, fallTwoEndFm;
  int32_t fallThree, fallThreeStartFm, fallThreeEndFm;
  float attr_balance;
  float attr_strength;
  float attr_trickAbility;
  float attr_stability;
};

class FallingAnim : public BaseAnim {
 public:
  FallingAnim();
  void Init(HyFallAni* rec);
  void Start(float dt);
  void Process(float dt);
  bool IsComplete() const;

  int32_t fallType;
  float fallAngleMin;
  float fallAngleMax;
  float transSpeedIn;
  float transSpeedOut;
  float minHitMag;
  float maxHitMag;
  int32_t flyStartFm;
  int32_t flyEndFm;
  float timeToReset;
  float resetTimer;
  bool isFlying;
  bool animPlayComplete;
  bool willEverFly;
  KyrMath::Vector3 fallPos;
  KyrMath::Vector3 fallVel;
};

// The riding pose: the riding clip loops at its record's speed and the bump
// clips are sampled where it is; the leaning clips are sampled at the lean's
// direction (a fraction of the lean loop) and blended in by its size.
class RidingAnim : public BaseAnim {
 public:
  enum SubAnimEventFlag {
    cRidingSubDive = 1,
    cRidingTurbo = 16,
    cRidingTaunt = 32,
    cRidingIdle = 64,
    cRidingCelebrate = 128,
    cRidingDisapointed = 256,
    cRidingRaceEtc = 512,
  };
  enum MiscSubAnimState {
    cMiscInactive = 0,
    cMiscTransitionIn = 1,
    cMiscPlaying = 2,
    cMiscTransitionOut = 3,
    cMiscAnimComplete = 4,
  };
  static constexpr int kNumSubAnims = 7;
  static constexpr int kMiscRepeatFrames = 30;

  // One sub-animation group: the clips raised by one event.
  struct SubAnim {
    int32_t subAnimEvent;
    int32_t numSubAni;
    Ani** subAniArr;
    int32_t* keyPressChords;
    float* frameSpeeds;
    int32_t* transSpeedIn;
    int32_t* transSpeedOut;
  };

  RidingAnim();
  // The clips are the plain records at the given positions. False, with a
  // diagnostic, when the database has fewer plain records than asked for.
  bool Init(WrapDB* db, int riding, int leaning, int bumpUp, int compressed, int extended, int bumpDown, int riderId,
            KyrCore::ZAllocator* alloc);
  void InitSubAnims(WrapDB* db, int riderId, KyrCore::ZAllocator* alloc);
  void Reset();
  void Start();
  void Process(float dt, float shiftX, float shiftY, float riderZ, KyrMath::Vector3& collision);
  void Process(float dt);
  void SetRiderInfo(float shiftX, float shiftY, float riderZ, KyrMath::Vector3& collision);
  void ProcessRiderPhysics(float dt);
  void CancelSubAnim();
  void SetEventFlag(int flag, bool on);
  void SetRidingEventFlag(int flag, bool on) { SetEventFlag(flag, on); }
  AnimStackElement* GetNormalEntryRot();

  Ani* leaningAni;
  Ani* leaningCompressedAni;
  Ani* leaningExtAni;
  Ani* ridingBumpUpAni;
  Ani* ridingBumpDownAni;
  int32_t numSubAnims;
  SubAnim subAnims[kNumSubAnims];
  BaseAnim activeSubAnim;
  int32_t transSpeedIn;
  int32_t transSpeedOut;
  int32_t eventFlags;
  int32_t currentEvent;
  int32_t miscAnimRepeatTimer;
  int32_t miscAnimState;
  int32_t miscAnimNumFrames;
  int32_t miscAnimFrameIndex;
  float miscTransitionPerc;
  int32_t buttonPressIndex;
  int32_t subdiveLastFrame;
  bool subDiveSurface;
  float surfaceProgress;
  float popTimer;
  bool forcePop;
  float riderShiftX;
  float riderShiftY;
  float currentRiderZ;
  KyrMath::Vector3 collision;
  float oldShiftX;
  float oldShiftY;
  KyrMath::Matrix44 riderMTX;
  KyrMath::Vector3 posAtLastFrame;
  KyrMath::Vector3 velAtLastFrame;
  KyrMath::Vector3 accThisFrame;
  float attr_balance;
  float attr_strength;
  float attr_stability;
  bool minimalRiderProcessing;

 private:
  void ResetInternalVars();
  void ProcessSubDive();
  void ProcessMiscAnims(float dt);
  void StartSubAnim(const SubAnim& group, int clip);
  void CompleteSubAnim();
};

// The angle of (x, y) in 0..2 pi: (0, 0) and (1, 0) give 0.
float RadianAngleFromVector(const KyrMath::Vector2& v);

// A database holding only a presentation section with room for n records
// (all empty), for the riders of an in-game presentation; null when the
// allocator gives no memory.
WrapDB* NewWrapHyPresentationAniDB(KyrCore::ZAllocator& alloc, int n);
// Copies clip into record `index` of db's presentation section: a new record
// with a copy of the name and of the clip data. Data over `budget` bytes
// loses frames from its end (with a warning). Nothing for an index beyond
// the table; false when nothing was copied.
bool CopyAndAssignPresAni(KyrCore::ZAllocator& alloc, WrapDB* db, const HyPresentationAni* clip, int index,
                          int budget);
