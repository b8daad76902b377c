/*
 * Runs riders that pose: a small state machine turns state requests into clips, blends from one to
 * the next and poses a skinned skeleton for drawing. InitClips must succeed before requests are
 * taken or clips play. Each Process step settles the state, then steps either the clip in slot 0
 * or the blend; a new clip loads into slot 1 and moves to slot 0 when its blend ends. activeAnim
 * points at whichever holds the current pose and SetupDisplay builds the skeleton from it, so the
 * order per frame is Process, SetupDisplay, Display.
 */
#include "game/presentation/PresentationRider.h"

#include <cstring>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/MicroProgramRef.h"
#include "common/KyrEngine/Microcode/KyrMicrocode.h"
#include "common/KyrEngine/PacketTemplates.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/ZModel.h"
#include "common/Math/Random.h"

using KyrCore::zprintf;

namespace {
constexpr float kBlendSpeed = 0.1f;  // ten frames from clip to clip
constexpr int kCloseToEnd = 5;
}  // namespace

// --- PresentationAnim ----------------------------------------------------------

void PresentationAnim::Init(HyPresentationAni* rec) {
  // A null record leaves the clip loaded before in place.
  if (!rec) return;
  riderId = rec->riderId;
  presentationType = rec->presentationType;
  soundStartFm = rec->soundStartFm;
  soundPlayerId = rec->soundPlayerId;
  soundPhraseTypeId = rec->soundPhraseTypeId;
  soundPhraseId = rec->soundPhraseId;
  ComplexAnim::Init(rec);
}

// --- TrnsMgrPresToPres ---------------------------------------------------------

void TrnsMgrPresToPres::Start(PresentationAnim* from, PresentationAnim* to, float dt, int entryState, int exitState) {
  transEntryState = nextState = entryState;
  transExitState = exitState;
  transitionState = 0;
  startAnim = from;
  destAnim = to;
  to->animState = ComplexAnim::cAnimInactive;
  transitionSpeed = kBlendSpeed;
  transitionIndex = 0.0f;
  // Stepping at once gives resultRotations a pose in this same frame; the rider already shows this
  // manager and would otherwise show what the last blend left.
  Process(dt);
}

// Freezes the outgoing pose and aims at the incoming clip's entry pose. from_ is a member, so the
// address given to Begin outlives this call. The base Process is named explicitly: a plain call
// would reach the override below, which calls back here while transitionState is 0.
void TrnsMgrPresToPres::BeginBlend() {
  from_ = startAnim->resultRotations;
  const AnimStackElement to = *destAnim->GetNormalEntryRot();
  Begin(&from_, to, kBlendSpeed, transEntryState, transExitState);
  AnimTransitionManager::Process(0.0f);
}

// While the outgoing clip runs, nextState stays at the entry state, which keeps the rider in its
// transition state. Once that clip is inactive or complete, the blend begins and later calls go
// straight to the base step.
void TrnsMgrPresToPres::Process(float dt) {
  if (!startAnim || !destAnim) return;
  if (transitionState == 1) {
    AnimTransitionManager::Process(dt);
    return;
  }
  const int s = startAnim->animState;
  if (s != ComplexAnim::cAnimInactive && s != ComplexAnim::cAnimComplete) {
    startAnim->Process(dt, false, false, false);
    nextState = transEntryState;
    if (startAnim->IsCloseToEndOfAnim(kCloseToEnd)) {
      BeginBlend();
    } else {
      transitionSpeed = kBlendSpeed;
      resultRotations = startAnim->resultRotations;
    }
    return;
  }
  BeginBlend();
  transitionState = 1;
}

// --- PresentationRider ---------------------------------------------------------

PresentationRider::PresentationRider() { animStateJitMngr.Reset(cIdleLoopState, 0); }

void PresentationRider::Init(KyrEngine::ZModel* model, WrapDB* db, KyrCore::ZAllocator* alloc, int id) {
  riderId = id;  // who the rider is, even without a model to show
  if (!model) return;
  characterModelKmi = model;
  hasSkeleton = baseGuy.Initialize(alloc, model) != 0;
  baseGuy.SetSkinOffset(0.2f);
  InitClips(db, alloc, id);
}

