// The world initializer's post-processing of loaded items and the adding of
// finished items to the world (the data pass and the links live in
// WorldDataLoad.cpp and WorldLinks.cpp).
#include "game/world/WorldInitializer.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "common/KyrCore/ZLog.h"
#include "common/KyrEngine/AACollisionGrid.h"
#include "common/KyrEngine/CollisionRegionFile.h"
#include "common/KyrEngine/RenderContext.h"
#include "common/KyrEngine/Texture/KtiFile.h"
#include "common/KyrEngine/Texture/Swizzle.h"
#include "common/KyrEngine/Texture/TextureManager.h"
#include "common/KyrEngine/ZModel.h"
#include "common/KyrEngine/ZScene.h"
#include "common/Ondel/WaterFile.h"
#include "game/race/RiderAnimDB.h"
#include "game/world/HyGobs.h"
#include "game/world/HyWorld.h"
#include "game/world/ParticleEmitter.h"
#include "platform/mem/Memory.h"
#include "platform/mem/Ptr32.h"

using KyrCore::zprintf;
using WDC = WorldDataCategory;

namespace {

constexpr const char* kBanner = "/****************************************************************\n";
constexpr size_t kNameBytes = 2 * kWorldPathBytes;

// The craft tweaks table as stored: a header {table pointer slot, table
// offset}, the table's 24-byte record header (entry count at byte 4,
// entries pointer at byte 20) and rows of a name offset and 20 floats.
struct StoredTweaksHeader {
  Ptr32<uint8_t> table;
  uint32_t tableOffset;
};
struct StoredTweaksTable {
  int32_t sizeOfSingleClassHeader;
  int32_t numClassInstances;
  int32_t offsetForPointerData;
  int32_t sizeOfPointerData;
  int32_t totalSizeOfClass;
  Ptr32<uint8_t> rows;
};
struct StoredTweaksRow {
  Ptr32<const char> name;
  float values[20];
};
static_assert(sizeof(StoredTweaksHeader) == 8 && sizeof(StoredTweaksTable) == 24 && sizeof(StoredTweaksRow) == 84);

bool Aligned4(const void* p) { return (Host::Mem::ToAddr(p) & 3u) == 0; }

// "<gob>.GOB:<node>" for a gob item, else its disc file name.
const char* ItemName(const WorldDataCategory& wc, int iItem, char* buf) {
  const WorldDataCategory::DataItem& it = wc.item[iItem];
  if (it.loadFromGob) {
    std::snprintf(buf, kNameBytes, "%s.GOB:%s", it.catGobFileName ? it.catGobFileName : "?",
                  it.catItemGobName ? it.catItemGobName : "?");
  } else if (!wc.ConstructFileNameFromEnum(buf, iItem)) {
    std::snprintf(buf, kNameBytes, "%s item %d", wc.catLabConfigName ? wc.catLabConfigName : "?", iItem);
  }
  return buf;
}

// Checks the craft tweaks table of fileSize bytes inside the file, then
// points the header at the table, the table at its rows and every row at
// its name. Nothing is changed when the table is unsound.
bool RelocateCraftTweaks(void* file, uint32_t fileSize, const char* name) {
  auto* base = static_cast<uint8_t*>(file);
  auto fail = [name](const char* why) {
    zprintf("<< err: %s: damaged craft tweaks table: %s\n", name, why);
    return false;
  };
  if (!Aligned4(base)) return fail("not 4-byte aligned");
  if (fileSize < sizeof(StoredTweaksHeader)) return fail("shorter than its header");
  auto* h = reinterpret_cast<StoredTweaksHeader*>(base);
  const uint64_t tableAt = h->tableOffset;
  if (tableAt % 4 != 0 || tableAt < sizeof(StoredTweaksHeader) || tableAt + sizeof(StoredTweaksTable) > fileSize)
    return fail("the table lies outside the file");
  auto* t = reinterpret_cast<StoredTweaksTable*>(base + tableAt);
  if (t->numClassInstances < 0) return fail("negative row count");
  const uint64_t rowsAt = tableAt + sizeof(StoredTweaksTable);
  if (rowsAt + uint64_t(t->numClassInstances) * sizeof(StoredTweaksRow) > fileSize)
    return fail("the rows run past the end of the file");
  auto* rows = reinterpret_cast<StoredTweaksRow*>(base + rowsAt);
  for (int i = 0; i < t->numClassInstances; ++i) {
    const uint32_t at = rows[i].name.addr;
    if (at >= fileSize || !std::memchr(base + at, 0, fileSize - at)) return fail("a row's name lies outside the file");
  }
  h->table.set(base + tableAt);
  t->rows.set(base + rowsAt);
  for (int i = 0; i < t->numClassInstances; ++i) rows[i].name.set(reinterpret_cast<const char*>(base + rows[i].name.addr));
  return true;
}

// A placed-model record for a relocated model: no name, at the origin, no
// parallax, blend 0.
HyGobs::Kmi* NewKmiRecord(KyrCore::ZAllocator& alloc, KyrEngine::ZModel* model) {
  auto* k = static_cast<HyGobs::Kmi*>(alloc.zmallocAligned(sizeof(HyGobs::Kmi), 4));
  if (!k) {
    zprintf("<< err: no memory for a model record\n");
    return nullptr;
  }
  std::memset(static_cast<void*>(k), 0, sizeof *k);
  k->kmi.set(model);
  return k;
}

// The data size of the item of the type whose data is `data` (0 when the
// catalogue holds none).
uint32_t ItemBytes(const WorldDataDefinition* wd, WDC::CatTypeId type, const void* data) {
  const WorldDataCategory* wc = wd ? wd->GetWDCbyType(type) : nullptr;
  if (!wc || !data) return 0;
  for (int i = 0; i < wc->numCatItems; ++i)
    if (wc->item[i].data == data) return wc->item[i].fileSize;
  return 0;
}

// The region file's regions into `out` from alloc, when it is sound;
// otherwise reported and nothing made.
bool LoadRegionFile(void* image, uint32_t bytes, const char* name, KyrCore::ZAllocator& alloc,
                    CollisionRegionList& out) {
  out = CollisionRegionList{};
  if (!image) {
    zprintf("Invalid crg header - ignored\n");
    return false;
  }
  if (!Aligned4(image)) {
    zprintf("<< err: %s: region file not 4-byte aligned - ignored\n", name);
    return false;
  }
  if (bytes < sizeof(int32_t) || static_cast<const CollisionRegionFileHeader*>(image)->ident != kCollisionRegionFileIdent) {
    zprintf("Invalid crg file - ignored\n");
    return false;
  }
  return CollisionRegionFile::Load(image, bytes, name, &alloc, out);
}

}  // namespace

