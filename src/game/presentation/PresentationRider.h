// A presentation rider: a rider model that poses instead of racing, on the
// front end's dock and selection shots and on the start and finish lines.
//
// The world creates up to eight (HyWorld::AddPresModel) and draws them; the
// presentation layer (Presentation.h) runs them every frame, sets their
// states for the screens and starts the voice line of each new clip. A rider
// plays the presentation clips of the animation database that carry its
// rider number, one clip type per state (idle loop 0, arrive 1, select 2,
// start line 3, finish win 4, finish lose 5), blends from clip to clip over
// ten frames (state 6 while it blends) and goes back to its idle loop once a
// one-shot clip has played, which also spends the request.
//
// What it owns: its clip tables (from the allocator Init is given), its
// skeleton instance and its clip players. The model, texture and database
// records are the world's.
//
// How it fails: a rider without a model has no skeleton and draws nothing;
// one whose database holds no idle clip for it is not set up (a message,
// and it stays idle showing its rest pose); a request for a type outside
// 0-5 or for a type without clips is ignored. Nothing else is reported.
#pragma once

#include <cstdint>

#include "common/KyrGame/ZBaseGuy.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"
#include "game/race/AnimatingRider.h"
#include "game/race/RiderAnim.h"
#include "game/race/RiderAnimDB.h"

namespace KyrCore {
class ZAllocator;
}
namespace KyrEngine {
class EssentialCamera;
class RenderContext;
class VifDmaConstructor;
struct SwzHeader;
struct ZModel;
}  // namespace KyrEngine
namespace KyrMath {
class PseudoRandomNumber;
}

// A presentation clip being played, with the fields of its record the
// layer needs for its voice line.
class PresentationAnim : public ComplexAnim {
 public:
  void Init(HyPresentationAni* rec);
  // The ComplexAnim copy and the six presentation fields.
  PresentationAnim& operator=(const PresentationAnim& o) = default;

  int32_t riderId = 0;
  int32_t presentationType = 0;
  int32_t soundStartFm = 0;
  int32_t soundPlayerId = 0;
  int32_t soundPhraseTypeId = 0;
  int32_t soundPhraseId = 0;
};

// The clip-to-clip blend: waits for the outgoing clip to near its end (a
// presentation clip may stop at once, so at most a step), then blends into
// the incoming clip's entry pose at 0.1 a frame.
class TrnsMgrPresToPres : public AnimTransitionManager {
 public:
  void Start(PresentationAnim* from, PresentationAnim* to, float dt, int entryState, int exitState);
  void Process(float dt) override;

  int32_t transitionState = 0;  // 0: outgoing clip may still play; 1: blending
  PresentationAnim* startAnim = nullptr;
  PresentationAnim* destAnim = nullptr;

 private:
  void BeginBlend();
  AnimStackElement from_;
};

class PresentationRider {
 public:
  enum AnimState {
    cIdleLoopState = 0,
    cArriveState = 1,
    cSelectState = 2,
    cStartLineState = 3,
    cFinishLineWinState = 4,
    cFinishLineLoseState = 5,
    cTransitionState = 6,
  };
  enum AnimType {
    cIdleLoopAnim = 0,
    cArriveAnim = 1,
    cSelectAnim = 2,
    cStartLineAnim = 3,
    cFinishLineWinAnim = 4,
    cFinishLineLoseAnim = 5,
    cNumAnimTypes = 6,
  };
  enum AnimProcIndex { cActiveAnimIndex = 0, cTransAnimIndex = 1 };

  PresentationRider();
  virtual ~PresentationRider() = default;

  // The model and its skeleton, then the clips (InitClips); only the rider
  // id when the model is null.
  void Init(KyrEngine::ZModel* model, WrapDB* db, KyrCore::ZAllocator* alloc, int riderId);
  // The clip tables of rider `riderId` from db, allocated from alloc, and
  // the idle loop started. False (with a message) when the rider has no
  // idle clip or the tables cannot be had: the rider is then not set up.
  bool InitClips(WrapDB* db, KyrCore::ZAllocator* alloc, int riderId);
  bool IsSetUp() const { return setUp; }

