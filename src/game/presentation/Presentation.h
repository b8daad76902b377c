// The presentation layer: the scenes around a race in which riders pose
// without racing (the front end's dock and selection shots with outfit and
// craft variations, the start line before a race, the finish after it).
//
// Who calls it: the world holds the layer as its first member, registers its
// presentation riders and the base variations with it at load and runs it
// once a frame (Process); the screens and the application set and query
// rider states and cut the presentation cameras through it; the program
// copies one or two riders into the race's heap for the in-game
// presentation (PrepareInGamePres).
//
// What it owns: the camera manager (built by the world loader in the load's
// allocator), the variety manager with its variation heap; the riders,
// camera and sound are the world's and the program's.
//
// How it fails: rider indexes wrap (non-negative modulo the rider count);
// with no riders a state request does nothing, a state query gives 0 and
// IsActiveAnimComplete false (as it is for an index outside the riders);
// AddPresRider refuses a ninth rider. PrepareInGamePres gives null, with a
// message, when the riders have no model or clips, or the heap has no room
// for the copies (models, textures, at least a frame of every clip); a clip
// over its share of the heap loses frames from its end, with a warning. The
// variety manager refuses teams and slots outside its tables and a
// variation archive larger than its heap's free bytes, with a message.
#pragma once

#include <cstdint>

#include "common/KyrCore/Allocators.h"
#include "common/Math/La.h"
#include "common/Math/Matrix.h"
#include "game/presentation/PresentationCameraMan.h"
#include "game/presentation/PresentationRider.h"

namespace KyrEngine {
class EssentialCamera;
struct SwzHeader;
struct ZModel;
}  // namespace KyrEngine
namespace KyrMath {
class PseudoRandomNumber;
}
namespace OndelEngine {
class WaterCraft;
}
class AnimatingRider;
class Sound;
struct WrapDB;

// Where the variety manager's variations come from: the world reads a
// variation's archive into the variation heap, adds its texture to the
// world and uploads it, registers its model, and takes textures back out.
class PresVariationSource {
 public:
  struct Loaded {
    KyrEngine::SwzHeader* swz = nullptr;
    int swzIndex = -1;
    KyrEngine::ZModel* kmi = nullptr;
  };
  // The bytes of the variation's archive; negative when there is none.
  virtual int ArchiveBytes(bool craft, int team, int variation) = 0;
  // Reads it into heap and adds it to the world; false when it failed.
  virtual bool Load(bool craft, int team, int variation, KyrCore::ZStackAllocator& heap, Loaded* out) = 0;
  // Takes a texture of a dropped variation out of the world.
  virtual void RemoveSwz(int swzIndex, KyrEngine::SwzHeader* swz) = 0;

 protected:
  ~PresVariationSource() = default;
};

// The rider and craft variations on show in the front end.
class PresPlayerVarietyMgr {
 public:
  enum VM_Team {
    cUsaTeam = 0,
    cFranceTeam = 1,
    cSwedenTeam = 2,
    cSpainTeam = 3,
    cRussiaTeam = 4,
    cItalyTeam = 5,
    cBrazilTeam = 6,
    cJapanTeam = 7,
    cGeneric1Team = 8,
    cGeneric2Team = 9,
    cNumTeamVariations = 10,
  };
  static constexpr int kRiderTeams = 8;
  static constexpr int kSlots = 5;
  static constexpr int kSelectableCraft = 3;

