/*
 * Builds and holds the contents of one level: players, craft, riders, scenes, models, emitters,
 * collision regions, waypoints and textures. InitWorld comes first and empties the tables; the Add
 * methods then register loaded data, mostly by storing pointers in fixed tables and refusing what
 * does not fit. PostInit, or the shorter FePostInit, then makes the craft and hands the filled
 * tables to the water, and PostInit also starts sound, emitters and cameras. The tables and their
 * counts are the shared state, so what a finishing step passes on must be registered before it.
 */
#include "game/world/HyWorld.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "game/audio/Audio.h"
#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZFileSystem.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/AACollisionGrid.h"
#include "common/KyrEngine/CollisionRegion.h"
#include "common/KyrEngine/CollisionRegionTree.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/Swizzle.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/ZParticleDomain.h"
#include "common/KyrGame/ZGameTimeManager.h"
#include "common/Ondel/OndelVU0/OndelVU0_MicroCode.h"
#include "common/Ondel/OndelVU0/VU0_MPG_Manager.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"
#include "game/config/Config.h"
#include "game/world/HyGobs.h"
#include "game/world/LevelHooks.h"
#include "game/world/ParticleEmitter.h"
#include "game/world/WorldApp.h"

using KyrCore::zprintf;
using KyrMath::Vector3;

const float HyWorld::cMaxCollisionRegionNodeSize = 100.0f;

namespace {

constexpr float kStartHeadingDegrees = 90.0f;
constexpr float kStartSpacing = 10.0f;  // metres between the players' start places
constexpr int kSwzBlockBytes = 256;
constexpr int kFallbackFPS = 60;        // without a game clock

const Config& WorldConfig() { return WorldApp::Configuration(); }

KyrEngine::VifDmaConstructor* DisplayListWriter(int i) { return WorldApp::DisplayList(i); }

// A clock that reports a rate of zero or less is treated like a missing one, since InitCrafts
// divides by the result.
int NominalFPS() {
  const KyrGame::ZGameTimeManager* clock = RaceApp::GameClock();
  return clock && clock->GetNominalFPS() > 0 ? int(clock->GetNominalFPS()) : kFallbackFPS;
}

int NominalFrameCount() {
  const KyrGame::ZGameTimeManager* clock = RaceApp::GameClock();
  // Without a clock the emitters are started as if at frame 0.
  return clock ? int(clock->GetNominalFrameCount()) : 0;
}

// The configuration's spray section in the water library's form (the same
// fields in the same order after the flag).
OndelEngine::CraftSprayConfig SprayConfigFrom(const CraftSprayConfig& c) {
  // The asserts guard the block copy below. The two structs have to be changed together and in the
  // same order.
  static_assert(sizeof(CraftSprayConfig) == sizeof(OndelEngine::CraftSprayConfig));
  static_assert(offsetof(CraftSprayConfig, rateJet) == offsetof(OndelEngine::CraftSprayConfig, rateJet));
  static_assert(offsetof(CraftSprayConfig, angleHorzRearTrailing) ==
                offsetof(OndelEngine::CraftSprayConfig, angleHorzRearTrailing));
  OndelEngine::CraftSprayConfig o;
  o.drawCraftSpray = c.drawCraftSpray != 0;
  // The flag is converted by itself above, and everything from rateJet to the end of the struct is
  // copied as one block.
  std::memcpy(&o.rateJet, &c.rateJet, sizeof(CraftSprayConfig) - offsetof(CraftSprayConfig, rateJet));
  return o;
}

// Appends up to the room left of the n pointers to table (count updated);
// the surplus is refused with a warning naming what. Answers the number
// taken.
template <class T>
int Append(T** table, int32_t& count, int capacity, T* const* list, int n, const char* what) {
  // A null list or a count of zero or less adds nothing and gives no warning.
  if (!list || n <= 0) return 0;
  int taken = n;
  // With 30 entries held, room for 32 and 5 offered, 2 are taken and 3 are reported as refused.
  // The first ones in the list win.
  if (count + n > capacity) {
    taken = capacity - count;
    zprintf("!! warning: %d %s refused, the world holds %d\n", n - taken, what, capacity);
  }
  // Only the pointers are copied, null ones included. The caller's list may go away afterwards,
  // but the objects it points to must stay.
  for (int i = 0; i < taken; ++i) table[count++] = list[i];
  return taken;
}

// The template's copy for one craft, with its own groups; null without a
// template or room.
KyrEngine::ZCraftPEmitter* CraftEmitterCopy(KyrCore::ZAllocator* alloc, ParticleEmitter* tmpl) {
  if (!tmpl) return nullptr;
  // The allocator is given twice: first to place the emitter itself, then as the emitter's own
  // constructor argument.
  KyrEngine::ZCraftPEmitter* e = KyrCore::NewAligned<KyrEngine::ZCraftPEmitter>(alloc, alloc, *tmpl);
  if (!e) zprintf("<< err: no memory for a craft spray emitter\n");
  return e;
}

// A tandem-lines domain of four zero vectors as the emitter's start
// position and velocity.
void GiveTandemDomain(KyrCore::ZAllocator* alloc, KyrEngine::ZCraftPEmitter* e) {
  const Vector3 zero(0.0f, 0.0f, 0.0f);
  auto* d = KyrCore::NewAligned<KyrEngine::ZPDTandemLines>(alloc, zero, zero, zero, zero);
  // Both fields share one domain object, so a change made through the position also changes the
  // velocity.
  e->startVelocityDomain = d;
  e->startPositionDomain = d;
}

}  // namespace