bool PresentationRider::InitClips(WrapDB* db, KyrCore::ZAllocator* alloc, int id) {
  animationState = prevAnimState = requestedState = cIdleLoopState;
  // Must precede the counting below: GetNumberOfAnimsOfType compares records with this member.
  riderId = id;
  setUp = false;
  for (int t = 0; t < cNumAnimTypes; ++t) {
    const int n = db ? GetNumberOfAnimsOfType(t, db) : 0;
    // Zero although n is known, because the second loop uses it as its fill cursor. Both passes
    // match the same records: types 0, 0 and 2 give tables of two and one, filled exactly.
    numAnims[t] = 0;
    anims[t] = nullptr;
    if (n == 0) continue;
    anims[t] = alloc ? static_cast<HyPresentationAni**>(alloc->zmallocAligned(unsigned(n) * sizeof(void*), 4))
                     : nullptr;
    if (!anims[t]) {
      zprintf("<< err: no memory for the clip table of presentation rider %d\n", id);
      return false;
    }
  }
  for (int i = 0; db && i < db->NumPresentationAnis(); ++i) {
    HyPresentationAni* r = db->GetPresentationAni(i);
    if (r->riderId != riderId || r->presentationType < 0 || r->presentationType >= cNumAnimTypes) continue;
    anims[r->presentationType][numAnims[r->presentationType]++] = r;
  }
  animStateJitMngr.Reset(cIdleLoopState, 0);
  // One-shot states fall back to idle, so a rider cannot run without an idle clip. A null db ends
  // here too, with every count 0.
  if (numAnims[cIdleLoopAnim] == 0) {
    zprintf("<< err: presentation rider %d has no idle clip; it is not set up\n", id);
    return false;
  }
  // lastAnim does not advance here, so a fresh rider's first return to idle plays clip 0 again.
  presAnim[cActiveAnimIndex].Init(anims[cIdleLoopAnim][0]);
  activeAnim = &presAnim[cActiveAnimIndex];
  setUp = true;
  return true;
}

int PresentationRider::GetNumberOfAnimsOfType(int type, WrapDB* db) const {
  int n = 0;
  for (int i = 0; db && i < db->NumPresentationAnis(); ++i) {
    const HyPresentationAni* r = db->GetPresentationAni(i);
    if (r->riderId == riderId && r->presentationType == type) ++n;
  }
  return n;
}

HyPresentationAni* PresentationRider::ChooseRandomPresAni(int type, KyrMath::PseudoRandomNumber& rng) const {
  if (type < 0 || type >= cNumAnimTypes || numAnims[type] == 0) return nullptr;
  const int32_t v = int32_t(rng.IFast());
  // Negated as unsigned because the smallest int32_t has no positive counterpart. With three
  // clips, -7 becomes 7 and picks index 1.
  const uint32_t a = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
  return anims[type][a % uint32_t(numAnims[type])];
}

HyPresentationAni* PresentationRider::ChooseSequentialPresAni(int type) {
  if (type < 0 || type >= cNumAnimTypes || numAnims[type] == 0) return nullptr;
  return anims[type][lastAnim[type]++ % numAnims[type]];
}

void PresentationRider::PlayAnimType(int type) {
  if (!setUp || type < 0 || type >= cNumAnimTypes || numAnims[type] == 0) return;
  animStateJitMngr.RequestingState(type);
}

void PresentationRider::PlayAnimTypeAndVariation(int type, int variation) {
  if (!setUp || type < 0 || type >= cNumAnimTypes || numAnims[type] == 0) return;
  animStateJitMngr.RequestingState(type);
  explicitMode = true;
  const int n = numAnims[type];
  // The second modulo keeps negative variations in range: with n = 3, -1 gives (-1 + 3) % 3 = 2.
  newPresAni = anims[type][((variation % n) + n) % n];
}

