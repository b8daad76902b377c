// The last steps of a world load: the rider and craft models linked to their
// swizzled textures and contact hulls, the race's players (or the front
// end's presentation riders and craft), the presentation camera manager and
// the in-game presentation riders.
#include <cstring>
#include <initializer_list>
#include <new>
#include <strings.h>

#include "common/KyrCore/Allocators.h"
#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/Texture/Swizzle.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/Math/Matrix.h"
#include "common/Ondel/WaterCraft.h"
#include "common/Ondel/WaterDomain.h"
#include "game/config/Config.h"
#include "game/world/HyGobs.h"
#include "game/world/HyWorld.h"
#include "game/world/WorldApp.h"
#include "game/world/WorldInitializer.h"

using KyrCore::zprintf;
using WDC = WorldDataCategory;

namespace {

// A main category and the category its items depend on.
struct WorldDataLinkGroup {
  WDC::CatTypeId mainTypeId;
  WDC::CatTypeId depTypeId;
};
constexpr int kNumDataLinkGroups = 6;
// After linking, a main item holds one dependent data pointer per row
// naming its category, in row order: an in-game rider [swizzle], a
// presentation rider [swizzle], a presentation craft [hull, swizzle], an
// in-game craft [swizzle, hull].
const WorldDataLinkGroup dataLinkGroup[kNumDataLinkGroups] = {
    {WDC::cInGameRiderData, WDC::cRiderSwizData},  {WDC::cPresRiderData, WDC::cPresRiderSwizData},
    {WDC::cPresCraftData, WDC::cCraftContactData}, {WDC::cPresCraftData, WDC::cCraftSwizData},
    {WDC::cInGameCraftData, WDC::cCraftSwizData},  {WDC::cInGameCraftData, WDC::cCraftContactData},
};

constexpr float kDegreesToRadians = 6.2831853f / 360.0f;

const char* OrNone(const char* s) { return s ? s : "(none)"; }

// The file an item comes from: its archive for a gob item, else its own.
const char* ItemFile(const WDC::DataItem& it) {
  return OrNone(it.loadFromGob ? it.catGobFileName : it.catItemFileName);
}

// The name an item is looked up by: the node for a gob item, else the file.
const char* ItemName(const WDC::DataItem& it) { return it.loadFromGob ? it.catItemGobName : it.catItemFileName; }

bool IsRead(const WDC::DataItem& it) {
  return it.data && (it.dataState == WDC::cDataFilesRead || it.dataState == WDC::cDataAddedToWorld ||
                     it.dataState == WDC::cDataLinkSuccessful);
}

// The item of dep that a main item depends on: the first with the same gob
// flags (gob items) or the same file name (disc items); -1 for none.
int FindDependent(const WDC& dep, const WDC::DataItem& main) {
  for (int i = 0; i < dep.numCatItems; ++i) {
    const WDC::DataItem& d = dep.item[i];
    if (main.loadFromGob) {
      if (d.gobNodeTree == main.gobNodeTree) return i;
    } else if (main.catItemFileName && d.catItemFileName && std::strcmp(main.catItemFileName, d.catItemFileName) == 0) {
      return i;
    }
  }
  return -1;
}

// Why a rider or craft item cannot be used: the file of the model itself
// when it was not read, else of the first dependent item that was not.
const char* MissingFileOf(const WorldDataDefinition& wd, const WDC& main, const WDC::DataItem& it) {
  if (!IsRead(it)) return ItemFile(it);
  for (const WorldDataLinkGroup& row : dataLinkGroup) {
    if (row.mainTypeId != main.catType) continue;
    const WDC* dep = wd.GetWDCbyType(row.depTypeId);
    const int d = dep ? FindDependent(*dep, it) : -1;
    if (d < 0) return ItemFile(it);
    if (!IsRead(dep->item[d])) return ItemFile(dep->item[d]);
  }
  return ItemFile(it);
}

// The file of the item of category type whose data is data.
const char* FileOfData(const WorldDataDefinition& wd, WDC::CatTypeId type, const void* data) {
  if (const WDC* c = wd.GetWDCbyType(type))
    for (int i = 0; i < c->numCatItems; ++i)
      if (c->item[i].data == data) return ItemFile(c->item[i]);
  return "(unknown)";
}

// A presentation placement: turned about z by the heading (degrees), moved
// to the position.
KyrMath::Matrix44 Placement(float headingDegrees, const KyrMath::Vector3& pos) {
  KyrMath::Matrix44 m(KyrMath::Matrix33::RZ(headingDegrees * kDegreesToRadians));
  m.m[3][0] = pos.x;
  m.m[3][1] = pos.y;
  m.m[3][2] = pos.z;
  return m;
}

// Registers a swizzled texture at its graphics-memory area. Without an area
// (the world found no graphics memory for it) nothing is registered and the
// texture is not drawn; false only when the file itself is refused.
bool LoadSwizzle(KyrEngine::TextureManager& txMan, KyrEngine::SwzHeader* swz, int32_t area) {
  if (area < 0) return true;
  if (txMan.LoadSwizzleFile(swz, unsigned(area), nullptr)) return true;
  zprintf("<< err: unusable swz file\n");
  return false;
}

void CountMismatch(const char* what, int items, int wanted, const char* tail) {
  zprintf("<< err: number of %s %d doesn't equal that specified in the app config %d.\n", what, items, wanted);
  zprintf("%s", tail);
}

// How many presentation models of a category to make: the set-up's count
// lowered to the category's items (reported when they differ), none
// without the category, and never past the 8 slots.
int PresentationCount(const WDC* wc, int wanted, const char* what) {
  if (!wc) return 0;
  if (wc->numCatItems != wanted) {
    CountMismatch(what, wc->numCatItems, wanted, "<< potentially a bad thing.\n");
    if (wc->numCatItems < wanted) wanted = wc->numCatItems;
  }
  return wanted < PresentationLayer::kMaxPresRiders ? wanted : PresentationLayer::kMaxPresRiders;
}

// A racer's data that the load cannot do without is missing: reported, and
// the first such file kept for the load road.
void RecordRequiredFailure(WorldInitializer& wi, const char* file) {
  zprintf("<< error!!: a player's required data is missing: %s\n", OrNone(file));
  if (!wi.failedRequiredFile) wi.failedRequiredFile = OrNone(file);
}

bool InitInGamePlayers(WorldInitializer& wi, WorldDataDefinition& wd, AppSpecifiedData& request,
                       KyrCore::ZStackAllocator& alloc);
void InitPresentationModels(WorldInitializer& wi, WorldDataDefinition& wd, AppSpecifiedData& request,
                            KyrCore::ZStackAllocator& alloc);

}  // namespace