HyWorld::~HyWorld() { motManager.Destroy(); }

// ---- initialisation ----

void HyWorld::InitWorld(KyrEngine::RenderContext* rc_, KyrEngine::ZGC* gc_, KyrCore::ZAllocator* allocator_,
                        KyrEngine::TextureManager* txMan, KyrCore::ZFileSystem* zfs_) {
  rc = rc_;
  gc = gc_;
  allocator = allocator_;
  txManStatic = txMan;
  zfs = zfs_;
  const Config& config = WorldConfig();

  // Setting the counts to zero is enough to empty most tables, because their readers stop at the
  // count. The swizzled texture slots are searched by flag instead and are cleared one by one
  // further down.
  numberCpuPlayers = numberHumanPlayers = numberAllPlayers = numPresRiders = 0;
  numberParticleEmitters = numberCraftSprayEmitters = 0;
  numberDynamicCollisionRegions = numberTriggerRegions = numberDynamicTriggerRegions = 0;
  numberTerrainCollisionGrids = numberWayPoints = 0;
  numberKsi = numberTransparentKsi = numberKmis = numberSkyKmis = numberTurboKmis = numberKmimArr = 0;
  numberSwzTex = 0;
  numFoamAnimSwzFrames = 0;
  foamAnimSwzFrames = nullptr;
  triggerRegions = nullptr;
  wayPoints = nullptr;
  collisionRegionTree = nullptr;
  craftJetPEmitter = craftSprayPEmitter = craftTurboPEmitter = nullptr;
  camFlyThru = nullptr;
  level = nullptr;

  animatedSpriteManager.Init(cMaxNumberAnimatedSprites, allocator);
  // Starts at the highest level of detail the configuration allows for particles.
  currentPartLODMax = config.particlesConfig.partLODMax;
  numberParticlesDrawn = numberParticlePacketsDrawn = 0;
  numberCraftSprayParticlesDrawn = numberCraftSprayPacketsDrawn = 0;

  animObjs = KyrCore::NewAligned<AnimatedObjects>(allocator);
  if (!animObjs) zprintf("<< error!!: no memory for the animated objects\n");

  sunDirection = Vector3(-1.0f, 0.0f, 1.0f);
  // Scales the vector to length 1, about (-0.707, 0, 0.707).
  sunDirection.Normalize();
  wayPointIndex = 0;
  motionFrame = 0;

  // One graphics-memory area for the riders' (and presentation riders')
  // swizzled textures, the craft's right after it.
  craftSwzBufAddress = riderSwzBufAddress = presRiderSwzBufAddress = -1;
  if (txMan) {
    // The configuration gives bytes while the request is made in blocks of 256 bytes: 65536 bytes
    // make 256 blocks.
    const unsigned craftBlocks = unsigned(config.memoryConfig.craftSwzBufSize / kSwzBlockBytes);
    const unsigned riderBlocks = unsigned(config.memoryConfig.riderSwzBufSize / kSwzBlockBytes);
    const unsigned block = txMan->AllocateGsLocalMemory(craftBlocks + riderBlocks, 1);
    if (block == KyrEngine::TextureManager::cNoGsMemory) {
      zprintf("<< error!!: no graphics memory for the riders' and craft's swizzled textures (%u blocks)\n",
              craftBlocks + riderBlocks);
    } else {
      // Riders and presentation riders get the same address, so a texture loaded for one replaces
      // the other's there. With the area at block 1000 and 256 rider blocks, the craft's part
      // starts at 1256.
      riderSwzBufAddress = presRiderSwzBufAddress = int32_t(block);
      craftSwzBufAddress = int32_t(block + riderBlocks);
    }
  }

  water = KyrCore::NewAligned<OndelEngine::WaterDomain>(allocator);
  if (!water) zprintf("<< error!!: no memory for the water domain\n");

  presentation.InitPresSound(RaceApp::Audio());
  levelLoaded = false;
  presEnabled = true;
  // AddSwzToWorld looks for a slot whose flag is false, so the flags must be cleared before the
  // first player or rider is added.
  for (int i = 0; i < cMaxNumberSwzTex; ++i) {
    swzTex[i] = nullptr;
    swzLoaded[i] = false;
  }
  for (bool& d : drawSkyKmi) d = false;

  // The chosen track's level hook (none for an unknown track).
  level = NewLevel(WorldApp::Track(), this, allocator);

  KyrEngine::VU0_MPG_Manager::Download_MPG(OndelEngine::GetOndelVu0MicroCode());
}