// ---------------------------------------------------------------------------
// Handlers that answer whether they took their item (AddItemToWorld asks;
// the public handlers of the class forward here).

namespace WorldInitializerHandlers {

bool AddKsi(WorldInitializer& wi, void* item, unsigned int fileSize, bool inflate) {
  auto* rec = static_cast<HyGobs::Ksi*>(item);
  if (!rec || !wi.world || !wi.rc) return false;
  if (wi.world->numberKsi >= cMaxNumberKsi) {
    zprintf("!! warning: scene of %u bytes refused, the world holds %d\n", fileSize, cMaxNumberKsi);
    return false;
  }
  auto* scene = KyrCore::NewAligned<KyrEngine::ZScene>(&wi.worldAlloc);
  if (!scene) {
    zprintf("<< err: no memory for a scene of %u bytes; left out\n", fileSize);
    return false;
  }
  const auto* image = reinterpret_cast<const unsigned char*>(rec->ksi.get());
  if (!wi.rc->LoadScene(scene, image, int(fileSize), wi.txMan, &wi.worldAlloc, nullptr, 0.0f, inflate)) {
    zprintf("<< err: a scene of %u bytes was refused and left out\n", fileSize);
    return false;
  }
  rec->ksi.set(scene);
  return wi.world->AddKsi(&rec, 1) == 1;
}

bool AddModel(WorldInitializer& wi, void* item, bool sky) {
  auto* rec = static_cast<HyGobs::Kmi*>(item);
  if (!rec || !wi.world) return false;
  const int n = sky ? wi.world->numberSkyKmis : wi.world->numberKmis;
  const int cap = sky ? cMaxNumberSkyKmis : cMaxNumberKmis;
  if (n >= cap) {
    zprintf("!! warning: %s model refused, the world holds %d\n", sky ? "sky" : "level", cap);
    return false;
  }
  wi.RegisterKmiTextures(rec);
  return (sky ? wi.world->AddSkyKmis(&rec, 1) : wi.world->AddKmis(&rec, 1)) == 1;
}

// Checks and inflates a parameter array of `bytes` bytes and builds its
// emitters from the world allocator: a level array's go to the world's
// list; a craft array's one emitter fills the first empty craft slot of
// jet, side spray and turbo spray. False when the array is damaged.
bool AddParticles(WorldInitializer& wi, void* item, uint32_t bytes, bool craft) {
  auto* arr = static_cast<HyGobs::ParticleEmitterParamsArray*>(item);
  if (!arr || !wi.world) return false;
  if (!Aligned4(arr) || !arr->Inflate(bytes, wi.txMan)) {
    zprintf("<< err: %s particle emitter array of %u bytes is damaged and left out\n", craft ? "a craft" : "a level",
            bytes);
    return false;
  }
  // The records' addresses as the builder takes them (Inflate kept the
  // count within the table).
  HyGobs::ParticleEmitterParams* params[HyGobs::ParticleEmitterParamsArray::kMaxParams];
  for (int i = 0; i < arr->number; ++i) params[i] = arr->params[i].get();
  if (!craft) {
    ParticleEmitter* list[cMaxNumberParticleEmitters];
    const int n = ParticleEmitter::InitEmitters(params, arr->number, &wi.worldAlloc, wi.txMan, list,
                                                cMaxNumberParticleEmitters, true);
    wi.world->AddParticleEmitters(list, n);
    zprintf("    %d level particle emitters built\n", n);
    return true;
  }
  HyWorld& w = *wi.world;
  if (w.GetCraftJetPEmitter() && w.GetCraftSprayPEmitter() && w.GetCraftTurboPEmitter()) {
    zprintf("JetSpray, SideSpray and TurboSpray Particle Emitters already added\n");
    return true;
  }
  ParticleEmitter* one[1] = {nullptr};
  const int n = ParticleEmitter::InitEmitters(params, arr->number, &wi.worldAlloc, wi.txMan, one, 1, false);
  if (n > 0) {
    if (!w.GetCraftJetPEmitter())
      w.AddCraftJetPEmitter(one[0]);
    else if (!w.GetCraftSprayPEmitter())
      w.AddCraftSprayPEmitter(one[0]);
    else
      w.AddCraftTurboPEmitter(one[0]);
  }
  zprintf("%d JetSpray, SideSpray and TurboSpray Particle Emitters added.\n", n);
  return true;
}

bool AddSprites(WorldInitializer& wi, void* item, uint32_t bytes) {
  auto* arr = static_cast<HyGobs::AnimatedSpriteParamsArray*>(item);
  if (!arr || !wi.world) return false;
  if (!Aligned4(arr) || !arr->Inflate(bytes, wi.txMan)) {
    zprintf("<< err: an animated sprite array of %u bytes is damaged and left out\n", bytes);
    return false;
  }
  if (arr->number <= 0) return true;
  auto** list = static_cast<HyGobs::AnimatedSpriteParams**>(
      wi.worldAlloc.zmallocAligned(unsigned(arr->number) * sizeof(HyGobs::AnimatedSpriteParams*), 4));
  int n = 0;
  for (int i = 0; i < arr->number; ++i)
    if (arr->params[i]) list[n++] = arr->params[i].get();
  wi.world->AddAnimatedSprites(list, n, &wi.worldAlloc);
  return true;
}

bool AddSwzList(WorldInitializer& wi, void* item, uint32_t bytes) {
  auto* list = static_cast<SwizList*>(item);
  if (!list || !wi.world || list->numSwz <= 0 || !list->swzFiles) return false;
  if (wi.world->riderSwzBufAddress < 0) {
    zprintf("<< err: no graphics memory for the %d swizzled textures of the list\n", list->numSwz);
    return false;
  }
  const unsigned address = unsigned(wi.world->riderSwzBufAddress);
  auto** frames = static_cast<KyrEngine::SwzHeader**>(
      wi.worldAlloc.zmallocAligned(unsigned(list->numSwz) * sizeof(KyrEngine::SwzHeader*), 4));
  int n = 0;
  for (int i = 0; i < list->numSwz; ++i) {
    KyrEngine::SwzHeader* s = list->swzFiles[i];
    // Each file lies inside the list's elements, bytes in all.
    if (!s || !Aligned4(s) || bytes < sizeof(KyrEngine::SwzHeader) || !s->InflateAndSetAddress(address, 0, bytes)) {
      zprintf("<< err: swizzled texture %d of the list is damaged and left out\n", i);
      continue;
    }
    frames[n++] = s;
  }
  if (n > 0 && wi.txMan) wi.txMan->AddSwizzleFileEntries(frames[0], address, nullptr);
  wi.world->foamAnimSwzFrames = n > 0 ? frames : nullptr;
  wi.world->numFoamAnimSwzFrames = n;
  zprintf("adding swiz lists not implemented yet. %d swz files would have been added.\n", n);
  return true;
}

}  // namespace WorldInitializerHandlers

