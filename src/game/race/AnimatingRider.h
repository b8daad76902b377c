// The rider on a racer's craft: a skinned skeleton posed each frame by the
// riding, trick or fall clip player (RiderAnim.h) or by a transition that
// blends two of them, chosen by a nine-state machine from the craft's motion,
// the trick chord and the clips' own timing.
//
// The world creates one per player, calls Init once with the rider model,
// the animation database and the rider id, and Reset at every craft reset.
// Each frame it writes the craft's state into the rider (craftModelMTX,
// heightAboveWater, goingUp, shiftX/Y, externalFall with collision, the
// turbo and sub-dive events, riderSpecTricksEnabled, SetRiderExternalVel),
// the player or the CPU adapter sets buttonPressIndex, and the world calls
// Process, then hands GetRiderHipPos to the craft in trick and fall states,
// and calls SetupDisplay and Display for the picture.
//
// The rider owns its skeleton's bone arrays and its trick and fall tables
// (from the allocator given to Init); the clips stay in the database. A
// database without tricks gives a rider that never tricks; a fall that
// finds no clip is not taken. Init with a null model leaves the rider
// unbound: Process and SetupDisplay then do nothing.
#pragma once

#include <cstdint>

#include "common/KyrGame/ZBaseGuy.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"
#include "game/race/RiderAnim.h"

namespace KyrCore {
class ZAllocator;
}
namespace KyrEngine {
class EssentialCamera;
class RenderContext;
class VifDmaConstructor;
struct ZModel;
}  // namespace KyrEngine

// Debounces a requested value: a change is taken once the same request has
// been seen `numTickDelay` times in a row.
class StateJitterManager {
 public:
  static constexpr int kHistory = 30;

  StateJitterManager();
  // History and current state `s`, delay `delay`.
  void Reset(int s, int delay);
  int RequestingState(int s);
  void PushRequestedState(int s);
  bool AllStatesEqual(int s) const;
  void FillHistory(int s);

  int32_t currentState;
  int32_t numTickDelay;
  int32_t stateHistory[kHistory];
};

// The six transitions of the rider.
class TrnsMgrRidingToTrick : public AnimTransitionManager {
 public:
  void Start(RidingAnim* from, TrickAnim* to);
  void Process(float dt) override { Process(dt, true); }
  void Process(float dt, bool requested);
  RidingAnim* riding = nullptr;
  TrickAnim* trick = nullptr;
  int32_t transitionState = 0;
};

class TrnsMgrTrickToTrick : public AnimTransitionManager {
 public:
  void Start(TrickAnim* from, TrickAnim* to, float dt);
  void Process(float dt) override { Process(dt, true); }
  void Process(float dt, bool requested);
  TrickAnim* fromTrick = nullptr;
  TrickAnim* toTrick = nullptr;
  int32_t transitionState = 0;

 private:
  void BlendStep(float dt);
};

class TrnsMgrTrickToRiding : public AnimTransitionManager {
 public:
  void Start(TrickAnim* from, RidingAnim* to);
  void Process(float dt) override;
  TrickAnim* trick = nullptr;
  RidingAnim* riding = nullptr;
  int32_t transitionState = 0;
};

class TrnsMgrTrickToFalling : public AnimTransitionManager {
 public:
  void Start(TrickAnim* from, FallingAnim* to);
  void Process(float dt) override;
  TrickAnim* trick = nullptr;
  FallingAnim* fall = nullptr;
  int32_t transitionState = 0;
};

class TrnsMgrRidingToFalling : public AnimTransitionManager {
 public:
  void Start(RidingAnim* from, FallingAnim* to, float dt);
  void Process(float dt) override;
  RidingAnim* riding = nullptr;
  FallingAnim* fall = nullptr;
  int32_t transitionState = 0;
};

class TrnsMgrFallingToRiding : public AnimTransitionManager {
 public:
  void Start(RidingAnim* to, FallingAnim* from);
  void Process(float dt) override;
  RidingAnim* riding = nullptr;
  FallingAnim* fall = nullptr;
  int32_t transitionState = 0;
};

class AnimatingRider {
 public:
  enum AnimState {
    cRidingState = 0,
    cTrickState = 1,
    cFallingState = 2,
    cTransitionRidingToTrick = 3,
    cTransitionTrickToTrick = 4,
    cTransitionTrickToRiding = 5,
    cTransitionTrickToFalling = 6,
    cTransitionRidingToFalling = 7,
    cTransitionFallingToRiding = 8,
  };
  enum RiderFlags { cAnimRiderNoTrickReq = -1, cAnimRiderSimDelay = 3 };

  AnimatingRider();

  // Binds the model (nothing without one), reads the database for this
  // rider, sets the attributes to 0.5 and resets.
  void Init(KyrEngine::ZModel* model, WrapDB* db, KyrCore::ZAllocator* alloc, int riderId);
  void InitAnimDB(WrapDB* db, KyrCore::ZAllocator* alloc);
  void Reset();
  void Process(float dt);
  void SetupDisplay();
  void Display(KyrEngine::RenderContext* rc, KyrEngine::VifDmaConstructor* vdc, bool uploadMicrocode);
  int CheckIsCulled(const KyrEngine::EssentialCamera* cam) { return racerBaseGuy.CheckIsCulled(cam); }
  void UpdateVisibility(const KyrMath::Box3* box, const KyrEngine::EssentialCamera** cams, int n) {
    racerBaseGuy.UpdateVisibility(box, cams, n);
  }
  void SetRiderModel(KyrEngine::ZModel* model);
  void SetSkinOffset(float s) { racerBaseGuy.SetSkinOffset(s); }