// Runs once the level's data is registered. InitCrafts goes first because the cameras need the
// craft it makes. The region and grid counts are handed to the water by value, so regions added
// after this call would not be included. levelLoaded is set last, when all the steps are done.
void HyWorld::PostInit() {
  InitCrafts();
  AssignControllers();
  InitEmitters();
  if (Sound* s = RaceApp::Audio()) s->EnterGamePlay(this);
  if (animObjs) animObjs->PostInit();
  ResetAnimatedObjects();
  if (water) {
    water->SetDynamicCollisionRegions(dynamicCollisionRegions, numberDynamicCollisionRegions);
    water->SetStaticCollisionRegions(collisionRegionTree);
    water->SetCollisionGrids(terrainCollisionGrids, numberTerrainCollisionGrids);
  }
  InitCameraManager();
  KyrEngine::SetSwzTexInfo(swzTex, numberSwzTex, txManStatic);
  animatedSpriteManager.CalculateKValues(txManStatic);
  levelLoaded = true;
}

// The short form of PostInit: craft and the water's collision data, without controllers, level
// emitters, sound, animated objects, cameras or sprite values.
void HyWorld::FePostInit() {
  InitCrafts();
  if (water) {
    water->SetDynamicCollisionRegions(dynamicCollisionRegions, numberDynamicCollisionRegions);
    water->SetStaticCollisionRegions(collisionRegionTree);
    water->SetCollisionGrids(terrainCollisionGrids, numberTerrainCollisionGrids);
  }
  levelLoaded = true;
}

void HyWorld::InitCrafts() {
  // Done on the templates before they are copied below, so that the copies start with the right
  // box.
  for (ParticleEmitter* t : {craftJetPEmitter, craftSprayPEmitter, craftTurboPEmitter})
    if (t) t->boundingBox = t->bounds;
  // The division is between whole numbers: 60 frames a second give 1, 30 give 2, and 50 also give
  // 1. The result goes to each craft's spray.
  const float fields = float(60 / NominalFPS());
  sprayConfig = SprayConfigFrom(WorldConfig().sprayConfig);
  const Vector3 origin(0.0f, 0.0f, 0.0f);

  for (int i = 0; i < numberAllPlayers; ++i) {
    BasePlayer* p = allPlayers[i];
    OndelEngine::WaterCraft* craft = nullptr;
    // Without a water domain the players still get their emitters and start places, but waterCraft
    // stays null and the spray is not initialised.
    if (water) {
      KyrEngine::ZModel* model = p->craftModel ? p->craftModel->kmi.get() : nullptr;
      craft = water->AddCraft(model, p->craftCpFile, allocator, p->IsCpuPlayer());
    }
    p->waterCraft = craft;
    p->InitRiderAndCraftAttr();

    OndelEngine::CraftSpray& spray = p->craftSpray;
    if (KyrEngine::ZCraftPEmitter* jet = CraftEmitterCopy(allocator, craftJetPEmitter)) {
      // The jet gets separate domains for velocity and position, where the side and turbo sprays
      // share one.
      jet->startVelocityDomain = KyrCore::NewAligned<KyrEngine::ZPDSphereShell>(allocator, origin, 0.0f, 0.4f, true);
      jet->startPositionDomain = KyrCore::NewAligned<KyrEngine::ZPDSphereShell>(allocator, origin, 0.0f, 0.1f, true);
      spray.craftJetEmitter = jet;
    }
    if (KyrEngine::ZCraftPEmitter* side = CraftEmitterCopy(allocator, craftSprayPEmitter)) {
      GiveTandemDomain(allocator, side);
      spray.craftSprayEmitter = side;
    }
    KyrEngine::ZCraftPEmitter* turbo = nullptr;
    // The side spray stands in only when there is no turbo template. If a template exists and its
    // copy fails, the player goes without a turbo emitter.
    if (craftTurboPEmitter) {
      turbo = CraftEmitterCopy(allocator, craftTurboPEmitter);
    } else if ((turbo = CraftEmitterCopy(allocator, craftSprayPEmitter)) != nullptr) {
      // No turbo template: the side spray in red.
      for (int g = 0; g < turbo->numGroups; ++g) {
        if (!turbo->group[g]) continue;
        // The new colours go into the copy's groups, so the side spray's template keeps its own
        // for the next player.
        turbo->group[g]->params.color = KyrEngine::RGBA8{255, 0, 0, 128};
        turbo->group[g]->params.fadeColor = KyrEngine::RGBA8{0, 0, 0, 0};
      }
    }
    if (turbo) {
      GiveTandemDomain(allocator, turbo);
      spray.turboSprayEmitter = turbo;
    }
    // Registers jet, side and turbo in that order, player by player. An emitter beyond the table's
    // room stays with its player but is neither given to the manager nor started below.
    for (KyrEngine::ZParticleEmitter* e : {static_cast<KyrEngine::ZParticleEmitter*>(spray.craftJetEmitter),
                                           static_cast<KyrEngine::ZParticleEmitter*>(spray.craftSprayEmitter),
                                           static_cast<KyrEngine::ZParticleEmitter*>(spray.turboSprayEmitter)})
      if (e && numberCraftSprayEmitters < cMaxNumberCraftSprayEmitters)
        craftSprayEmitters[numberCraftSprayEmitters++] = e;

    if (craft) {
      // Comes after the emitters have been stored in spray. The configuration is passed as the
      // address of a member of the world, not of a local copy.
      spray.Init(craft, &sprayConfig, fields);
    } else {
      zprintf("<< error!!: player %d has no craft (no water domain)\n", i);
    }
    // The players stand in a row along the second axis: player 0 at 0, player 1 at 10 and player 2
    // at 20.
    p->ResetCraft(Vector3(0.0f, kStartSpacing * float(i), 0.0f), kStartHeadingDegrees);
  }

  craftSprayManager.SetParticles(craftSprayEmitters, numberCraftSprayEmitters, allocator);
  const int fps = NominalFPS(), frame = NominalFrameCount();
  // The lowest bit of the frame index, so it alternates between 0 and 1 from frame to frame;
  // without a render context it is 0.
  const int parity = rc ? int(rc->GetFrameIndex() & 1u) : 0;
  for (int i = 0; i < numberCraftSprayEmitters; ++i) {
    craftSprayEmitters[i]->SetFPS(fps);
    craftSprayEmitters[i]->Start(frame, parity);
  }
}