  void Process(float dt);
  // Requests state `type`; the next Process acts on it. A type outside 0-5
  // or one the rider has no clip of is ignored.
  void PlayAnimType(int type);
  // As PlayAnimType, with clip (variation modulo count) of the type used by
  // the next transition.
  void PlayAnimTypeAndVariation(int type, int variation);
  HyPresentationAni* ChooseRandomPresAni(int type, KyrMath::PseudoRandomNumber& rng) const;
  HyPresentationAni* ChooseSequentialPresAni(int type);
  int GetNumberOfAnimsOfType(int type, WrapDB* db) const;
  int NumAnimsOfType(int type) const { return type >= 0 && type < cNumAnimTypes ? numAnims[type] : 0; }

  bool IsActiveAnimComplete() const { return presAnim[cActiveAnimIndex].animState == ComplexAnim::cAnimComplete; }
  int GetAnimState() const { return animationState; }
  int GetPrevAnimState() const { return prevAnimState; }
  bool AnimStateChanged() const { return animationState != prevAnimState; }
  PresentationAnim* GetPresAnim(int i) { return &presAnim[i & 1]; }
  void GetAnimStateBuf(char* buf) const;
  void GetSubAnimStateBuf(char* buf) const { presAnim[cActiveAnimIndex].GetAnimStateBuf(buf); }
  // The pose shown (the active clip's or the blend's).
  const AnimStackElement* ShownPose() const { return activeAnim ? &activeAnim->resultRotations : nullptr; }

  // Model and texture.
  KyrEngine::ZModel* GetCharKmi() const { return characterModelKmi; }
  KyrEngine::SwzHeader* GetCharSwiz() const { return swiz; }
  void SetSwiz(KyrEngine::SwzHeader* s) { swiz = s; }
  void SetSwz(KyrEngine::SwzHeader* s, int index) {
    swiz = s;
    swzIndex = index;
  }
  int GetSwzIndex() const { return swzIndex; }
  void SetSwzIndex(int i) { swzIndex = i; }
  // The model shown; the skeleton takes it too when it has the skeleton the
  // instance was built with.
  void SetModel(KyrEngine::ZModel* m);

  // Drawing.
  void SetMtx(const KyrMath::Matrix44& m) { riderMTX = m; }
  void SetupDisplay();
  void Display(KyrEngine::RenderContext* rc, KyrEngine::VifDmaConstructor* vdc, bool uploadMicrocode);
  // Non-zero when culled; a rider without skeleton is always culled.
  int CheckIsCulled(const KyrEngine::EssentialCamera* cam) { return hasSkeleton ? baseGuy.CheckIsCulled(cam) : 1; }
  void UpdateVisibility(const KyrMath::Box3* box, const KyrEngine::EssentialCamera** cams, int n) {
    if (hasSkeleton) baseGuy.UpdateVisibility(box, cams, n);
  }
  void SetupLights(KyrMath::Vector3 direction, float intensity, float ambient) {
    if (hasSkeleton) baseGuy.SetupLights(direction, intensity, ambient);
  }
  float GetCameraDistance() const { return baseGuy.GetCameraDistance(); }
  float GetClosestCameraDistance() const { return baseGuy.GetClosestCameraDistance(); }
  bool IsCulled() const { return baseGuy.IsCulled(); }
  bool IsCulledByAllCameras() const { return baseGuy.IsCulledByAllCameras(); }

  // Fields, in order.
  KyrEngine::ZModel* characterModelKmi = nullptr;
  KyrEngine::SwzHeader* swiz = nullptr;
  int32_t swzIndex = -1;
  KyrGame::ZBaseGuy baseGuy;
  KyrMath::Matrix44 riderMTX;
  BaseAnim* activeAnim = nullptr;
  PresentationAnim presAnim[2];
  HyPresentationAni** anims[cNumAnimTypes] = {};  // idle, arrive, select, start, win, lose
  int32_t numAnims[cNumAnimTypes] = {};
  int32_t lastAnim[cNumAnimTypes] = {};  // sequence counters, never reset
  AnimTransitionManager* transitionManager = nullptr;
  TrnsMgrPresToPres animToAnimMgr;
  StateJitterManager animStateJitMngr;
  int32_t riderId = 0;
  int32_t requestedState = 0;
  int32_t animationState = 0;
  int32_t prevAnimState = 0;
  bool explicitMode = false;
  HyPresentationAni* newPresAni = nullptr;

 private:
  void DecideWhetherToChangeStates();
  bool setUp = false;
  bool hasSkeleton = false;
};