namespace H = WorldInitializerHandlers;

// ---------------------------------------------------------------------------

void WorldInitializer::CacheGlobalInitResources(HyWorld* w, WorldDataDefinition& wd) {
  world = w;
  rc = w ? w->GetRC() : nullptr;
  txMan = w ? w->GetTxMan() : nullptr;
  wdd = &wd;
  // Only a database that passed its relocation counts.
  animDB = nullptr;
  if (const WorldDataCategory* wc = wd.GetWDCbyType(WDC::cAnimDbData); wc && wc->numCatItems > 0) {
    const WDC::DataItem& it = wc->item[0];
    if (it.dataState == WDC::cDataFilesRead || it.dataState == WDC::cDataAddedToWorld)
      animDB = static_cast<WrapDB*>(it.data);
  }
}

bool WorldInitializer::PostProcessItemLoad(WorldDataCategory& wc, int iItem, KyrCore::ZAllocator& alloc) {
  if (iItem < 0 || iItem >= wc.numCatItems) {
    zprintf("<< err: post-processing item %d of %s, which holds %d\n", iItem, wc.catLabConfigName, wc.numCatItems);
    return false;
  }
  WDC::DataItem& it = wc.item[iItem];
  char name[kNameBytes];
  ItemName(wc, iItem, name);

  switch (wc.catType) {
    case WDC::cTurboParticleData:
    case WDC::cSoundData:
    case WDC::cAdbData:
    case WDC::cSwzListData:
    case WDC::cConstantsData:
      zprintf("!!!This data type: %s needs to be implemented!!!\n", wc.catLabConfigName);
      return true;
    case WDC::cParticleData:
    case WDC::cCraftParticleData:
    case WDC::cCollisionRegionData:
    case WDC::cSpriteData:
    case WDC::cCraftContactData:
    case WDC::cRiderSwizData:
    case WDC::cPresRiderSwizData:
    case WDC::cCraftSwizData:
      return true;  // checked where they are used
    case WDC::cKtiListData:
    case WDC::cCameraPathData:
      if (it.loadFromGob) return true;  // the node reader built the list
      zprintf("<< err: %s: lists read from disc are not supported\n", name);
      return false;
    default:
      break;
  }

  if (!it.data) {
    zprintf("<< err: %s: no data to post-process\n", name);
    return false;
  }
  if (!Aligned4(it.data)) {
    zprintf("<< err: %s: data not 4-byte aligned, left out\n", name);
    return false;
  }

  switch (wc.catType) {
    case WDC::cWaterData:
      if (!OndelEngine::WaterFile::Validate(it.data, it.fileSize, name)) return false;
      static_cast<OndelEngine::WaterFile*>(it.data)->Inflate();
      return true;

    case WDC::cKsiData: {
      auto* k = static_cast<HyGobs::Ksi*>(worldAlloc.zmallocAligned(sizeof(HyGobs::Ksi), 4));
      std::memset(static_cast<void*>(k), 0, sizeof *k);
      k->size = int32_t(it.fileSize);
      k->ksi.set(static_cast<KyrEngine::ZScene*>(it.data));
      it.data = k;
      return true;
    }

    case WDC::cKmiData:
    case WDC::cSkyKmiData:
    case WDC::cInGameRiderData:
    case WDC::cInGameCraftData:
    case WDC::cPresRiderData:
    case WDC::cPresCraftData:
    case WDC::cTurboMeterKmiData: {
      auto* z = static_cast<KyrEngine::ZModel*>(it.data);
      if (it.fileSize < sizeof(KyrEngine::ZModel) || !z->Relocate(it.fileSize)) {
        zprintf("<< err: %s: damaged model, left out\n", name);
        return false;
      }
      it.data = NewKmiRecord(worldAlloc, z);
      return it.data != nullptr;
    }

    case WDC::cTerrainCollisionData:
      if (!AACollisionGridSet::Validate(it.data, it.fileSize, name)) return false;
      static_cast<AACollisionGridSet*>(it.data)->Inflate();
      return true;

    case WDC::cKtiData:
      if (it.fileSize < sizeof(KyrEngine::KtiHeader) || !static_cast<KyrEngine::KtiHeader*>(it.data)->Relocate(it.fileSize)) {
        zprintf("<< err: %s: damaged texture file, left out\n", name);
        return false;
      }
      return true;

    case WDC::cAnimDbData:
      return WrapDB::Relocate(it.data, it.fileSize, name) != nullptr;

    case WDC::cAnimObjData: {
      auto* rec = KyrCore::NewAligned<HyGobs::GobAnimatedObjects>(&alloc);
      if (!rec || !rec->Inflate(it.data, it.fileSize)) {
        zprintf("<< err: %s: damaged animated objects, left out\n", name);
        return false;
      }
      it.data = rec;
      return true;
    }

    case WDC::cCraftTweaksData:
      return RelocateCraftTweaks(it.data, it.fileSize, name);

    case WDC::cWayPointData:
      if (!it.loadFromGob) {
        zprintf("<< err: %s: lists read from disc are not supported\n", name);
        return false;
      }
      if (!static_cast<HyGobs::VectorArray*>(it.data)->Check(it.fileSize)) {
        zprintf("<< err: %s: damaged waypoint list, left out\n", name);
        return false;
      }
      return true;

    default:
      return true;
  }
}