void HyWorld::AssignControllers() {
  for (int i = 0; i < numberHumanPlayers; ++i) humanPlayers[i]->AssignController(allocator);
}

// Uses the table as it stands at this moment, so an emitter registered later is neither started
// nor handed to the manager.
void HyWorld::InitEmitters() {
  const int fps = NominalFPS(), frame = NominalFrameCount();
  const int parity = rc ? int(rc->GetFrameIndex() & 1u) : 0;
  for (int i = 0; i < numberParticleEmitters; ++i) {
    particleEmitters[i]->SetFPS(fps);
    particleEmitters[i]->Start(frame, parity);
  }
  // The manager takes the engine's emitters; ParticleEmitter derives from it
  // singly, so the table's pointers serve as they are.
  KyrEngine::ZParticleEmitter* emitters[cMaxNumberParticleEmitters];
  for (int i = 0; i < numberParticleEmitters; ++i) emitters[i] = particleEmitters[i];
  particleManager.SetParticles(emitters, numberParticleEmitters, allocator);
}

void HyWorld::InitCameraManager() {
  for (int i = 0; i < numberHumanPlayers; ++i) {
    HumanPlayer* h = humanPlayers[i];
    // A player whose camera cannot be made is skipped and the others still get theirs.
    // GetPresCamera may therefore return null even when there is a human player.
    if (!h->AllocateCameraMan(allocator) || !h->cameraMan) continue;
    h->cameraMan->Initialize(allocator, rc, RaceApp::GameClock(), DisplayListWriter(0), DisplayListWriter(1),
                             RaceApp::Random());
    // The craft is the one InitCrafts stored in the player, which is why this method must run
    // after it.
    h->cameraMan->SetCraft(h->waterCraft);
    h->cameraMan->SetWaterDomain(water);
  }
}

// ---- registration of loaded data ----

void HyWorld::AddWater(OndelEngine::WaterFile* file, int humans) {
  // The water domain is made in InitWorld and may be missing if memory ran out there, so it is
  // tested along with the file.
  if (!water || !file) {
    zprintf("<< error!!: no water for the world\n");
    return;
  }
  // The foam frames are passed here, so they must be set between InitWorld, which clears them, and
  // this call. The low-resolution choice depends on the humans argument and not on
  // numberHumanPlayers, so the players need not have been added yet.
  water->SetupWaterDomain(file, allocator, rc, txManStatic, RaceApp::GameClock(), DisplayListWriter(0),
                          DisplayListWriter(1), foamAnimSwzFrames, numFoamAnimSwzFrames,
                          humans >= 2 ? OndelEngine::cUseLowResWater : 0u);
}