  void SetBalance(float v);
  void SetStrength(float v);
  void SetTrickAblity(float v);
  void SetStablity(float v);

  void SetTurbo() { ridingAnim.SetEventFlag(RidingAnim::cRidingTurbo, true); }
  void SetSubDiving() { ridingAnim.SetEventFlag(RidingAnim::cRidingSubDive, true); }
  void SetRiderExternalVel(KyrMath::Vector3& v) {
    extVel = v;
    useExternalPhys = true;
  }

  bool AreWeInATrickState() const;
  bool AreWeInAFallState() const;
  bool InATransitionState() const { return animationState >= 3 && animationState <= 8; }
  bool AreWeRequestingATrick() const { return trickIndexStateJitMngr.currentState != cAnimRiderNoTrickReq; }
  bool AreWeRequestingATrickTransition() const;
  bool AreTricksPossibleNow() const;
  bool InATrickStateTooCloseToWater() const;
  bool IsCurrentTrickRiderSpecific() const;
  bool DoesTrickIndexRequireMegaBoost(int i) const;
  bool IsActiveTrickNonApex() const;
  bool IsNonApexTrickComplete() const;
  int GetTrickState() const { return trickAnim[0].animState; }
  float SecondsToEndOfTrick() const;
  bool Within_N_SecondsOfEndingTrick(float n) const;
  bool HaveWeRecoveredFromFall() const;
  bool AreWeCrashing();
  float EstimateTotalTimeOfTrick(int i) const;
  void CpuPlayTrick(int i);
  int GetNumPossibleTricks() const { return numTricks; }
  int TrickIndexFromControllerPress(int chord) const;
  bool ButtonPressIsValid(int chord) const;
  void GetAnimStateBuf(char* out) const;
  void GetTrickStateBuf(char* out) const { trickAnim[0].GetTrickStateBuf(out); }
  KyrMath::Vector3 GetRiderHipPos();
  int GetAnimState() const { return animationState; }

  // The fall record chosen for the motion of this frame and a fall type
  // (-1: none); it becomes the fall clip.
  int SelectFallFromPhysicalState(int fallType);
  bool SelectFallFromRiding() { return SelectFallFromPhysicalState(0) != -1; }
  bool SelectFallFromTrick();

  // Fields, in order.
  KyrEngine::ZModel* characterModelKmi;
  KyrGame::ZBaseGuy racerBaseGuy;
  KyrMath::Matrix44 riderMTX;
  KyrMath::Matrix44 craftModelMTX;
  KyrMath::Vector3 riderHipPos;
  BaseAnim* activeAnim;
  RidingAnim ridingAnim;
  FallingAnim fallingAnim;
  TrickAnim trickAnim[2];
  HyTrickAni** trickDB;
  int32_t numTricks;
  HyFallAni** fallDB;
  int32_t numFalls;
  AnimTransitionManager* transitionManager;
  TrnsMgrRidingToTrick ridingToTrickMgr;
  TrnsMgrTrickToTrick trickToTrickMgr;
  TrnsMgrTrickToRiding trickToRidingMgr;
  TrnsMgrTrickToFalling trickToFallingMgr;
  TrnsMgrRidingToFalling ridingToFallingMgr;
  TrnsMgrFallingToRiding fallingToRidingMgr;
  StateJitterManager trickIndexStateJitMngr;
  int32_t buttonPressIndex;
  int32_t requestedTrick;
  int32_t animationState;
  int32_t trickIndex;
  int32_t lastTrickPlayed;
  bool lastTrickWasInterupted;
  bool riderSpecTricksEnabled;
  int32_t riderId;
  float shiftX;
  float shiftY;
  float heightAboveWater;
  bool goingUp;
  float minHeightForTricks;
  float minHeightForLanding;
  KyrMath::Vector3 collision;
  bool doFall;
  bool externalFall;
  KyrMath::Vector3 posThisFrame;
  KyrMath::Vector3 posLastFrame;
  KyrMath::Vector3 velThisFrame;
  KyrMath::Vector3 velLastFrame;
  KyrMath::Vector3 accThisFrame;
  int32_t simDelayTimer;
  KyrMath::Vector3 extVel;
  bool useExternalPhys;
  float attr_balance;
  float attr_strength;
  float attr_trickAbility;
  float attr_stability;
  bool tricksAlwaysPossible;
  bool tricksDisabled;
  bool minimalRiderProcessing;

 private:
  void ProcessTrickIndex();
  bool ProcessFallPhysics(float dt);
  int DecideWhetherToChangeStates();
  void MoveRiderToCraft();
  void EnterState(int from, int to, float dt);
};

// The base fall threshold of the frame-to-frame velocity change.
extern float cAnimRiderFallThresh;

// A trace of the riders' state changes (demos and tools print it): called
// after every change with the rider, the old and the new state. Null (the
// default) traces nothing.
using RiderStateTraceProc = void (*)(void* user, const AnimatingRider& rider, int fromState, int toState);
void SetRiderStateTrace(RiderStateTraceProc proc, void* user);
// The state's enumerator name ("cRidingState" .. "cTransitionFallingToRiding").
const char* RiderAnimStateName(int state);