bool WorldInitializer::InitWorldData(HyWorld* w, WorldDataDefinition& wd, bool initPurgableOnly) {
  CacheGlobalInitResources(w, wd);
  zprintf("%s", kBanner);
  zprintf("/   Initializing World...\n");
  zprintf("%s\n", kBanner);

  const bool frontEnd = wd.appData && wd.appData->inFrontEnd;
  auto measured = [this](WorldDataCategory* wc, auto&& step) {
    const int32_t before = worldAlloc.sHeap ? worldAlloc.zsizeUsed() : 0;
    step();
    if (wc && worldAlloc.sHeap) wc->worldInitMemSize += uint32_t(worldAlloc.zsizeUsed() - before);
  };

  for (int c = 0; c < wd.numCategories; ++c) {
    WorldDataCategory* wc = wd.dataCategories[c];
    if (!wc || wc->catType == WDC::cConstantsData) continue;
    if (wc->catType == WDC::cWaterData && !frontEnd) continue;  // a race adds the water last
    measured(wc, [&] { AddCategoryDataToWorld(*wc, wd); });
  }
  if (initPurgableOnly) return true;

  if (!frontEnd) {
    if (WorldDataCategory* water = wd.GetWDCbyType(WDC::cWaterData))
      measured(water, [&] { AddCategoryDataToWorld(*water, wd); });
  }
  InitPlayers(wd, worldAlloc);
  measured(wd.GetWDCbyType(WDC::cCameraPathData), [&] {
    if (frontEnd)
      InitFEPresCamMan(wd, worldAlloc);
    else
      InitGamePresCamMan(wd, worldAlloc);
  });
  measured(wd.GetWDCbyType(WDC::cCollisionRegionData), [&] { AddCollisionDataToWorld(wd, worldAlloc); });
  measured(wd.GetWDCbyType(WDC::cTurboMeterKmiData), [&] { AddTurboMeterKmiData(wd, worldAlloc); });

  zprintf("%s", kBanner);
  zprintf("/   Complete.\n");
  zprintf("%s\n", kBanner);
  return true;
}