int HyWorld::AddKsi(HyGobs::Ksi** list, int n) {
  return Append(ksi, numberKsi, cMaxNumberKsi, list, n, "scenes");
}

int HyWorld::AddTransparentKsi(HyGobs::Ksi** list, int n) {
  return Append(transparentKsi, numberTransparentKsi, cMaxNumberTransparentKsi, list, n, "transparent scenes");
}

int HyWorld::AddKmis(HyGobs::Kmi** list, int n) {
  return Append(kmis, numberKmis, cMaxNumberKmis, list, n, "models");
}

int HyWorld::AddSkyKmis(HyGobs::Kmi** list, int n) {
  const int first = numberSkyKmis;
  const int taken = Append(skyKmis, numberSkyKmis, cMaxNumberSkyKmis, list, n, "sky models");
  // New sky models are drawn from the start. With 3 held and 2 added, flags 3 and 4 are set, while
  // the first three keep whatever was chosen for them.
  for (int i = first; i < numberSkyKmis; ++i) drawSkyKmi[i] = true;
  return taken;
}

int HyWorld::AddTurboKmis(HyGobs::Kmi** list, int n) {
  return Append(turboKmis, numberTurboKmis, cMaxNumberTurboKmis, list, n, "turbo-meter models");
}

int HyWorld::AddKmimArr(KmimArr** list, int n) {
  return Append(kmimArr, numberKmimArr, cMaxNumberKmimArr, list, n, "model arrays");
}

// Takes the emitters from the front of the list until the table is full and returns how many were
// taken. InitEmitters uses each entry without a null test, so the list must not contain null.
int HyWorld::AddParticleEmitters(ParticleEmitter** list, int n) {
  if (!list || n <= 0) return 0;
  int taken = 0;
  for (; taken < n; ++taken) {
    if (numberParticleEmitters >= cMaxNumberParticleEmitters) {
      zprintf("!! warning: too many particleEmitters: %d refused, the world holds %d\n", n - taken,
              cMaxNumberParticleEmitters);
      break;
    }
    particleEmitters[numberParticleEmitters++] = list[taken];
  }
  return taken;
}

// Stores the templates without copying them; InitCrafts makes each player's copies, so this call
// has to come before it. Each may be null: without a jet or spray template the players lack that
// emitter, and a missing turbo is replaced by the spray.
void HyWorld::AddCraftParticleEmitters(ParticleEmitter* jet, ParticleEmitter* spray, ParticleEmitter* turbo) {
  craftJetPEmitter = jet;
  craftSprayPEmitter = spray;
  craftTurboPEmitter = turbo;
}

int HyWorld::AddAnimatedSprites(HyGobs::AnimatedSpriteParams** list, int n, KyrCore::ZAllocator* alloc) {
  return animatedSpriteManager.AddSprites(list, n, alloc);
}

void HyWorld::AddStaticCollisionRegions(CollisionRegion** list, int n) {
  // A second call replaces the tree instead of adding to it, so all static regions have to come in
  // one list.
  collisionRegionTree =
      CollisionRegionNode::CreateCollisionRegionTree(list, n, cMaxCollisionRegionNodeSize, allocator);
}

// Regions keep the place they are given in the table; the worldDCrgIndex of an animated object is
// such a place.
int HyWorld::AddDynamicCollisionRegions(CollisionRegion** list, int n) {
  return Append(dynamicCollisionRegions, numberDynamicCollisionRegions, cMaxNumberDynamicCollisionRegions, list, n,
                "dynamic collision regions");
}

int HyWorld::AddDynamicTriggerRegions(CollisionRegion** list, int n) {
  const int first = numberDynamicTriggerRegions;
  const int taken = Append(dynamicTriggerRegions, numberDynamicTriggerRegions, cMaxNumberDynamicTriggerRegions, list,
                           n, "dynamic trigger regions");
  // The one-way flag is cleared for the newly added triggers only; null entries keep their slot
  // and are skipped.
  for (int i = first; i < numberDynamicTriggerRegions; ++i)
    if (dynamicTriggerRegions[i]) dynamicTriggerRegions[i]->SetFlag(CollisionRegion::cOneWay, false);
  return taken;
}

// Unlike the Append methods this keeps the caller's list itself, so the array must outlive its use
// by the world. A second call replaces the first, and a null list or a negative count leaves no
// triggers.
void HyWorld::AddTriggerRegions(CollisionRegion** list, int n) {
  if (n < 0 || !list) n = 0;
  if (n > cMaxNumberTriggerRegions) {
    zprintf("!! warning: %d trigger regions refused, the world holds %d\n", n - cMaxNumberTriggerRegions,
            cMaxNumberTriggerRegions);
    n = cMaxNumberTriggerRegions;
  }
  triggerRegions = list;
  numberTriggerRegions = n;
  for (int i = 0; i < n; ++i)
    if (list[i]) list[i]->SetFlag(CollisionRegion::cOneWay, false);
}

