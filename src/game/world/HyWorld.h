// The world: one loaded course at run time. It holds the players with their
// craft and riders, the water domain, the scenery (scenes, placed models,
// sky and turbo-meter models), the static and dynamic collision and trigger
// regions, the terrain height grids, the level and craft particle emitters,
// the animated sprites, the waypoints, the animated level objects, the
// presentation riders and the level hook.
//
// Who calls it: the application constructs it in place and calls InitWorld;
// the world loader and its initializer hand it the loaded data through the
// Add operations (the water after the other level data, then the players
// with their craft and rider models; an animated object before its
// regions); the load ends with PostInit (a race) or FePostInit (the
// front-end background world). The game mode then runs it every frame and
// the application draws it. The presentation layer is the first member, so
// the world serves wherever a presentation layer is expected. It reaches
// the program through the race gameplay's services (RaceApp.h: clock,
// random generator, audio) and its own (WorldApp.h: configuration,
// display-list writers).
//
// What it owns: nothing is freed singly. Every object it makes (players,
// riders, craft, emitters, domains, the water domain, the animated objects)
// comes from the game allocator given to InitWorld and lives until that heap
// is reset; the records it is handed stay the loader's.
//
// How it fails: the tables are fixed. Every registration checks its table:
// the surplus is refused with a "!! warning: " message (a third human, a
// seventh computer racer or a ninth player is refused and the call answers
// null, which fails the load); a waypoint list over 200 is refused and its
// count set to 0; a ninth presentation rider is ignored; the 65th swizzled
// texture gets slot -1. No operation reports an error otherwise.
#pragma once

#include <cstdint>

#include "game/presentation/Presentation.h"
#include "common/KyrEngine/ZParticle.h"
#include "common/Math/La.h"
#include "common/Ondel/CraftSpray.h"
#include "game/race/RaceGameplay.h"
#include "game/world/AnimatedObjects.h"
#include "game/world/AnimatedSprites.h"
#include "game/world/Motions.h"
#include "game/world/PresVariations.h"

namespace KyrCore {
class ZAllocator;
class ZFileSystem;
class ZStackAllocator;
}  // namespace KyrCore
namespace KyrEngine {
class EssentialCamera;
class RenderContext;
class SRT_LinearAnimation;
class VifDmaConstructor;
class TextureManager;
class ZGC;
struct SwzHeader;
struct ZModel;
}  // namespace KyrEngine
namespace KyrMath {
class PseudoRandomNumber;
}
namespace OndelEngine {
class WaterCraft;
class WaterDomain;
struct ContactPointArray;
struct WaterFile;
struct WaterGizmoFile;
}  // namespace OndelEngine
namespace HyGobs {
struct AnimatedSpriteParams;
struct Ksi;
struct Kmi;
struct VectorArray;
}  // namespace HyGobs
class AACollisionGridSet;
class CollisionRegion;
class CollisionRegionNode;
class Level;
class ParticleEmitter;
struct WrapDB_HyCraftTweaks;

// A model array: stored by the world, never used (the running game adds
// none).
struct KmimArr {
  int32_t num;
  KyrEngine::ZModel* model;
  KyrMath::Vector3 pos;
  KyrMath::Vector2* uv;
  void** wsp;  // water surface patches
  int32_t* motId;
  bool* inited;
  bool* drawMe;
  bool* bumped;
  KyrMath::Matrix44* modelMTX;
  int32_t* startCollisionIndex;
  int32_t* endCollisionIndex;
  int32_t numColPerKmi;
  KyrMath::Vector3* newPos;
  KyrMath::Vector3* vel;
};

// Capacities of the world's tables.
constexpr int cMaxNumberCpuPlayers = 6;
constexpr int cMaxNumberHumanPlayers = 2;
constexpr int cMaxNumberPlayers = 8;
constexpr int cMaxNumberPresRiders = 8;
constexpr int cMaxNumberParticleEmitters = 250;
constexpr int cMaxNumberCraftSprayEmitters = 24;
constexpr int cMaxNumberDynamicCollisionRegions = 250;
constexpr int cMaxNumberDynamicTriggerRegions = 250;
constexpr int cMaxNumberTerrainCollisionGrids = 15;
constexpr int cMaxNumberWayPoints = 200;
constexpr int cMaxNumberKsi = 256;
constexpr int cMaxNumberTransparentKsi = 256;
constexpr int cMaxNumberKmis = 256;
constexpr int cMaxNumberSkyKmis = 8;
constexpr int cMaxNumberTurboKmis = 12;
constexpr int cMaxNumberKmimArr = 20;
constexpr int cMaxNumberSwzTex = 64;
constexpr int cMaxNumberAnimatedSprites = 400;
// Static trigger regions: cMaxNumberTriggerRegions (the players' crossing
// table, game/race/Players.h).