// ---------------------------------------------------------------------------
// Links

void WorldInitializer::LinkDependentData(WorldDataDefinition& wd) {
  WDC* mains[kNumDataLinkGroups];
  WDC* deps[kNumDataLinkGroups];
  for (int r = 0; r < kNumDataLinkGroups; ++r) {
    mains[r] = wd.GetWDCbyType(dataLinkGroup[r].mainTypeId);
    if (!mains[r]) {
      zprintf("<< err: could not resolve dependent links for type: %d\n", int(dataLinkGroup[r].mainTypeId));
      return;
    }
    deps[r] = wd.GetWDCbyType(dataLinkGroup[r].depTypeId);
    if (!deps[r]) {
      zprintf("<< err: could not resolve dependent links for type: %d\n", int(dataLinkGroup[r].depTypeId));
      return;
    }
  }
  // Every main item gets room for one link per row of its category.
  for (int r = 0; r < kNumDataLinkGroups; ++r) {
    bool first = true;
    int rows = 0;
    for (int s = 0; s < kNumDataLinkGroups; ++s) {
      if (dataLinkGroup[s].mainTypeId != dataLinkGroup[r].mainTypeId) continue;
      if (s < r) first = false;
      ++rows;
    }
    if (!first) continue;
    WDC& main = *mains[r];
    for (int i = 0; i < main.numCatItems; ++i) {
      WDC::DataItem& it = main.item[i];
      it.depData = nullptr;
      auto* dd = static_cast<WDC::DependentData*>(worldAlloc.zmallocAligned(sizeof(WDC::DependentData), 4));
      void** slots = static_cast<void**>(worldAlloc.zmallocAligned(unsigned(rows) * sizeof(void*), 4));
      if (!dd || !slots) {
        zprintf("<< err: no memory for the links of %s item: %s\n", OrNone(main.catLabConfigName),
                OrNone(it.catItemFileName));
        continue;
      }
      dd->data = slots;
      dd->count = 0;
      it.depData = dd;
    }
  }
  for (int r = 0; r < kNumDataLinkGroups; ++r) {
    WDC& main = *mains[r];
    const WDC& dep = *deps[r];
    for (int i = 0; i < main.numCatItems; ++i) {
      WDC::DataItem& it = main.item[i];
      // A model that was not read has nothing to link (it stays as it is).
      if (!it.depData || it.dataState == WDC::cDataLinkFailed || !IsRead(it)) continue;
      const int d = FindDependent(dep, it);
      if (d >= 0 && IsRead(dep.item[d])) {
        it.depData->data[it.depData->count++] = dep.item[d].data;
        it.dataState = WDC::cDataLinkSuccessful;
      } else {
        // No item, or its file was not read: linking to it would hand a
        // null texture or hull to the world.
        zprintf("<< err: could not resolve dependent links for type: %s item: %s\n", OrNone(main.catLabConfigName),
                OrNone(it.catItemFileName));
        zprintf("        looking for link of type: %s\n", OrNone(dep.catLabConfigName));
        it.dataState = WDC::cDataLinkFailed;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Players

bool WorldInitializer::InitPlayers(WorldDataDefinition& wd, KyrCore::ZStackAllocator& alloc) {
  AppSpecifiedData* request = wd.appData;
  if (!request) return true;
  bool ok = true;
  if (request->loadConfig && request->loadConfig->loadInGameRiders)
    ok = InitInGamePlayers(*this, wd, *request, alloc);
  if (request->inFrontEnd || forcePresRiderInit) InitPresentationModels(*this, wd, *request, alloc);
  return ok;
}

namespace {

bool InitInGamePlayers(WorldInitializer& wi, WorldDataDefinition& wd, AppSpecifiedData& request,
                       KyrCore::ZStackAllocator& alloc) {
  HyWorld* world = wi.world;
  KyrEngine::TextureManager* txMan = wi.txMan;
  WDC* riders = wd.GetWDCbyType(WDC::cInGameRiderData);
  WDC* crafts = wd.GetWDCbyType(WDC::cInGameCraftData);
  const int defs = request.playerDefs ? request.numberPlayerDefs : 0;
  if (!riders || !crafts || !world || !txMan) {
    if (defs > 0) RecordRequiredFailure(wi, "(no rider or craft category, or no world)");
    return defs <= 0;
  }
  if (riders->numCatItems != defs) {
    CountMismatch("InGame Riders", riders->numCatItems, defs, "<< potentially a bad thing\n");
  }
  bool ok = true;
  if (defs > cMaxPlayerDefs) {
    zprintf("<< error!!: %d players, at most %d\n", defs, cMaxPlayerDefs);
    RecordRequiredFailure(wi, "(more racers than the world holds)");
    return false;
  }
  // Every definition is a racer the race needs: one without its rider and
  // craft items (the catalogue refused them) fails the load like one whose
  // items failed to read or link.
  for (int p = 0; p < defs; ++p) {
    PlayerDef& def = request.playerDefs[p];
    if (p >= riders->numCatItems || p >= crafts->numCatItems) {
      zprintf("<< error!!: player %d (%s) has no rider or craft item\n", p, OrNone(def.riderName));
      RecordRequiredFailure(wi, OrNone(def.riderName));
      ok = false;
      continue;
    }
    WDC::DataItem& r = riders->item[p];
    WDC::DataItem& c = crafts->item[p];
    if (r.dataState != WDC::cDataLinkSuccessful || c.dataState != WDC::cDataLinkSuccessful) {
      zprintf("<< err: needed a swz file link, but data not present. Potentially very ugly.\n");
      RecordRequiredFailure(wi, r.dataState != WDC::cDataLinkSuccessful ? MissingFileOf(wd, *riders, r)
                                                                    : MissingFileOf(wd, *crafts, c));
      ok = false;
      continue;
    }
    auto* riderModel = static_cast<HyGobs::Kmi*>(r.data);
    auto* craftModel = static_cast<HyGobs::Kmi*>(c.data);
    auto* riderSwz = static_cast<KyrEngine::SwzHeader*>(r.depData->data[0]);
    auto* craftSwz = static_cast<KyrEngine::SwzHeader*>(c.depData->data[0]);
    auto* hull = static_cast<OndelEngine::ContactPointArray*>(c.depData->data[1]);
    if (!LoadSwizzle(*txMan, riderSwz, world->riderSwzBufAddress)) {
      RecordRequiredFailure(wi, FileOfData(wd, WDC::cRiderSwizData, riderSwz));
      ok = false;
      continue;
    }
    wi.RegisterKmiTextures(riderModel);
    if (!LoadSwizzle(*txMan, craftSwz, world->craftSwzBufAddress)) {
      RecordRequiredFailure(wi, FileOfData(wd, WDC::cCraftSwizData, craftSwz));
      ok = false;
      continue;
    }
    wi.RegisterKmiTextures(craftModel);
    bool added;
    if (def.human) {
      HumanPlayer* h = world->AddHumanPlayer(craftModel, craftSwz, hull, def.playerInfo, def.craftInfo);
      if ((added = h != nullptr)) world->AddHumanPlayerRiderModel(h, riderModel, riderSwz, wi.animDB, &alloc);
    } else {
      CpuPlayer* cpu = world->AddCpuPlayer(craftModel, craftSwz, hull, def.playerInfo, def.craftInfo);
      if ((added = cpu != nullptr)) world->AddCpuPlayerRiderModel(cpu, riderModel, riderSwz, wi.animDB, &alloc);
    }
    if (!added) {
      // The world's tables are full (a third human, a seventh computer
      // racer): a racer the race was set up for would be missing.
      zprintf("<< error!!: no room in the world for player %d (%s)\n", p, OrNone(def.riderName));
      RecordRequiredFailure(wi, ItemFile(r));
      ok = false;
      continue;
    }
    r.dataState = WDC::cDataAddedToWorld;
    c.dataState = WDC::cDataAddedToWorld;
  }
  // The dependent items were used through their links. One that was never
  // read stays as it is, so the load's report still shows it missing.
  for (WDC::CatTypeId t : {WDC::cCraftContactData, WDC::cRiderSwizData, WDC::cCraftSwizData}) {
    if (WDC* dep = wd.GetWDCbyType(t))
      for (int i = 0; i < dep->numCatItems; ++i)
        if (IsRead(dep->item[i])) dep->item[i].dataState = WDC::cDataAddedToWorld;
  }
  return ok;
}

void InitPresentationModels(WorldInitializer& wi, WorldDataDefinition& wd, AppSpecifiedData& request,
                            KyrCore::ZStackAllocator& alloc) {
  HyWorld* world = wi.world;
  KyrEngine::TextureManager* txMan = wi.txMan;
  HyWorldPresentationLoader::PresConfig* pc = request.presConfig;
  if (!pc || !world || !txMan) {
    zprintf("<< err: no presentation set-up for the presentation riders and craft\n");
    return;
  }
  PresPlayerVarietyMgr& mgr = world->presentation.playerVarietyMngr;
  const Config::AppConfig& app = WorldApp::Configuration().appConfig;
  mgr.InitHeap(alloc, app.presVariationHeapSize, app.presVariationMaxGobSize);
  world->presVariations.Attach(world);
  mgr.SetSource(&world->presVariations);

  WDC* riders = wd.GetWDCbyType(WDC::cPresRiderData);
  const int numRiders = PresentationCount(riders, pc->numPresRiders, "Pres Riders");
  for (int r = 0; r < numRiders; ++r) {
    WDC::DataItem& it = riders->item[r];
    if (it.dataState != WDC::cDataLinkSuccessful) {
      zprintf("<< err: needed a swz file link, but data not present. Potentially very ugly.\n");
      return;
    }
    auto* model = static_cast<HyGobs::Kmi*>(it.data);
    auto* swz = static_cast<KyrEngine::SwzHeader*>(it.depData->data[0]);
    KyrMath::Matrix44 place = Placement(pc->riderFacingAngle[r], pc->riderPos[r]);
    world->AddPresModel(model, swz, wi.animDB, &alloc, pc->presRiderModelName[r], place);
    it.dataState = WDC::cDataAddedToWorld;
    if (r >= world->numPresRiders) continue;
    PresentationRider* rider = world->presRider[r];
    rider->swiz = swz;
    mgr.presRiderSwzBufAddress = world->presRiderSwzBufAddress;
    mgr.InitRider(r, rider);
    mgr.AddRiderVariation(r, swz, r, model->kmi.get());
  }

  WDC* crafts = wd.GetWDCbyType(WDC::cPresCraftData);
  const int numCraft = PresentationCount(crafts, pc->numPresCraft, "Pres Craft");
  mgr.SetNumSelectableWaterCraft(numCraft);
  for (int c = 0; c < numCraft; ++c) {
    WDC::DataItem& it = crafts->item[c];
    if (it.dataState != WDC::cDataLinkSuccessful) {
      zprintf("<< err: needed a hcp file link, but data not present. Skipping craft.\n");
      continue;
    }
    OndelEngine::WaterDomain* water = world->GetWaterDomain();
    if (!water) {
      zprintf("<< err: water domain must be defined before craft are added.\n");
      continue;
    }
    auto* model = static_cast<HyGobs::Kmi*>(it.data);
    auto* hull = static_cast<OndelEngine::ContactPointArray*>(it.depData->data[0]);
    auto* swz = static_cast<KyrEngine::SwzHeader*>(it.depData->data[1]);
    if (!LoadSwizzle(*txMan, swz, world->presRiderSwzBufAddress)) {
      zprintf("<< err: unusable swz file for pres craft %d: %s\n", c, FileOfData(wd, WDC::cCraftSwizData, swz));
      continue;
    }
    wi.RegisterKmiTextures(model);
    const int slot = world->AddSwzToWorld(swz);
    OndelEngine::WaterCraft* craft = water->AddCraft(model->kmi.get(), hull, &alloc, true);
    if (!craft) {
      zprintf("<< err: no room in the water for pres craft %d\n", c);
      continue;
    }
    craft->SetPosition(pc->craftPos[c]);
    it.dataState = WDC::cDataAddedToWorld;
    const int team = GetLoadingIndexForTeam(pc->presCraftModelName[c]);
    mgr.InitCraft(c, team, craft);
    mgr.AddCraftVariation(team, swz, slot, model->kmi.get());
  }

  if (WDC* swz = wd.GetWDCbyType(WDC::cPresRiderSwizData)) {
    const int n = pc->numPresRiders < swz->numCatItems ? pc->numPresRiders : swz->numCatItems;
    for (int i = 0; i < n; ++i)
      if (IsRead(swz->item[i])) swz->item[i].dataState = WDC::cDataAddedToWorld;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Presentation cameras

void WorldInitializer::InitPresCamMan(WorldDataDefinition& wd, KyrCore::ZAllocator& alloc, int* camShots,
                                      PresCamDef::PlayOptions* playOptions, int numShots) {
  if (!world) return;
  PresentationLayer& layer = world->presentation;
  auto empty = [&] { layer.presCamMan = KyrCore::NewAligned<PresentationCameraMan>(&alloc, alloc, true); };

  WDC* cams = wd.GetWDCbyType(WDC::cCameraPathData);
  if (!cams) {
    zprintf("<< err: camera category was not defined.\n");
    return empty();
  }
  if (numShots < 0 || (numShots > 0 && (!camShots || !playOptions))) numShots = 0;
  if (cams->numCatItems < numShots) {
    zprintf("<< err: camera shot initialization is rigid in that it expects all cameras to be defined.\n");
    zprintf("<<      %d cameras were defined, at least %d are expected.\n", cams->numCatItems, numShots);
    return empty();
  }
  int group[WDC::kMaxItems];
  for (int k = 0; k < numShots; ++k) {
    if (cams->item[k].dataState != WDC::cDataFilesRead) {
      zprintf("<< err: camera data wasn't found for shot %d. can't init PresCamMan.\n", k);
      return empty();
    }
    const char* want = CamNameFromState(camShots[k]);
    group[k] = -1;
    for (int i = 0; want && i < cams->numCatItems; ++i) {
      const char* name = ItemName(cams->item[i]);
      if (!name) break;
      if (strcasecmp(name, want) == 0) {
        group[k] = i;
        break;
      }
    }
    // The group must have been read too: its paths are the shot.
    if (group[k] < 0 || !cams->item[group[k]].data) {
      zprintf("<< err: couldn't find shotgroup %s defined in data.\n", OrNone(want));
      return empty();
    }
  }
  auto** defs = static_cast<PresCamDef**>(alloc.zmallocAligned(unsigned(numShots ? numShots : 1) * sizeof(void*), 4));
  if (!defs) return empty();
  for (int k = 0; k < numShots; ++k) {
    WDC::DataItem& it = cams->item[group[k]];
    defs[k] = KyrCore::NewAligned<PresCamDef>(&alloc, alloc, camShots[k], playOptions[k], static_cast<const CamShotGroup*>(it.data));
    if (!defs[k]) return empty();
    it.dataState = WDC::cDataAddedToWorld;
  }
  PresentationCameraMan* man = KyrCore::NewAligned<PresentationCameraMan>(&alloc, alloc, defs, numShots);
  if (!man) return empty();
  layer.presCamMan = man;
}

void WorldInitializer::InitGamePresCamMan(WorldDataDefinition& wd, KyrCore::ZAllocator& alloc) {
  int shots[] = {cLevelFlyThruShot, cLevelStartTauntPlayer1, cLevelStartTauntPlayer2, cLevelFinishTauntPlayer1,
                 cLevelFinishTauntPlayer2};
  PresCamDef::PlayOptions options[5];
  for (auto& o : options) o = PresCamDef::cPlayOnceAndStop;
  InitPresCamMan(wd, alloc, shots, options, 5);
}

void WorldInitializer::InitFEPresCamMan(WorldDataDefinition& wd, KyrCore::ZAllocator& alloc) {
  int shots[10];
  PresCamDef::PlayOptions options[10];
  for (int i = 0; i < 10; ++i) {
    shots[i] = cMasterDockShot + i;
    options[i] = PresCamDef::cRandomAccess;
  }
  InitPresCamMan(wd, alloc, shots, options, 10);
}

// ---------------------------------------------------------------------------
// In-game presentation riders

void WorldInitializer::HandOfGodPresLoader(KyrCore::ZAllocator& alloc, AppSpecifiedData* appData) {
  if (!appData || !appData->inGamePresData || !appData->presConfig || !world) return;
  const auto& data = *static_cast<const InGamePresData*>(appData->inGamePresData);
  const HyWorldPresentationLoader::PresConfig& pc = *appData->presConfig;
  if (data.numPresRiders < pc.numPresRiders) return;
  auto* stack = dynamic_cast<KyrCore::ZStackAllocator*>(&alloc);
  const int32_t usedBefore = stack ? stack->zsizeUsed() : 0;
  zprintf("\n");
  zprintf("  ..creating Pres Riders: loading rider kmis from memory: ");
  zprintf("\n");
  const int n = pc.numPresRiders < PresentationLayer::kMaxPresRiders ? pc.numPresRiders : PresentationLayer::kMaxPresRiders;
  for (int r = 0; r < n; ++r) {
    if (!data.presRiderKmis[r]) {
      zprintf("<< err:    no rider Kmi in InGame Presentation Data!\n");
      break;
    }
    auto* rec = static_cast<HyGobs::Kmi*>(alloc.zmallocAligned(sizeof(HyGobs::Kmi), 4));
    if (!rec) break;
    std::memset(rec, 0, sizeof(*rec));
    rec->kmi = data.presRiderKmis[r];
    KyrMath::Matrix44 place = Placement(pc.riderFacingAngle[r], pc.riderPos[r]);
    world->AddPresModel(rec, data.presRiderSwz[r], data.animDb, &alloc, pc.presRiderModelName[r], place);
  }
  if (stack && wdd)
    if (WDC* c = wdd->GetWDCbyType(WDC::cPresRiderData)) c->worldInitMemSize += uint32_t(stack->zsizeUsed() - usedBefore);
}