int HyWorld::AddTerrainCollisionGrids(const AACollisionGridSet** list, int n) {
  // Each call starts the table afresh, so the last list replaces earlier ones, and a null list
  // empties it.
  numberTerrainCollisionGrids = 0;
  return Append(terrainCollisionGrids, numberTerrainCollisionGrids, cMaxNumberTerrainCollisionGrids, list, n,
                "terrain grid sets");
}

void HyWorld::AddWayPoints(HyGobs::VectorArray* wp) {
  // A null list leaves the waypoints registered before in place.
  if (!wp) return;
  if (wp->count < 0 || wp->count > cMaxNumberWayPoints) {
    zprintf("  ..warning: number WayPoints > cMaxNumberWayPoints (%d > %d)\n", wp->count, cMaxNumberWayPoints);
    // The count in the caller's record is cleared too, so code that reads the record directly also
    // finds no waypoints.
    wp->count = 0;
    wayPoints = nullptr;
    numberWayPoints = 0;
    return;
  }
  wayPoints = wp;
  numberWayPoints = wp->count;
}

int HyWorld::AddAnimatedObject(AnimatedObjects::AnimatedObject** list, int n) {
  if (!list || n <= 0) return 0;
  if (!animObjs) {
    zprintf("!! warning: %d animated objects refused, the world has no table for them\n", n);
    return 0;
  }
  int taken = 0;
  for (int i = 0; i < n; ++i) {
    if (!list[i]) continue;
    // The limits and indices below are written to a local copy, so the caller's object stays as it
    // was.
    AnimatedObjects::AnimatedObject copy = *list[i];
    if (copy.nCrgs < 0) copy.nCrgs = 0;
    if (copy.nTCrgs < 0) copy.nTCrgs = 0;
    // Both kinds of region must fit whole, since an object with part of its regions is not
    // accepted. One refusal does not stop the loop; a later, smaller object may still fit.
    if (numberDynamicCollisionRegions + copy.nCrgs > cMaxNumberDynamicCollisionRegions ||
        numberDynamicTriggerRegions + copy.nTCrgs > cMaxNumberDynamicTriggerRegions) {
      zprintf("!! warning: animated object %.127s refused, its %d regions and %d triggers do not fit\n",
              copy.animName, copy.nCrgs, copy.nTCrgs);
      continue;
    }
    // The index is the number of regions already held, which is the slot the next addition will
    // fill: with 12 held it is 12. The counts do not change here, as the regions themselves come
    // in through AddDynamicCollisionRegions and AddDynamicTriggerRegions. -1 marks an object
    // without any.
    copy.worldDCrgIndex = copy.nCrgs > 0 ? numberDynamicCollisionRegions : -1;
    copy.worldDTCrgIndex = copy.nTCrgs > 0 ? numberDynamicTriggerRegions : -1;
    if (animObjs->AddAnimatedObject(copy)) ++taken;
  }
  return taken;
}

void HyWorld::AddCamFlyThru(KyrEngine::SRT_LinearAnimation** anims, int n) {
  // The presentation's camera path keeps no animations yet: the path is
  // made and the animations are left with the caller.
  (void)anims;
  (void)n;
  camFlyThru = KyrCore::NewAligned<CamPath_LinearAnimation>(allocator);
}

// ---- players and riders ----

namespace {

// Refuses a player past the tables (warned).
bool RoomForPlayer(int humans, int all, bool human) {
  // The number of computer players is derived as all minus humans: 4 players with 1 human leave 3.
  // Both the overall limit and the limit for the kind must allow one more.
  if (all >= cMaxNumberPlayers || (human && humans >= cMaxNumberHumanPlayers) ||
      (!human && all - humans >= cMaxNumberCpuPlayers)) {
    zprintf("!! warning: %s player refused, the world holds %d human, %d computer and %d players in all\n",
            human ? "human" : "computer", cMaxNumberHumanPlayers, cMaxNumberCpuPlayers, cMaxNumberPlayers);
    return false;
  }
  return true;
}

}  // namespace