// A new request can interrupt a one-shot clip, but completion comes first and leads to idle.
// During a blend requests wait, since only the manager's nextState is read.
void PresentationRider::DecideWhetherToChangeStates() {
  switch (animationState) {
    case cIdleLoopState:
      animationState = requestedState;
      break;
    case cArriveState:
    case cSelectState:
    case cStartLineState:
    case cFinishLineWinState:
    case cFinishLineLoseState:
      animationState = IsActiveAnimComplete() ? int(cIdleLoopState) : requestedState;
      break;
    case cTransitionState:
      animationState = transitionManager ? transitionManager->nextState : animationState;
      break;
    default:
      break;
  }
}

void PresentationRider::Process(float dt) {
  prevAnimState = animationState;
  if (!setUp) return;
  requestedState = animStateJitMngr.currentState;
  DecideWhetherToChangeStates();
  if (animationState == prevAnimState) {
    if (animationState == cTransitionState)
      transitionManager->Process(dt);
    else
      presAnim[cActiveAnimIndex].Process(dt, true, false, false);
    return;
  }
  // The blend is over. The incoming clip moves to slot 0, where IsActiveAnimComplete and the next
  // blend look for the playing clip; its normal stepping starts with the next call.
  if (prevAnimState == cTransitionState) {
    presAnim[cActiveAnimIndex] = presAnim[cTransAnimIndex];
    activeAnim = &presAnim[cActiveAnimIndex];
    return;
  }
  // A transition into the new state's clip begins.
  if (IsActiveAnimComplete()) animStateJitMngr.Reset(cIdleLoopState, 0);
  transitionManager = &animToAnimMgr;
  activeAnim = &animToAnimMgr;
  if (explicitMode)
    explicitMode = false;
  else
    newPresAni = ChooseSequentialPresAni(animationState);
  presAnim[cTransAnimIndex].Init(newPresAni);
  // The target goes in as exit state before animationState is overwritten: idle with request 2
  // starts a blend with entry 6 and exit 2.
  animToAnimMgr.Start(&presAnim[cActiveAnimIndex], &presAnim[cTransAnimIndex], dt, cTransitionState, animationState);
  animationState = cTransitionState;
}

// buf needs 21 bytes for the longest name; a state out of range leaves it untouched. The names
// follow the order of AnimState.
void PresentationRider::GetAnimStateBuf(char* buf) const {
  static const char* const kNames[] = {"cIdleLoopState",      "cArriveState",         "cSelectState",
                                       "cStartLineState",     "cFinishLineWinState", "cFinishLineLoseState",
                                       "cTransitionState"};
  if (animationState >= 0 && animationState <= cTransitionState) std::strcpy(buf, kNames[animationState]);
}

// A null model is stored, but the skeleton keeps its previous skin. A rider initialised without a
// model gains no skeleton here.
void PresentationRider::SetModel(KyrEngine::ZModel* m) {
  characterModelKmi = m;
  if (m && hasSkeleton) baseGuy.SetSkinModel(m);
}

void PresentationRider::SetupDisplay() {
  if (!hasSkeleton || !activeAnim) return;
  baseGuy.SetModelMTX(KyrMath::Matrix43(riderMTX), 1.0f);
  baseGuy.BuildSkeletonFromAnimStackElement(activeAnim->resultRotations);
}

// With uploadMicrocode false no program is referenced, so the skin program must already be in
// place. Otherwise it is loaded for this rider and the standard one, with its buffer setup, put
// back afterwards.
void PresentationRider::Display(KyrEngine::RenderContext* rc, KyrEngine::VifDmaConstructor* vdc, bool uploadMicrocode) {
  if (!hasSkeleton || !rc) return;
  // The skeleton's bone matrices hold the rider's place already.
  KyrEngine::Packets::AddDrawContextModelMatrixUpload(rc->GetConstructionVDC(), KyrMath::Matrix44());
  if (uploadMicrocode) KyrEngine::AddMicroProgramRef(rc, KyrEngine::GetKyrVu1MicroCodeSkin());
  baseGuy.AddGuyPackets(rc, vdc);
  if (uploadMicrocode) {
    KyrEngine::AddMicroProgramRef(rc, KyrEngine::GetKyrVu1MicroCode());
    rc->AddDoubleBufferedVIFSetup(28);
  }
}