class HyWorld {
 public:
  static const float cMaxCollisionRegionNodeSize;  // 100 m: the static region tree's cells

  HyWorld() = default;
  HyWorld(const HyWorld&) = delete;
  HyWorld& operator=(const HyWorld&) = delete;

  // ---- virtual operations, in slot order ----
  virtual ~HyWorld();
  // Sets up an empty world: the first operation after construction.
  virtual void InitWorld(KyrEngine::RenderContext* rc, KyrEngine::ZGC* gc, KyrCore::ZAllocator* allocator,
                         KyrEngine::TextureManager* txMan, KyrCore::ZFileSystem* zfs);
  // Stores the static trigger regions (the array stays the caller's) and
  // clears their one-way flag; past 300 the surplus is refused, warned.
  virtual void AddTriggerRegions(CollisionRegion** list, int n);
  // The per-frame simulation pass.
  virtual void Process();
  // Draws one view per human player (one while the presentation runs).
  virtual void DisplayWorld();
  virtual void DisplayWorldCore(HyGame::HyCamera* camera);

  // ---- completion ----
  // A race world: craft, controllers, emitters, animated objects, the
  // water's collision data, cameras, the swizzled textures; levelLoaded.
  void PostInit();
  // The front-end background world: craft and the water's collision data;
  // levelLoaded.
  void FePostInit();
  void InitCrafts();
  void InitEmitters();
  void InitCameraManager();
  void AssignControllers();

  // ---- registration of loaded data ----
  void AddWater(OndelEngine::WaterFile* file, int numberHumanPlayers);
  void AddWaterGizmos(OndelEngine::WaterGizmoFile*) {}
  // The appending registrations answer how many entries they took.
  int AddKsi(HyGobs::Ksi** list, int n);
  int AddTransparentKsi(HyGobs::Ksi** list, int n);
  int AddKmis(HyGobs::Kmi** list, int n);
  int AddSkyKmis(HyGobs::Kmi** list, int n);
  int AddTurboKmis(HyGobs::Kmi** list, int n);
  int AddKmimArr(KmimArr** list, int n);
  int AddParticleEmitters(ParticleEmitter** list, int n);
  void AddCraftJetPEmitter(ParticleEmitter* e) { craftJetPEmitter = e; }
  void AddCraftSprayPEmitter(ParticleEmitter* e) { craftSprayPEmitter = e; }
  void AddCraftTurboPEmitter(ParticleEmitter* e) { craftTurboPEmitter = e; }
  void AddCraftParticleEmitters(ParticleEmitter* jet, ParticleEmitter* spray, ParticleEmitter* turbo);
  int AddAnimatedSprites(HyGobs::AnimatedSpriteParams** list, int n, KyrCore::ZAllocator* alloc);
  // The box tree over the regions (cells of cMaxCollisionRegionNodeSize).
  void AddStaticCollisionRegions(CollisionRegion** list, int n);
  int AddDynamicCollisionRegions(CollisionRegion** list, int n);
  int AddDynamicTriggerRegions(CollisionRegion** list, int n);
  // Copies the pointers; the count becomes n (at most 15, warned).
  int AddTerrainCollisionGrids(const AACollisionGridSet** list, int n);
  // Stores the list when it holds at most 200 points; otherwise the world
  // keeps no waypoints and the list's count becomes 0.
  void AddWayPoints(HyGobs::VectorArray* wp);
  // Copies each object, gives it the first indices of its region ranges
  // and adds it. An object is refused, warned, when the objects are full or
  // its regions would not fit in the dynamic tables; the caller adds an
  // object's regions only when the object was taken.
  int AddAnimatedObject(AnimatedObjects::AnimatedObject** list, int n);
  void AddCamFlyThru(KyrEngine::SRT_LinearAnimation** anims, int n);
  void SetSunDirection(KyrMath::Vector3& d) { sunDirection = d; }
  void SetAnimDB(WrapDB* db) { animDb = db; }
  void SetWayPointIndex(int i) { wayPointIndex = i; }
  void SetLevelLoaded(bool b) { levelLoaded = b; }
  void SetDrawSkyKmi(int i, bool b) { drawSkyKmi[i] = b; }