// Returns null when the tables are full or memory runs out, and neither the counts nor the tables
// have changed by then. The model, contact points and player information are set now; the craft
// itself is made later, in InitCrafts.
HumanPlayer* HyWorld::AddHumanPlayer(HyGobs::Kmi* craftModel, KyrEngine::SwzHeader* craftSwz,
                                     OndelEngine::ContactPointArray* cp, PlayerInfo& info, CraftInfo& craftInfo) {
  if (!RoomForPlayer(numberHumanPlayers, numberAllPlayers, true)) return nullptr;
  // The player does not keep the configuration.
  HumanPlayer* p = KyrCore::NewAligned<HumanPlayer>(allocator, allocator, nullptr, rc);
  if (!p) {
    zprintf("<< error!!: no memory for a human player\n");
    return nullptr;
  }
  p->SetCraftModel(craftModel);
  p->SetCpFile(cp);
  // The index is -1 when there is no texture or no free slot; the player is added all the same.
  p->craftSwzIndex = AddSwzToWorld(craftSwz);
  p->InitReplay(allocator);
  // The two numbers run separately: the first human added after two computer players gets id_human
  // 0 and id_player 2. Each is also the player's place in the matching table.
  p->id_human = numberHumanPlayers++;
  p->id_player = numberAllPlayers;
  p->SetInfo(info, craftInfo);
  p->SetWorld(this);
  humanPlayers[p->id_human] = p;
  allPlayers[numberAllPlayers++] = p;
  return p;
}

// Follows the same steps as AddHumanPlayer, but the player is constructed without arguments and no
// replay is set up.
CpuPlayer* HyWorld::AddCpuPlayer(HyGobs::Kmi* craftModel, KyrEngine::SwzHeader* craftSwz,
                                 OndelEngine::ContactPointArray* cp, PlayerInfo& info, CraftInfo& craftInfo) {
  if (!RoomForPlayer(numberHumanPlayers, numberAllPlayers, false)) return nullptr;
  CpuPlayer* p = KyrCore::NewAligned<CpuPlayer>(allocator);
  if (!p) {
    zprintf("<< error!!: no memory for a computer player\n");
    return nullptr;
  }
  p->SetCraftModel(craftModel);
  p->SetCpFile(cp);
  p->craftSwzIndex = AddSwzToWorld(craftSwz);
  p->id_cpu = numberCpuPlayers;
  p->id_player = numberAllPlayers;
  p->SetInfo(info, craftInfo);
  p->SetWorld(this);
  cpuPlayers[numberCpuPlayers++] = p;
  allPlayers[numberAllPlayers++] = p;
  return p;
}

namespace {

// Shared by human and computer players. The player's information must already be set, because the
// rider's kind is looked up from the player's name.
void AddRider(HyWorld& world, BasePlayer* p, HyGobs::Kmi* riderModel, KyrEngine::SwzHeader* riderSwz, WrapDB* db,
              KyrCore::ZAllocator* alloc) {
  if (!p) return;
  p->riderSwzIndex = world.AddSwzToWorld(riderSwz);
  AnimatingRider* rider = KyrCore::NewAligned<AnimatingRider>(alloc);
  if (!rider) {
    zprintf("<< error!!: no memory for the rider of player %d\n", p->id_player);
    return;
  }
  p->SetAnimatingRider(rider);
  // A missing rider model is passed on as null and does not stop the rider from being made.
  rider->Init(riderModel ? riderModel->kmi.get() : nullptr, db, alloc,
              PresentationLayer::PlayerEnumFromName(p->playerInfo.name));
}

}  // namespace

void HyWorld::AddHumanPlayerRiderModel(HumanPlayer* p, HyGobs::Kmi* riderModel, KyrEngine::SwzHeader* riderSwz,
                                       WrapDB* db, KyrCore::ZAllocator* alloc) {
  AddRider(*this, p, riderModel, riderSwz, db, alloc);
}

void HyWorld::AddCpuPlayerRiderModel(CpuPlayer* p, HyGobs::Kmi* riderModel, KyrEngine::SwzHeader* riderSwz,
                                     WrapDB* db, KyrCore::ZAllocator* alloc) {
  AddRider(*this, p, riderModel, riderSwz, db, alloc);
}

void HyWorld::AddPresModel(HyGobs::Kmi* model, KyrEngine::SwzHeader* swz, WrapDB* db, KyrCore::ZAllocator* alloc,
                           const char* name, KyrMath::Matrix44& mtx) {
  // Riders beyond the table are dropped without a message.
  if (numPresRiders >= cMaxNumberPresRiders) return;
  PresentationRider* r = KyrCore::NewAligned<PresentationRider>(alloc);
  if (!r) {
    zprintf("<< error!!: no memory for presentation rider %s\n", name ? name : "");
    return;
  }
  KyrEngine::ZModel* kmi = model ? model->kmi.get() : nullptr;
  presRider[numPresRiders++] = r;
  r->Init(kmi, db, alloc, PresentationLayer::PlayerEnumFromName(name));
  presentation.AddPresRider(r, mtx);
  r->riderMTX = mtx;
  // Stays -1 for a rider without a texture file, which also skips the loading below.
  r->swzIndex = -1;
  if (!swz) return;
  // All presentation riders load to the one address reserved in InitWorld, so the textures loaded
  // last are the ones that remain there.
  if (txManStatic && presRiderSwzBufAddress >= 0)
    txManStatic->LoadSwizzleFile(swz, unsigned(presRiderSwzBufAddress), nullptr);
  if (rc && kmi) rc->LoadModel(kmi, txManStatic, nullptr, 0.0f, true);
  r->swiz = swz;
  r->swzIndex = AddSwzToWorld(swz);
}

