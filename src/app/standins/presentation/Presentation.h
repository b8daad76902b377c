// Stand-in of the presentation layer: the scenes around a race in which
// riders pose without racing. The world holds the layer as its first member
// and registers its presentation riders with it; the screens and the
// application cut the presentation cameras through its camera manager.
//
// What it holds: the least the world, the loaders and the program use now:
// the camera manager's shot list (filled by the loader), the presentation
// riders (the world's, not owned), the camera and the application's sound
// (neither owned). No rider is animated and no clip is played yet.
//
// How it fails: AddPresRider refuses a ninth rider (the answer is false);
// PrepareInGamePres gives null (no in-game presentation yet); CutToCam
// finds no shot.
#pragma once

#include <cstdint>

#include "common/Math/Matrix.h"

namespace KyrCore {
class ZAllocator;
class ZStackAllocator;
}  // namespace KyrCore
namespace KyrEngine {
class EssentialCamera;
struct SwzHeader;
struct ZModel;
}  // namespace KyrEngine
namespace KyrMath {
class PseudoRandomNumber;
}
class Sound;
struct WrapDB;

// A shot's camera path: the field of view the screens may set.
struct CamPath_LinearAnimation {
  float fov = 0.0f;
};

// One shot of the presentation camera manager.
struct PresCamDef {
  enum PlayOptions : int { cPlayOnceAndStop = 0, cRandomAccess = 3, cTerminateList = 4 };
  CamPath_LinearAnimation* camAnim = nullptr;
};

// The presentation camera manager: its first field is the camera it uses.
// The shot operations do nothing yet; CutToCam finds no shot.
class PresentationCameraMan {
 public:
  bool CutToCam(int, bool) { return false; }
  void PlayToFrameAndPause(int, bool) {}
  void CutToFrameAndPause(int, bool) {}
  void CutToFramePlayToFrameAndPause(int, int, bool) {}

  KyrEngine::EssentialCamera* cam = nullptr;
  PresCamDef** camDefs = nullptr;  // the shots, by index
  int32_t activeCamera = 0;        // the active shot's index
  int32_t activeState = 0;         // PresCamDef::cTerminateList once the list has ended
};

// A rider posing in a presentation scene: its model, rider id, swizzled
// texture with the world's slot for it, and its place.
class PresentationRider {
 public:
  // Keeps the model and the rider id (the database and the allocator are
  // not used yet).
  void Init(KyrEngine::ZModel* model, WrapDB* db, KyrCore::ZAllocator* alloc, int riderId);

  KyrEngine::ZModel* model = nullptr;
  int32_t riderId = 0;
  KyrEngine::SwzHeader* swiz = nullptr;
  int32_t swzIndex = -1;  // the world's swizzled-texture slot, -1 for none
  KyrMath::Matrix44 riderMTX;
};

// The in-game presentation's riders and clips (none made yet).
struct InGamePresData;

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

  // Fields, in order.
  InGamePresData* inGamePres = nullptr;
  PresentationCameraMan* presCamMan = nullptr;
  bool active = true;
  PresentationRider* presRiders[kMaxPresRiders] = {};
  int32_t numPresRiders = 0;
  Sound* sound = nullptr;
  KyrEngine::EssentialCamera* cam = nullptr;
};