void WorldInitializer::AddCategoryDataToWorld(WorldDataCategory& wc, WorldDataDefinition& wd) {
  for (int i = 0; i < wc.numCatItems; ++i) {
    if (wc.item[i].dataState != WDC::cDataFilesRead) continue;
    if (AddItemToWorld(wc, i, wd)) wc.item[i].dataState = WDC::cDataAddedToWorld;
  }
}

bool WorldInitializer::AddItemToWorld(WorldDataCategory& wc, int iItem, WorldDataDefinition& wd) {
  if (iItem < 0 || iItem >= wc.numCatItems || !world) return false;
  WDC::DataItem& it = wc.item[iItem];
  if (!it.data) return false;
  const bool inflate = it.dataState == WDC::cDataFlaggedForRefresh ||
                       (it.dataState == WDC::cDataFilesRead && !it.incrementalReLoad);

  switch (wc.catType) {
    case WDC::cWaterData: {
      int humans = 0;
      if (const AppSpecifiedData* app = wd.appData; app && app->playerDefs)
        for (int p = 0; p < app->numberPlayerDefs && p < cMaxPlayerDefs; ++p) humans += app->playerDefs[p].human ? 1 : 0;
      world->AddWater(static_cast<OndelEngine::WaterFile*>(it.data), humans);
      return true;
    }
    case WDC::cKsiData:
      return H::AddKsi(*this, it.data, it.fileSize, inflate);
    case WDC::cSkyKmiData:
      return H::AddModel(*this, it.data, true);
    case WDC::cKmiData:
      return H::AddModel(*this, it.data, false);  // level models go to the level model table
    case WDC::cParticleData:
    case WDC::cCraftParticleData:
      // The emitters copy what they need: the array may stay purgeable.
      return H::AddParticles(*this, it.data, it.fileSize, wc.catType == WDC::cCraftParticleData);
    case WDC::cKtiData:
      AddKtiToWorld(it.data);
      return true;
    case WDC::cKtiListData:
      AddKtisFromList(it.data);
      return true;
    case WDC::cWayPointData:
      world->AddWayPoints(static_cast<HyGobs::VectorArray*>(it.data));
      return true;
    case WDC::cSpriteData:
      return H::AddSprites(*this, it.data, it.fileSize);
    case WDC::cAnimDbData:
      world->SetAnimDB(static_cast<WrapDB*>(it.data));
      return true;
    case WDC::cSwzListData:
      return H::AddSwzList(*this, it.data, it.fileSize);
    case WDC::cAnimObjData:
      AddAnimObjToWorld(it.data);
      return true;
    case WDC::cCraftTweaksData:
      return true;  // the players apply their craft tweaks themselves
    default:
      return false;  // players, cameras, collision data and turbo models are added later
  }
}