// Gives the texture the first free slot and returns its number, or -1 for null or a full table,
// without a message. Slots do not move: if 0, 1 and 2 are taken and 1 is removed, the next texture
// gets 1 and the numbers held by others stay valid. The same file added twice takes two slots.
int HyWorld::AddSwzToWorld(KyrEngine::SwzHeader* swz) {
  if (!swz) return -1;
  for (int i = 0; i < cMaxNumberSwzTex; ++i) {
    if (swzLoaded[i]) continue;
    swzTex[i] = swz;
    swzLoaded[i] = true;
    ++numberSwzTex;
    return i;
  }
  return -1;
}

bool HyWorld::RemoveSwzRef(int slot, KyrEngine::SwzHeader* swz) {
  // The slot must still hold the very texture the caller names, so an outdated slot number cannot
  // remove one that has since taken its place. The texture file itself is not freed.
  if (slot < 0 || slot >= cMaxNumberSwzTex || !swzLoaded[slot] || swzTex[slot] != swz) return false;
  swzTex[slot] = nullptr;
  swzLoaded[slot] = false;
  --numberSwzTex;
  return true;
}

InGamePresData* HyWorld::PrepareInGamePres(int i, int j, KyrCore::ZStackAllocator& alloc,
                                           KyrMath::PseudoRandomNumber& rand) {
  // The first rider must exist. A negative j asks for a scene with one rider, while a j past the
  // last rider is an error and gives null.
  if (i < 0 || i >= numPresRiders || j >= numPresRiders) return nullptr;
  return presentation.PrepareInGamePres(presRider[i], j >= 0 ? presRider[j] : nullptr, alloc, rand);
}

bool HyWorld::ActivatePres() {
  // Sets both flags together, as DeactivatePres clears both.
  presentation.active = true;
  presEnabled = true;
  return true;
}

void HyWorld::DeactivatePres() {
  presentation.active = false;
  presEnabled = false;
}

// ---- accessors ----

OndelEngine::WaterCraft* HyWorld::GetWaterCraft(int i) const { return allPlayers[i]->waterCraft; }

HyGame::HyCamera* HyWorld::GetPresCamera() const {
  // The presentation borrows the first human player's camera, which exists only after
  // InitCameraManager; before that, or without a human player, no usable camera can be expected
  // here.
  return numberHumanPlayers > 0 ? humanPlayers[0]->cameraMan : nullptr;
}

// ---- frame and reset operations ----

void HyWorld::ProcessControllers() {
  for (int i = 0; i < numberHumanPlayers; ++i) humanPlayers[i]->ProcessController();
}

// Every object to its start state, then one step each and its regions put
// at that pose whatever its flags.
void HyWorld::ResetAnimatedObjects() {
  if (!animObjs) return;
  animObjs->Reset(dynamicTriggerRegions, numberDynamicTriggerRegions);
  for (int i = 0; i < animObjs->numAnimObjs; ++i) {
    // The step comes before the regions are moved, so that they are placed at the pose it
    // produces.
    animObjs->Process(i);
    animObjs->MoveRegions(i, dynamicCollisionRegions, numberDynamicCollisionRegions, dynamicTriggerRegions,
                          numberDynamicTriggerRegions, true);
  }
}

void* LoadFile(KyrCore::ZAllocator* allocator, const char* path) {
  if (!allocator || !path) return nullptr;
  // The file is read in two calls: without a buffer ReadBlobFile gives the size, and the second
  // call fills the memory reserved for it.
  const uintptr_t size = KyrCore::ReadBlobFile(path, nullptr, 0, 0);
  // The upper limit keeps the size within a signed 32-bit number, as it is passed as an int below.
  // An empty file counts as a failure.
  if (size == 0 || size > 0x7FFFFFFFu) return nullptr;
  auto* buffer = static_cast<unsigned char*>(allocator->zmallocAligned(unsigned(size), 6));
  if (!buffer) return nullptr;
  if (KyrCore::ReadBlobFile(path, buffer, int(size), 0) == 0) return nullptr;
  // The buffer comes from the given allocator and belongs to the caller, who is not told its
  // length.
  return buffer;
}