  struct RiderVarietySet {
    int32_t team = 0;
    PresentationRider* player = nullptr;
    KyrEngine::SwzHeader* riderSwz[kSlots] = {};
    int32_t riderSwzIndex[kSlots] = {-1, -1, -1, -1, -1};
    KyrEngine::ZModel* riderKmi[kSlots] = {};
    int32_t riderVarietyLoaded[kSlots] = {};
    int32_t numRiderVarieties = 0;
    int32_t activeRiderSel = 0;
  };
  struct CraftVarietySet {
    int32_t team = 0;
    KyrEngine::SwzHeader* craftSwz[kSlots] = {};
    int32_t craftSwzIndex[kSlots] = {-1, -1, -1, -1, -1};
    KyrEngine::ZModel* craftKmi[kSlots] = {};
    int32_t craftVarietyLoaded[kSlots] = {};
    int32_t numCraftVarieties = 0;
    int32_t activeCraftSel = 0;
    int32_t requestedCraftSel = 0;
  };

  // Takes size bytes from alloc for the variation heap (refused, with a
  // message, when alloc has no room for them).
  void InitHeap(KyrCore::ZStackAllocator& alloc, int size, int maxGobSize);
  void SetSource(PresVariationSource* s) { source = s; }
  void InitRider(int team, PresentationRider* rider);
  void InitCraft(int slot, int team, OndelEngine::WaterCraft* craft);
  void SetNumSelectableWaterCraft(int n);
  // The team's next slot; false (with a message) for a team outside the
  // table or a team whose five slots are in use.
  bool AddRiderVariation(int team, KyrEngine::SwzHeader* swz, int swzIndex, KyrEngine::ZModel* kmi);
  bool AddCraftVariation(int team, KyrEngine::SwzHeader* swz, int swzIndex, KyrEngine::ZModel* kmi);
  int RiderIndexFromVariationIndex(int team, int variation) const;
  int CraftIndexFromVariationIndex(int team, int variation) const;
  void SetActiveRiderVariation(int team, int variation);
  void SetActiveCraftVariation(int team, int variation, int slot);
  bool LoadRiderVariation(int team, int variation, int skip);
  bool LoadCraftVariation(int team, int variation, int skip);
  void PurgeHeap();
  void UpdateVarieties();

  int GetNumRiderVarieties(int team) const { return RiderTeam(team) ? riderVariations[team].numRiderVarieties : 0; }
  int GetNumCraftVarieties(int team) const { return CraftTeam(team) ? craftVariations[team].numCraftVarieties : 0; }
  int GetActiveRiderVariation(int team) const;
  int GetActiveCraftVariation(int team) const;
  KyrEngine::ZModel* GetActiveRiderKmi(int team) const;
  KyrEngine::ZModel* GetActiveCraftKmi(int team) const;
  int GetActiveRiderSwzIndex(int team) const;
  // Through the team the selection slot shows; -1 for none.
  int GetActiveCraftSwzIndex(int slot) const;

  static bool RiderTeam(int team) { return team >= 0 && team < kRiderTeams; }
  static bool CraftTeam(int team) { return team >= 0 && team < cNumTeamVariations; }

  // Fields, in order.
  int32_t presVarHeapSize = 0;
  int32_t presVarMaxGobSize = 0;
  KyrCore::StackHeap presVarHeap;
  KyrCore::ZStackAllocator presVarHeapAllocator;
  RiderVarietySet riderVariations[kRiderTeams];
  int32_t numSelectableRiders = 0;
  OndelEngine::WaterCraft* selectableWaterCraft[kSelectableCraft] = {};
  int32_t activeCraftTeamIndex[kSelectableCraft] = {};
  int32_t numSelectableWaterCraft = 0;
  CraftVarietySet craftVariations[cNumTeamVariations];
  int32_t numCraft = 0;
  int32_t presRiderSwzBufAddress = 0;  // where variation textures are uploaded
  PresVariationSource* source = nullptr;

 private:
  bool Add(bool craft, int team, KyrEngine::SwzHeader* swz, int swzIndex, KyrEngine::ZModel* kmi);
  bool Load(bool craft, int team, int variation);
};

// The in-game presentation's riders, prepared by the front end for the race
// load: one or two rider models with their swizzled textures and a database
// of their clips (idle, start line, finish win, finish lose each).
struct InGamePresData {
  KyrEngine::ZModel* presRiderKmis[8];
  KyrEngine::SwzHeader* presRiderSwz[8];
  int32_t numPresRiders;
  WrapDB* animDb;
};

