// Stand-in of the presentation layer: the scenes around a race in which
// riders pose without racing. The world holds the layer as its first member
// and registers its presentation riders with it; the screens and the
// application cut the presentation cameras through its camera manager
// (PresentationCameraMan.h, the real one).
//
// What it holds: the least the world, the loaders and the program use now:
// the camera manager (built by the world loader from the level's camera
// groups, in the load's allocator), the presentation riders (the world's,
// not owned), a variety manager that keeps nothing, the camera and the
// application's sound (neither owned). No rider is animated yet, and
// nothing runs the camera manager's frame step yet.
//
// How it fails: AddPresRider refuses a ninth rider (the answer is false);
// PrepareInGamePres gives null (no in-game presentation yet).
#pragma once

#include <cstdint>

#include "common/Math/Matrix.h"
#include "game/presentation/PresentationCameraMan.h"

namespace KyrCore {
class ZAllocator;
class ZStackAllocator;
}  // namespace KyrCore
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
namespace OndelEngine {
class WaterCraft;
}
class PresentationRider;
class Sound;
struct WrapDB;

// The variety manager of the presentation riders and craft: the loader
// hands it its heap and the base variations; it keeps nothing yet (no
// variation is ever loaded or switched).
class PresPlayerVarietyMgr {
 public:
  void InitHeap(KyrCore::ZStackAllocator&, int /*size*/, int /*maxGobSize*/) {}
  void InitRider(int /*team*/, PresentationRider*) {}
  void AddRiderVariation(int /*team*/, KyrEngine::SwzHeader*, int /*swzIndex*/, KyrEngine::ZModel*) {}
  void InitCraft(int /*slot*/, int /*team*/, OndelEngine::WaterCraft*) {}
  void AddCraftVariation(int /*team*/, KyrEngine::SwzHeader*, int /*swzIndex*/, KyrEngine::ZModel*) {}
  void SetNumSelectableWaterCraft(int) {}
  // The world's texture slot of the craft's chosen variation: none yet.
  int GetActiveCraftSwzIndex(int /*craft*/) const { return -1; }

  int32_t presRiderSwzBufAddress = 0;  // where variation textures would go
};

// A rider posing in a presentation scene: its model, rider id, swizzled
// texture with the world's slot for it, and its place.
class PresentationRider {
 public:
  // Keeps the model and the rider id (the database and the allocator are
  // not used yet).
  void Init(KyrEngine::ZModel* model, WrapDB* db, KyrCore::ZAllocator* alloc, int riderId);
  // Drawing: the stand-in has no skeleton, so it counts as culled (non-zero)
  // in every view and draws nothing.
  void SetupDisplay() {}
  int CheckIsCulled(const KyrEngine::EssentialCamera*) const { return 1; }
  void Display(KyrEngine::RenderContext*, KyrEngine::VifDmaConstructor*, bool /*uploadMicrocode*/) {}

  KyrEngine::ZModel* model = nullptr;
  int32_t riderId = 0;
  KyrEngine::SwzHeader* swiz = nullptr;
  int32_t swzIndex = -1;  // the world's swizzled-texture slot, -1 for none
  KyrMath::Matrix44 riderMTX;
};

// The in-game presentation's riders, prepared by the front end for the race
// load (PrepareInGamePres makes none yet): one or two rider models with
// their swizzled textures and an animation database of their clips.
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

  virtual ~PresentationLayer() = default;

  void InitPresSound(Sound* s) { sound = s; }
  // With fewer than eight riders: the rider's matrix becomes m and it is
  // appended (true); otherwise refused (false).
  bool AddPresRider(PresentationRider* rider, KyrMath::Matrix44& m);
  int NumPresRiders() const { return numPresRiders; }
  // Gives null: the in-game presentation is not built yet.
  InGamePresData* PrepareInGamePres(PresentationRider* r1, PresentationRider* r2, KyrCore::ZStackAllocator& alloc,
                                    KyrMath::PseudoRandomNumber& rand);
  // The presentation rider id of a rider key: "USA" 0, "Italy" 1, "Sweden"
  // 2, "Spain" 3, "Russia" 4, "France" 5, "Brazil" 6, "Japan" 7; any other
  // key (or none) 0.
  static int PlayerEnumFromName(const char* name);

  PresPlayerVarietyMgr& GetPlayerVarietyMngr() { return playerVarietyMngr; }
  // One frame of the presentation (nothing yet: no scene is played).
  void Process(float /*dt*/) {}

  // Fields, in order.
  InGamePresData* inGamePres = nullptr;
  PresPlayerVarietyMgr playerVarietyMngr;
  PresentationCameraMan* presCamMan = nullptr;
  bool active = true;
  PresentationRider* presRiders[kMaxPresRiders] = {};
  int32_t numPresRiders = 0;
  Sound* sound = nullptr;
  KyrEngine::EssentialCamera* cam = nullptr;
};