  // ---- players and riders ----
  // A new player with its craft model, craft texture (slot from
  // AddSwzToWorld) and contact hull; info.id becomes its player index.
  // Null, warned, when the table is full.
  HumanPlayer* AddHumanPlayer(HyGobs::Kmi* craftModel, KyrEngine::SwzHeader* craftSwz,
                              OndelEngine::ContactPointArray* cp, PlayerInfo& info, CraftInfo& craftInfo);
  CpuPlayer* AddCpuPlayer(HyGobs::Kmi* craftModel, KyrEngine::SwzHeader* craftSwz, OndelEngine::ContactPointArray* cp,
                          PlayerInfo& info, CraftInfo& craftInfo);
  // The rider texture's slot and a new animated rider for the player.
  void AddHumanPlayerRiderModel(HumanPlayer* p, HyGobs::Kmi* riderModel, KyrEngine::SwzHeader* riderSwz,
                                WrapDB* db, KyrCore::ZAllocator* alloc);
  void AddCpuPlayerRiderModel(CpuPlayer* p, HyGobs::Kmi* riderModel, KyrEngine::SwzHeader* riderSwz, WrapDB* db,
                              KyrCore::ZAllocator* alloc);
  // A presentation rider (fewer than 8 present; otherwise nothing).
  void AddPresModel(HyGobs::Kmi* model, KyrEngine::SwzHeader* swz, WrapDB* db, KyrCore::ZAllocator* alloc,
                    const char* name, KyrMath::Matrix44& mtx);
  // The first free slot, now holding swz; -1 when all 64 are used.
  int AddSwzToWorld(KyrEngine::SwzHeader* swz);
  // Frees the slot when it is in use and holds swz (true).
  bool RemoveSwzRef(int slot, KyrEngine::SwzHeader* swz);
  // The presentation layer's in-game presentation of presentation riders i
  // and j (j negative: none); null when either is out of range.
  InGamePresData* PrepareInGamePres(int i, int j, KyrCore::ZStackAllocator& alloc, KyrMath::PseudoRandomNumber& rand);
  bool ActivatePres();
  void DeactivatePres();
  void AssignCraftTweaks(WrapDB_HyCraftTweaks*) {}

  // ---- accessors (no index is checked) ----
  OndelEngine::WaterDomain* GetWaterDomain() const { return water; }
  OndelEngine::WaterCraft* GetWaterCraft(int i) const;
  BasePlayer* GetPlayer(int i) const { return allPlayers[i]; }
  CpuPlayer* GetCpuPlayer(int i) const { return cpuPlayers[i]; }
  HumanPlayer* GetHumanPlayer(int i) const { return humanPlayers[i]; }
  PresentationRider* GetPresRider(int i) const { return presRider[i]; }
  int GetNumberHumanPlayers() const { return numberHumanPlayers; }
  int GetNumberCpuPlayers() const { return numberCpuPlayers; }
  int GetNumberTotalPlayers() const { return numberAllPlayers; }
  CamPath_LinearAnimation* GetCamFlyThru() const { return camFlyThru; }
  CollisionRegion* GetTriggerRegions(int i) const { return triggerRegions[i]; }
  int GetNumberTriggerRegions() const { return numberTriggerRegions; }
  CollisionRegion* GetDynamicTriggerRegion(int i) const { return dynamicTriggerRegions[i]; }
  CollisionRegion* const* GetDynamicTriggerRegions() const { return dynamicTriggerRegions; }
  int GetNumberDynamicTriggerRegions() const { return numberDynamicTriggerRegions; }
  ParticleEmitter* GetCraftJetPEmitter() const { return craftJetPEmitter; }
  ParticleEmitter* GetCraftSprayPEmitter() const { return craftSprayPEmitter; }
  ParticleEmitter* GetCraftTurboPEmitter() const { return craftTurboPEmitter; }
  HyGobs::Kmi* GetTurboKmi(int i) const { return turboKmis[i]; }
  int GetNumberTurboKmis() const { return numberTurboKmis; }
  AnimatedObjects* GetAnimatedObjects() const { return animObjs; }
  bool GetDrawSkyKmi(int i) const { return drawSkyKmi[i]; }
  HyGame::HyCamera* GetPresCamera() const;
  bool GetLevelLoaded() const { return levelLoaded; }
  KyrEngine::RenderContext* GetRC() const { return rc; }
  KyrEngine::TextureManager* GetTxMan() const { return txManStatic; }
  KyrEngine::ZGC* GetGC() const { return gc; }
  const KyrMath::Vector3& GetSunDirection() const { return sunDirection; }