// The presentation layer at the start of every world.
class PresentationLayer {
 public:
  static constexpr int kMaxPresRiders = 8;
  static constexpr int kInGameTypes = 4;  // idle, start line, finish win, finish lose

  PresentationLayer() = default;
  virtual ~PresentationLayer() = default;

  void InitPresSound(Sound* s) { sound = s; }
  void SetCamera(KyrEngine::EssentialCamera* c) { cam = c; }
  KyrEngine::EssentialCamera* GetCamera() const { return cam; }
  void InitPresCamera(KyrEngine::EssentialCamera* c);
  void SetPresCam(PresentationCameraMan* m) { presCamMan = m; }
  PresentationCameraMan* GetPresCamMan() const { return presCamMan; }
  PresPlayerVarietyMgr& GetPlayerVarietyMngr() { return playerVarietyMngr; }

  // With fewer than eight riders: the rider's matrix becomes m and it is
  // appended (true); otherwise refused (false).
  bool AddPresRider(PresentationRider* rider, KyrMath::Matrix44& m);
  // Animating riders are never listed.
  void AddAnimRider(AnimatingRider*) {}
  void SetAnimRiderState(int, int) {}
  int NumPresRiders() const { return numPresRiders; }
  int NumAnimRiders() const { return numAnimRiders; }
  PresentationRider* PresRider(int i) const;

  void SetPresRiderState(int rider, int type);
  int GetPresRiderState(int rider) const;
  bool IsActiveAnimComplete(int rider) const;
  // The presentation rider id of a rider key: "USA" 0, "Italy" 1, "Sweden"
  // 2, "Spain" 3, "Russia" 4, "France" 5, "Brazil" 6, "Japan" 7; any other
  // key (or none) 0.
  static int PlayerEnumFromName(const char* name);
  // The speech voice of a clip's player id.
  static int GetRiderVoiceID(int soundPlayerId);
  void PlaySound(int id, float volume);

  void ActivatePres() { active = true; }
  void DeactivatePres() { active = false; }
  bool IsActive() const { return active; }

  // Camera pass-throughs (nothing, false or 4 (no shots) without a manager).
  bool CutToCam(int shot) { return presCamMan && presCamMan->CutToCam(shot, false); }
  int GetCurrentCamPlayState() const { return presCamMan ? presCamMan->GetCurrentPlayState() : 4; }
  bool ActiveCamIsComplete() const { return GetCurrentCamPlayState() == 3; }
  KyrMath::Vector3 GetCamTagetPos() const {
    return presCamMan ? presCamMan->GetTargetPos() : KyrMath::Vector3(0.0f, 0.0f, 0.0f);
  }

  // One frame: the cameras, then every rider, with the voice line of each
  // clip that begins.
  void Process(float dt);

  InGamePresData* PrepareInGamePres(PresentationRider* r1, PresentationRider* r2, KyrCore::ZStackAllocator& alloc,
                                    KyrMath::PseudoRandomNumber& rand);

  // Fields, in order.
  InGamePresData* inGamePres = nullptr;
  PresPlayerVarietyMgr playerVarietyMngr;
  PresentationCameraMan* presCamMan = nullptr;
  bool active = true;
  PresentationRider* presRiders[kMaxPresRiders] = {};
  int32_t numPresRiders = 0;
  AnimatingRider* animRiders[kMaxPresRiders] = {};
  int32_t numAnimRiders = 0;
  Sound* sound = nullptr;
  KyrEngine::EssentialCamera* cam = nullptr;

 protected:
  // The rider voices (the game's dialog).
  virtual void StartVoice(int slot, int voiceId, int phraseType, int phrase, int startFrame);
  virtual void ContinueVoice(int slot);
  virtual void StopVoice(int slot);
};