// ---------------------------------------------------------------------------
// Handlers

void WorldInitializer::RegisterKmiTextures(void* item) {
  auto* rec = static_cast<HyGobs::Kmi*>(item);
  if (!rec || !rec->kmi || !rc) return;
  rc->LoadModel(rec->kmi.get(), txMan, nullptr, 0.0f, false);
}

void WorldInitializer::AddKtiToWorld(void* item) {
  if (!item || !txMan) return;
  txMan->LoadTextureFile(static_cast<KyrEngine::KtiHeader*>(item), nullptr, nullptr, true);
}

void WorldInitializer::AddKtisFromList(void* item) {
  auto* list = static_cast<KtiList*>(item);
  if (!list || !list->ktis) return;
  for (int i = 0; i < list->numKtis; ++i) AddKtiToWorld(list->ktis[i]);
}

void WorldInitializer::AddSkyToWorld(void* item) { H::AddModel(*this, item, true); }

void WorldInitializer::AddKmiToWorld(void* item) { H::AddModel(*this, item, false); }

void WorldInitializer::AddKsiToWorld(void* item, unsigned int fileSize, bool inflate) {
  H::AddKsi(*this, item, fileSize, inflate);
}

void WorldInitializer::AddParticlesToWorld(void* item) {
  H::AddParticles(*this, item, ItemBytes(wdd, WDC::cParticleData, item), false);
}