  // ---- frame and reset operations ----
  void ProcessControllers();
  void DisplayFeWorld(HyGame::HyCamera* camera);
  void SetupCamerasForGameView();
  void WarpHumanPlayerCameras();
  void ResetAllPlayersAndCraft();
  void ResetWayPoints();
  void ResetReplay(HyGame::CraftController::StreamingMode mode);
  void ResetFeedback();
  void ResetAnimatedObjects();
  // The trigger dispatch (Triggers.cpp): ProcessTrigger for every player in
  // allPlayers order; one player's crossings of the last frame's motion.
  void ProcessTriggers();
  void ProcessTrigger(BasePlayer* player);
  // The passes of Process (WorldProcess.cpp), in its order: the automatic
  // reset of stuck and sinking human craft then the water and craft step;
  // the chase cameras; the sprites; the riders following their craft; the
  // level particles; the craft spray; nothing for the sound; the
  // out-of-bounds penalties; the animated objects carrying their regions
  // (a 0x700 trigger stays at its object's start pose); the pads'
  // vibration.
  void ProcessWater();
  void ProcessCameras();
  void ProcessSprites();
  void ProcessAnimatingRiders();
  void ProcessParticles();
  void ProcessCraftSpray();
  void ProcessSound() {}
  void ProcessTimedOutOfBounds();
  void ProcessAnimatedObjects();
  void ProcessControllerFeedback();
  // The human players' chase-camera views into cams (at most max); the
  // number given.
  int HumanCameras(const KyrEngine::EssentialCamera** cams, int max) const;
  // The render context's frame parity (0 without one).
  int FrameParity() const;
  // A model drawn in screen space through the UI port's render context: the
  // model's box `bounds` (its x-y extent) scaled onto the rectangle (x, y) to
  // (x + w, y + h) at depth z after `transform`. Nothing without a model, a
  // port, or when the box has no width or height.
  void DrawKmi(KyrEngine::ZModel* model, short x, short y, float z, unsigned short w, unsigned short h,
               const KyrMath::Matrix43& transform, const KyrMath::Box2& bounds);
  // DrawKmi's model matrix; false when the box has no width or height.
  static bool DrawKmiMatrix(short x, short y, float z, unsigned short w, unsigned short h,
                            const KyrMath::Matrix43& transform, const KyrMath::Box2& bounds, KyrMath::Matrix44& out);

  // ---- the passes of one view (WorldDisplay.cpp) ----
  // The per-view draw context: camera matrices, fog vector and fog colour.
  void SetupDisplayForKyrDraw(KyrEngine::EssentialCamera* eCam);
  void SetupDisplayRidersAndCraft(HyGame::HyCamera* camera);
  void DisplayKmis(HyGame::HyCamera* camera);
  void DisplayRidersAndCraft(HyGame::HyCamera* camera);
  void DisplayPresRiders(HyGame::HyCamera* camera);
  void DisplayWater(HyGame::HyCamera* camera);
  void DisplaySprites(HyGame::HyCamera* camera);
  void DisplayParticles(HyGame::HyCamera* camera);
  void DisplayCraftSpray(HyGame::HyCamera* camera);
  void DisplayDebugCollsionRegions(HyGame::HyCamera*) {}
  void DisplayDebugTerrainCollsionRegions(HyGame::HyCamera*) {}
  // The fog vector of the draw context (its qword 27).
  KyrMath::Vector4 FogVector() const;
  // The placed model's matrix (fixed, moved by a motion, or floating).
  KyrMath::Matrix44 PlacedModelMatrix(const HyGobs::Kmi& k) const;
  // A sky model's translation for a camera at cameraPosition.
  static KyrMath::Vector3 SkyOffset(const HyGobs::Kmi& sky, const KyrMath::Vector3& cameraPosition);
  // The data writer of the frame under construction (null without one).
  KyrEngine::VifDmaConstructor* FrameWriter() const;
  // One view while the presentation runs, else one per human player.
  int NumberOfViews() const;
  void AddRiderLighting();
  void BeginParticles(const KyrEngine::EssentialCamera* eCam);
  void EndParticles();