void WorldInitializer::AddCraftParticlesToWorld(void* item) {
  H::AddParticles(*this, item, ItemBytes(wdd, WDC::cCraftParticleData, item), true);
}

void WorldInitializer::AddSprToWorld(void* item) { H::AddSprites(*this, item, ItemBytes(wdd, WDC::cSpriteData, item)); }

void WorldInitializer::AddSwzFromList(void* item) {
  H::AddSwzList(*this, item, ItemBytes(wdd, WDC::cSwzListData, item));
}

void WorldInitializer::AddAnimObjToWorld(void* item) {
  auto* list = static_cast<HyGobs::GobAnimatedObjects*>(item);
  if (!list || !world) return;
  for (uint32_t i = 0; i < list->count; ++i) {
    HyGobs::HyGobAnimatedObject* r = list->Object(i);
    if (!r) continue;
    // GobAnimatedObjects::Inflate relocated the model (a second relocation
    // would change nothing).
    HyGobs::Kmi* k = NewKmiRecord(worldAlloc, r->kmi.get());
    RegisterKmiTextures(k);

    auto* ao = KyrCore::NewAligned<AnimatedObjects::AnimatedObject>(&worldAlloc);
    if (!ao) {
      zprintf("<< err: no memory for animated object %.127s and those after it\n", r->objectName);
      return;
    }
    std::snprintf(ao->animName, sizeof ao->animName, "%.127s", r->objectName);
    std::snprintf(ao->animGroup, sizeof ao->animGroup, "%.127s", r->groupName);
    ao->kmi = r->kmi.get();
    ao->srt = r->srt.get();

    // A missing or damaged region file costs this object its regions only;
    // crgSize 0 means none.
    CollisionRegionList regions;
    if (r->crgSize != 0) {
      char name[kNameBytes];
      std::snprintf(name, sizeof name, "animated object %.127s", r->objectName);
      if (!LoadRegionFile(r->crg.get(), r->crgSize, name, worldAlloc, regions))
        zprintf("!! warning: animated object %.127s keeps no regions\n", r->objectName);
    }
    ao->nCrgs = regions.nSolids;
    ao->nTCrgs = regions.nTriggers;
    if (world->AddAnimatedObject(&ao, 1) != 1) continue;  // refused, warned
    if (regions.nSolids > 0) world->AddDynamicCollisionRegions(regions.solids, regions.nSolids);
    if (regions.nTriggers > 0) world->AddDynamicTriggerRegions(regions.triggers, regions.nTriggers);
  }
}

// ---------------------------------------------------------------------------
// Collision data and turbo-meter models

void WorldInitializer::AddCollisionDataToWorld(WorldDataDefinition& wd, KyrCore::ZStackAllocator& alloc) {
  if (!world) return;
  char name[kNameBytes];

  if (WorldDataCategory* wc = wd.GetWDCbyType(WDC::cTerrainCollisionData); wc && wc->numCatItems > 0) {
    auto** grids = static_cast<const AACollisionGridSet**>(
        alloc.zmallocAligned(unsigned(wc->numCatItems) * sizeof(AACollisionGridSet*), 4));
    int n = 0;
    for (int i = 0; i < wc->numCatItems; ++i) {
      WDC::DataItem& it = wc->item[i];
      if (it.dataState != WDC::cDataFilesRead || !it.data) continue;
      if (n >= cMaxNumberTerrainCollisionGrids) {
        zprintf("!! warning: terrain grid set %s refused, the world holds %d\n", ItemName(*wc, i, name),
                cMaxNumberTerrainCollisionGrids);
        continue;
      }
      grids[n++] = static_cast<const AACollisionGridSet*>(it.data);
      it.dataState = WDC::cDataAddedToWorld;
    }
    if (n > 0) world->AddTerrainCollisionGrids(grids, n);
  }

  WorldDataCategory* wc = wd.GetWDCbyType(WDC::cCollisionRegionData);
  if (!wc || wc->numCatItems <= 0) return;
  CollisionRegionList files[WDC::kMaxItems];
  bool valid[WDC::kMaxItems] = {};
  int nSolids = 0, nTriggers = 0;
  for (int i = 0; i < wc->numCatItems; ++i) {
    WDC::DataItem& it = wc->item[i];
    if (it.dataState != WDC::cDataFilesRead || !it.data) continue;
    if (!LoadRegionFile(it.data, it.fileSize, ItemName(*wc, i, name), alloc, files[i])) continue;
    valid[i] = true;
    nSolids += files[i].nSolids;
    nTriggers += files[i].nTriggers;
  }
  if (nSolids + nTriggers == 0) return;

  auto** solids = static_cast<CollisionRegion**>(alloc.zmallocAligned(unsigned(nSolids + 1) * sizeof(void*), 4));
  auto** triggers = static_cast<CollisionRegion**>(alloc.zmallocAligned(unsigned(nTriggers + 1) * sizeof(void*), 4));
  int s = 0, t = 0;
  for (int i = 0; i < wc->numCatItems; ++i) {
    if (!valid[i]) continue;
    for (int k = 0; k < files[i].nSolids; ++k) solids[s++] = files[i].solids[k];
    for (int k = 0; k < files[i].nTriggers; ++k) triggers[t++] = files[i].triggers[k];
    wc->item[i].dataState = WDC::cDataAddedToWorld;
  }
  if (nTriggers > cMaxNumberTriggerRegions)
    zprintf("!! warning: %d static trigger regions, the world holds %d: the surplus is refused\n", nTriggers,
            cMaxNumberTriggerRegions);
  if (nSolids > 0) world->AddStaticCollisionRegions(solids, nSolids);
  world->AddTriggerRegions(triggers, nTriggers > cMaxNumberTriggerRegions ? cMaxNumberTriggerRegions : nTriggers);
}

void WorldInitializer::AddTurboMeterKmiData(WorldDataDefinition& wd, KyrCore::ZStackAllocator& alloc) {
  WorldDataCategory* wc = wd.GetWDCbyType(WDC::cTurboMeterKmiData);
  if (!wc || !world) return;
  auto** list = static_cast<HyGobs::Kmi**>(alloc.zmallocAligned(cMaxNumberTurboKmis * sizeof(HyGobs::Kmi*), 4));
  const int room = cMaxNumberTurboKmis - world->numberTurboKmis;
  int n = 0;
  char name[kNameBytes];
  for (int i = 0; i < wc->numCatItems; ++i) {
    WDC::DataItem& it = wc->item[i];
    if (it.dataState != WDC::cDataFilesRead || !it.data) continue;
    if (n >= room) {
      zprintf("!! warning: turbo-meter model %s refused, the world holds %d\n", ItemName(*wc, i, name),
              cMaxNumberTurboKmis);
      continue;
    }
    list[n++] = static_cast<HyGobs::Kmi*>(it.data);
    it.dataState = WDC::cDataAddedToWorld;
  }
  if (n > 0) world->AddTurboKmis(list, n);
}