  // ---- fields, in order ----
  PresentationLayer presentation;
  bool presEnabled = false;
  CpuPlayer* cpuPlayers[cMaxNumberCpuPlayers] = {};
  int32_t numberCpuPlayers = 0;
  HumanPlayer* humanPlayers[cMaxNumberHumanPlayers] = {};
  int32_t numberHumanPlayers = 0;
  BasePlayer* allPlayers[cMaxNumberPlayers] = {};
  int32_t numberAllPlayers = 0;
  PresentationRider* presRider[cMaxNumberPresRiders] = {};
  int32_t numPresRiders = 0;
  WrapDB* animDb = nullptr;
  ParticleEmitter* particleEmitters[cMaxNumberParticleEmitters] = {};
  int32_t numberParticleEmitters = 0;
  float currentPartLODMax = 0.0f;
  int32_t numberParticlesDrawn = 0, numberParticlePacketsDrawn = 0;
  KyrEngine::ZParticleManager particleManager;
  KyrEngine::ZParticleManager craftSprayManager;
  ParticleEmitter* craftJetPEmitter = nullptr;
  ParticleEmitter* craftSprayPEmitter = nullptr;
  ParticleEmitter* craftTurboPEmitter = nullptr;
  KyrEngine::ZParticleEmitter* craftSprayEmitters[cMaxNumberCraftSprayEmitters] = {};
  int32_t numberCraftSprayEmitters = 0, numberCraftSprayParticlesDrawn = 0, numberCraftSprayPacketsDrawn = 0;
  CollisionRegionNode* collisionRegionTree = nullptr;
  CollisionRegion* dynamicCollisionRegions[cMaxNumberDynamicCollisionRegions] = {};
  int32_t numberDynamicCollisionRegions = 0;
  CollisionRegion** triggerRegions = nullptr;  // the loader's array
  int32_t numberTriggerRegions = 0;
  CollisionRegion* dynamicTriggerRegions[cMaxNumberDynamicTriggerRegions] = {};
  int32_t numberDynamicTriggerRegions = 0;
  const AACollisionGridSet* terrainCollisionGrids[cMaxNumberTerrainCollisionGrids] = {};
  int32_t numberTerrainCollisionGrids = 0;
  AnimatedSpriteManager animatedSpriteManager;
  HyGobs::VectorArray* wayPoints = nullptr;
  int32_t numberWayPoints = 0, wayPointIndex = 0;
  HyGobs::Ksi* ksi[cMaxNumberKsi] = {};
  int32_t numberKsi = 0;
  HyGobs::Ksi* transparentKsi[cMaxNumberTransparentKsi] = {};
  int32_t numberTransparentKsi = 0;
  HyGobs::Kmi* kmis[cMaxNumberKmis] = {};
  int32_t numberKmis = 0;
  HyGobs::Kmi* skyKmis[cMaxNumberSkyKmis] = {};
  bool drawSkyKmi[cMaxNumberSkyKmis] = {};
  int32_t numberSkyKmis = 0;
  HyGobs::Kmi* turboKmis[cMaxNumberTurboKmis] = {};
  int32_t numberTurboKmis = 0;
  KmimArr* kmimArr[cMaxNumberKmimArr] = {};
  int32_t numberKmimArr = 0;
  KyrEngine::SwzHeader* swzTex[cMaxNumberSwzTex] = {};
  bool swzLoaded[cMaxNumberSwzTex] = {};
  int32_t numberSwzTex = 0;
  AnimatedObjects* animObjs = nullptr;
  KyrEngine::RenderContext* rc = nullptr;
  KyrMath::Vector3 sunDirection{0.0f, 0.0f, 0.0f};
  bool levelLoaded = false;
  KyrEngine::ZGC* gc = nullptr;
  KyrCore::ZAllocator* allocator = nullptr;
  KyrCore::ZFileSystem* zfs = nullptr;
  KyrEngine::TextureManager* txManStatic = nullptr;
  KyrEngine::SwzHeader** foamAnimSwzFrames = nullptr;
  int32_t numFoamAnimSwzFrames = 0;
  OndelEngine::WaterDomain* water = nullptr;
  MotManager motManager;
  int32_t motionFrame = 0;
  CamPath_LinearAnimation* camFlyThru = nullptr;
  int32_t craftSwzBufAddress = 0, riderSwzBufAddress = 0, presRiderSwzBufAddress = 0;
  Level* level = nullptr;
  // The configuration's spray tuning in the water library's form, handed
  // to every craft's spray by InitCrafts.
  OndelEngine::CraftSprayConfig sprayConfig;
  // Where the presentation's variety manager gets the variations it does
  // not hold (attached to the world by the presentation set-up).
  WorldPresVariations presVariations;
};

// One frame of a human player's pad vibration: the level (the collision
// bonus added to the player's feedback level, at most 255), the duration in
// frames and strength (at most 255) the pad gets by the vibration setting
// (1 short and half, 3 long and double, any other medium), and the player's
// feedback level for the next frame (it decays by 1/divisor and ends at 0
// below the divisor).
struct PadVibration {
  int level, duration, strength, divisor, nextLevel;
};
PadVibration PadVibrationFor(int setting, int feedbackLevel, bool collided);

// The whole file at path in a 64-byte aligned block from allocator; null
// when the file is empty or missing or the allocator has no room.
void* LoadFile(KyrCore::ZAllocator* allocator, const char* path);
