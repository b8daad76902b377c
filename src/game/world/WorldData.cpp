#include "game/world/WorldData.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "common/KyrCore/ZAllocator.h"
#include "common/KyrCore/ZLog.h"
#include "common/gob/Gob.h"

using KyrCore::zprintf;
using WDC = WorldDataCategory;

namespace {
constexpr WDC::MemUse GS = WDC::cMemGobStatic, GP = WDC::cMemGobPurgable, DS = WDC::cMemDataStatic,
                      DP = WDC::cMemDataPurgable;
}  // namespace

const WorldDataDef defaultWorldDataDef[WDC::cNumCatTypes] = {
    {WDC::cConstantsData, "CONSTANTS", "LevelP", "Config", "none", GP, DP, 0x2000, 0x1},
    {WDC::cKtiData, "KTIS", "LevelP", "Ktis", ".KTI", GP, DP, 0x2000, 0x2},
    {WDC::cRiderSwizData, "IG_RIDER_SWZ", "Team", "swz", ".SWZ", GP, DS, 0x2010, 0x474},
    {WDC::cPresRiderSwizData, "PRES_RIDER_SWZ", "Team", "swz", ".SWZ", GP, DS, 0x2010, 0x534},
    {WDC::cCraftSwizData, "CRAFT_SWZ", "Team", "swz", ".SWZ", GP, DS, 0x2008, 0x8ac},
    {WDC::cSwzListData, "SWZ_LISTS", "Common", "WaterFoam", ".SWZ", GS, DS, 0x2000, 0x80004},
    {WDC::cKtiListData, "KTI_LISTS", "LevelP", "Ktis", ".KTILIST.TXT", GP, DP, 0x2000, 0x2},
    {WDC::cWaterData, "WATER", "LevelDif", "Water", ".H2O", GP, DS, 0x2000, 0x2},
    {WDC::cKsiData, "KSI", "Level", "Ksi", ".KSI", GS, DS, 0x2000, 0x2},
    {WDC::cKmiData, "KMIS", "Level", "Kmi", ".KMI", GS, DS, 0x2000, 0x2},
    {WDC::cSkyKmiData, "SKY_KMIS", "Level", "SkyKmis", ".KMI", GS, DS, 0x2000, 0x2},
    {WDC::cTurboMeterKmiData, "TURBO_METER", "Common", "TurboMeter", ".KMI", GS, DS, 0x2000, 0x1},
    {WDC::cInGameRiderData, "IG_RIDERS", "Team", "RiderModels", ".KMI", GP, DS, 0x6010, 0x474},
    {WDC::cInGameCraftData, "IG_CRAFT", "Team", "CraftModels", ".KMI", GP, DS, 0x6008, 0x8ac},
    {WDC::cCraftContactData, "CRAFT_CP", "Team", "CraftCollsionHull", ".HCP", GP, DS, 0x6008, 0x8ac},
    {WDC::cPresRiderData, "PRES_RIDERS", "Team", "RiderModels", ".KMI", GP, DS, 0x6010, 0x534},
    {WDC::cPresCraftData, "PRES_CRAFT", "Team", "CraftModels", ".KMI", GP, DS, 0x6008, 0x92c},
    {WDC::cParticleData, "PARTICLES", "LevelP", "Particles", ".PART", GP, DP, 0x2000, 0x2},
    {WDC::cCraftParticleData, "CRAFT_PARTICLES", "CommonP", "JetSprayParticles", ".PART", GP, DP, 0x2000, 0x100c},
    {WDC::cTurboParticleData, "TURBO_PARTICLES", "CommonP", "TurboSprayParticles", ".PART", GP, DP, 0x2000,
     0x102c},
    {WDC::cTerrainCollisionData, "TERRAIN_COL", "Level", "TerrainCollision", ".COT", GS, DS, 0x2000, 0x2},
    {WDC::cCollisionRegionData, "COL_REG", "Level", "CollisionRegions", ".CRG", GS, DS, 0x2000, 0x2},
    {WDC::cSoundData, "SOUND", "not in gob", "no node", ".BNK", GS, DS, 0x1, 0x1},
    {WDC::cAdbData, "ADB", "not in gob", "no node", ".ADB", GS, DS, 0x1, 0x1},
    {WDC::cCameraPathData, "CAMERA_SHOTGROUP", "Level", "Cameras", ".INL", GS, DS, 0x8000, 0x2},
    {WDC::cWayPointData, "WAYPOINTS", "not in gob", "Waypoints", ".PLC", GS, DP, 0x2000, 0x2},
    {WDC::cSpriteData, "SPRITES", "LevelP", "AnimatedSprites", ".SPR", GP, DP, 0x2000, 0x2},
    {WDC::cAnimDbData, "ANIM_DB", "not in gob", "no node", ".AS", GS, DS, 0x1, 0x1},
    {WDC::cAnimObjData, "ANIMOBJ_KMI", "Level", "AnimatedObjects", ".AOS", GS, GS, 0x2000, 0x2},
    {WDC::cCraftTweaksData, "CRAFT_TWEAKS", "Common", "Tweaks", ".AS", GS, DS, 0x1, 0x1},
};

namespace {

const WorldDataDef* Row(WDC::CatTypeId type) {
  for (const WorldDataDef& row : defaultWorldDataDef)
    if (row.typeId == type) return &row;
  return nullptr;
}

char* Copy(KyrCore::ZAllocator& alloc, const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text) + 1;
  auto* out = static_cast<char*>(alloc.zmalloc(static_cast<unsigned>(n)));
  if (out) std::memcpy(out, text, n);
  return out;
}

// A path being built in a buffer of kWorldPathBytes: appends refuse what
// would not fit and the path stays refused.
class Path {
 public:
  explicit Path(char* buf) : buf_(buf) { len_ = std::strlen(buf_); }
  Path& operator+=(const char* part) {
    const size_t n = part ? std::strlen(part) : 0;
    if (len_ + n >= kWorldPathBytes) {
      ok_ = false;
      return *this;
    }
    std::memcpy(buf_ + len_, part, n);
    len_ += n;
    buf_[len_] = 0;
    return *this;
  }
  bool ok() const { return ok_; }

 private:
  char* buf_;
  size_t len_;
  bool ok_ = true;
};

}  // namespace

bool IsSafePathPart(const char* name, unsigned maxBytes) {
  if (!name || !name[0]) return false;
  const size_t n = strnlen(name, maxBytes);
  if (n >= maxBytes) return false;
  if (std::strpbrk(name, "\\/:") != nullptr) return false;
  return std::strstr(name, "..") == nullptr;
}

// --- categories -----------------------------------------------------------

bool WorldDataCategory::Init(KyrCore::ZAllocator& alloc, const char* labName, CatTypeId type, bool initLoadFromGob) {
  numCatItems = 0;
  worldInitMemSize = 0;
  catLabConfigName = Copy(alloc, labName);
  catType = type;
  const WorldDataDef* row = Row(type);
  for (DataItem& it : item) {
    it = DataItem{};
    it.loadFromGob = initLoadFromGob;
    it.catFolder = row ? row->defaultFolder : 1;
    it.gobNodeTree = row ? row->defaultGobPath : 1;
  }
  item[0].catGobFileName = Copy(alloc, DefaultGobForType(type));
  return true;
}

void WorldDataCategory::SetFolder(KyrCore::ZAllocator& alloc, const char* folder) { subFolder = Copy(alloc, folder); }

int WorldDataCategory::AddGobItem(const char* gobNodeName, KyrCore::ZAllocator& alloc, bool bPurgable,
                                  bool bDuplicate) {
  if (numCatItems >= kMaxItems) {
    zprintf("too many items in this catagory: %s\n", gobNodeName ? gobNodeName : "");
    return -1;
  }
  DataItem& it = item[numCatItems];
  it.catItemGobName = Copy(alloc, gobNodeName);
  it.loadFromGob = 1;
  it.purgable = bPurgable;
  it.duplicate = bDuplicate;
  it.dataState = cDataNamesRead;
  return numCatItems++;
}

int WorldDataCategory::AddGobItem(const char* gobNodeName, const char* gobFileName, int gobPath,
                                  KyrCore::ZAllocator& alloc, bool bPurgable, bool bDuplicate) {
  if (numCatItems >= kMaxItems) {
    zprintf("too many items in this catagory: %s\n", gobNodeName ? gobNodeName : "");
    return -1;
  }
  item[numCatItems].gobNodeTree = gobPath;
  item[numCatItems].catGobFileName = Copy(alloc, gobFileName);
  return AddGobItem(gobNodeName, alloc, bPurgable, bDuplicate);
}

const char* WorldDataCategory::DefaultGobForType(CatTypeId type) {
  const WorldDataDef* row = Row(type);
  return row ? row->gobFileName : "not in gob";
}
int32_t WorldDataCategory::DefaultFolderForFileType(CatTypeId type) {
  const WorldDataDef* row = Row(type);
  return row ? row->defaultFolder : 1;
}
int32_t WorldDataCategory::DefaultNodeTreeForType(CatTypeId type) {
  const WorldDataDef* row = Row(type);
  return row ? row->defaultGobPath : 1;
}
const char* WorldDataCategory::ExtensionForFileType(CatTypeId type) {
  const WorldDataDef* row = Row(type);
  return row ? row->fileExtension : nullptr;
}
bool WorldDataCategory::IsGobTypePurgable(CatTypeId type) {
  const WorldDataDef* row = Row(type);
  return row && row->gobMemUsage == cMemGobPurgable;
}
bool WorldDataCategory::ShouldDuplicate(CatTypeId type) {
  const WorldDataDef* row = Row(type);
  return row && row->memItemUsage == cMemDataStatic && row->gobMemUsage == cMemGobPurgable;
}

bool WorldDataCategory::ConstructFilePath(char* buf, int folderEnum, const char* riderCraftStr) const {
  const char* sub = subFolder ? subFolder : "";
  if (folderEnum & 0x1) {
    buf[0] = 0;
    return (Path(buf) += "\\Gobs\\").ok();
  }
  if (folderEnum & 0x2) {
    char folder[16];
    WorldDataDefinition::GetLevelGobFolder(folder, appData ? appData->levelName : nullptr);
    buf[0] = 0;
    Path p(buf);
    return (p += sub, p += "Levels\\", p += folder).ok();
  }
  if (!(folderEnum & 0x4)) return true;
  buf[0] = 0;
  Path p(buf);
  p += sub;
  p += "Common\\";
  if (folderEnum & 0x20) {
    if (!IsSafePathPart(riderCraftStr, kWorldPathBytes)) {
      zprintf("<< error!!: team name not usable in a path: %s\n", riderCraftStr ? riderCraftStr : "(none)");
      return false;
    }
    p += "Teams\\", p += riderCraftStr, p += "\\";
  }
  if (folderEnum & 0x8) p += "Craft\\";
  if (folderEnum & 0x10) p += "Character\\";
  if (folderEnum & 0x800) p += "Paint01\\";
  if (folderEnum & 0x400) p += "WetSuit01\\";
  if (folderEnum & 0x40) p += "InGame_LoRes\\";
  if (folderEnum & 0x80) p += "InGame_HiRes\\";
  if (folderEnum & 0x100) p += "Pres_HiRes\\";
  if (folderEnum & 0x1000) p += "ParticlesIngame\\";
  return p.ok();
}

bool WorldDataCategory::ConstructFileNameFromEnum(char* buf, int iItem) const {
  if (iItem < 0 || iItem >= numCatItems) {
    zprintf("<< error!!: item %d of %d in %s\n", iItem, static_cast<int>(numCatItems),
            catLabConfigName ? catLabConfigName : "?");
    return false;
  }
  const DataItem& it = item[iItem];
  const int folder = it.catFolder;
  const char* ext = ExtensionForFileType(catType);
  const char* name = it.catItemFileName;
  if (folder & 0x3) {
    if (!IsSafePathPart(name, kWorldPathBytes)) {
      zprintf("<< error!!: file name not usable in a path: %s\n", name ? name : "(none)");
      return false;
    }
    if (!ConstructFilePath(buf, folder, nullptr)) return false;
    Path p(buf);
    return (p += name, p += ext).ok();
  }
  if (folder & 0x4) {
    if (!ConstructFilePath(buf, folder, name)) return false;
    Path p(buf);
    if ((folder & 0x8) && !(folder & 0x1000)) p += "craft";
    if (folder & 0x1000) {
      if (!IsSafePathPart(name, kWorldPathBytes)) return false;
      p += name;
    }
    if (folder & 0x10) p += "rider";
    p += ext;
    return p.ok();
  }
  return false;
}

void WorldDataCategory::PrintItemInfo(int iItem, bool newlineAfter) const {
  if (iItem < 0 || iItem >= kMaxItems) return;
  const DataItem& it = item[iItem];
  zprintf("WDC item:%d cat:%s gob:%s NodeName:%s ds:%d", iItem, catLabConfigName ? catLabConfigName : "",
          it.catGobFileName ? it.catGobFileName : "", it.catItemGobName ? it.catItemGobName : "",
          static_cast<int>(it.dataState));
  if (newlineAfter) zprintf("\n");
}

// --- the definition ---------------------------------------------------------

bool WorldDataDefinition::CommonInit(KyrCore::ZAllocator& alloc, const char* subFolder) {
  numCategories = kMaxCategories;
  for (int i = 0; i < kMaxCategories; ++i) {
    void* at = alloc.zmalloc(sizeof(WorldDataCategory));
    if (!at) {
      zprintf("<< error!!: no room for the world data categories\n");
      return false;
    }
    auto* c = new (at) WorldDataCategory{};
    c->gobMemUsage = defaultWorldDataDef[i].gobMemUsage;
    c->dataMemUsage = defaultWorldDataDef[i].memItemUsage;
    c->appData = appData;
    c->SetFolder(alloc, subFolder);
    dataCategories[i] = c;
  }
  return true;
}

bool WorldDataDefinition::Init(KyrCore::ZAllocator& alloc, const char* subFolder, bool loadFromGob) {
  if (!CommonInit(alloc, subFolder)) return false;
  for (int i = 0; i < kMaxCategories; ++i)
    dataCategories[i]->Init(alloc, defaultWorldDataDef[i].labCatName, defaultWorldDataDef[i].typeId, loadFromGob);
  return true;
}

bool WorldDataDefinition::InitStandardGobLoadSettings(KyrCore::ZAllocator& alloc, const char* subFolder) {
  return Init(alloc, subFolder, true);
}

bool WorldDataDefinition::InitStandardFileLoadSettings(KyrCore::ZAllocator& alloc, const char* subFolder) {
  return Init(alloc, subFolder, false);
}

WorldDataCategory* WorldDataDefinition::GetWDCbyType(WorldDataCategory::CatTypeId type) const {
  for (int i = 0; i < numCategories; ++i)
    if (dataCategories[i] && dataCategories[i]->catType == type) return dataCategories[i];
  return nullptr;
}

char* WorldDataDefinition::GetLevelGobFolder(char* outputPath, const char* levelName) {
  static const char* const kFolders[][2] = {
      {"FrontEndLevel", "FE"},          {"ArcticLevel", "ARCTIC"},        {"AtlantisLevel", "ATLNTS"},
      {"CanyonLevel", "CANYON"},        {"CityLevel", "CITY"},            {"HawaiiLevel", "HAWAII"},
      {"JungleLevel", "JUNGLE"},        {"LakeLevel", "LAKE"},            {"SwampLevel", "SWAMP"},
      {"RescueJungleLevel", "RJUNGLE"}, {"RescueArcticLevel", "RARCTIC"}, {"RescueCanyonLevel", "RCANYON"},
  };
  const char* folder = "";
  for (const auto& f : kFolders)
    if (levelName && std::strcmp(levelName, f[0]) == 0) folder = f[1];
  std::snprintf(outputPath, 16, "%s\\", folder);
  return outputPath;
}

namespace {

// The text of the configuration archive's level node under key, or null
// with the reason reported (missing, not a text, unusable in a path).
const char* ConfigGobName(const Gobs::Node& level, const char* key, const char* levelName) {
  const Gobs::Element& e = level[key];
  if (!e.IsValid() || e.type != Gobs::Element::cString) {
    zprintf("<< error!!: config gob info does not exist for level %s\n", levelName);
    return nullptr;
  }
  const char* name = e.String();
  if (std::memchr(name, 0, e.size + 1u) == nullptr || !IsSafePathPart(name, kWorldPathBytes)) {
    zprintf("<< error!!: config gob name for %s of level %s is not a file name\n", key, levelName);
    return nullptr;
  }
  return name;
}

}  // namespace

bool WorldDataDefinition::FixupLevelFolderReferences(Gobs::Gob& configGob, const char* difficulty,
                                                     KyrCore::ZAllocator& alloc) {
  if (!appData) return true;
  const char* levelName = appData->levelName ? appData->levelName : "";
  char folder[16];
  GetLevelGobFolder(folder, levelName);
  Gobs::Node level;
  if (configGob) {
    const Gobs::Element& levels = configGob.Root()["Levels"];
    if (levels.IsValid() && levels.type == Gobs::Element::cNode) {
      const Gobs::Element& node = levels.AsNode()[levelName];
      if (node.IsValid() && node.type == Gobs::Element::cNode) level = node.AsNode();
    }
  }
  bool allFound = true;
  for (int c = 0; c < numCategories; ++c) {
    WorldDataCategory* cat = dataCategories[c];
    if (!cat) continue;
    for (int i = 0; i < WorldDataCategory::kMaxItems; ++i) {
      WorldDataCategory::DataItem& it = cat->item[i];
      if (!it.catGobFileName || strcasecmp(it.catGobFileName, "Team") == 0) continue;
      char path[kWorldPathBytes] = "\\Gobs\\";
      Path p(path);
      const char* gob = it.catGobFileName;
      const bool isLevel = strcasecmp(gob, "Level") == 0, isLevelP = strcasecmp(gob, "LevelP") == 0,
                 isMode = strcasecmp(gob, "LevelMode") == 0, isDif = strcasecmp(gob, "LevelDif") == 0;
      if (isLevel || isLevelP || isMode || isDif) {
        p += "Levels\\";
        p += folder;
        const char* key = nullptr;
        if (isLevel) key = "gob";
        if (isLevelP) key = "pgob";
        if (isMode) {
          switch (appData->raceType) {
            case cRaceTypeCombo: key = "gobc"; break;
            case cRaceTypeTrick: key = "gobt"; break;
            case cRaceTypeTime: key = "gobr"; break;
            default: zprintf("<< error!!: raceType unknown: %d\n", static_cast<int>(appData->raceType));
          }
        }
        if (isDif && difficulty) {
          if (std::strcmp(difficulty, "Easy") == 0) key = "gobe";
          if (std::strcmp(difficulty, "Medium") == 0) key = "gobm";
          if (std::strcmp(difficulty, "Difficult") == 0) key = "gobd";
        }
        const char* name = nullptr;
        if (!level || !key)
          zprintf("<< error!!: config gob info does not exist for level %s\n", levelName);
        else
          name = ConfigGobName(level, key, levelName);
        if (name)
          p += name;
        else
          allFound = false;
      } else {
        p += gob;
      }
      if (!p.ok()) {
        zprintf("<< error!!: gob path too long for %s\n", gob);
        allFound = false;
        continue;
      }
      it.catGobFileName = Copy(alloc, path);
    }
  }
  return allFound;
}

bool TeamGobPath(int32_t flags, char* path, unsigned bytes) {
  static const char* const kTeams[] = {"Usa\\Us",   "Brazil\\Br", "Sweden\\Sw", "Russia\\Ru",   "Japan\\Ja",
                                       "Italy\\It", "France\\Fr", "Spain\\Sp",  "Generic1\\Ge", "Generic2\\Ge"};
  const char* team = "";
  for (int t = 0; t < 10; ++t)
    if (flags & (1 << t)) {
      team = kTeams[t];
      break;
    }
  const char* variation = "01";
  static const char* const kVariations[] = {"00", "01", "02", "03", "04"};
  for (int v = 0; v < 5; ++v)
    if (flags & (WorldGobFlags::kVariation00 << v)) {
      variation = kVariations[v];
      break;
    }
  const int n = std::snprintf(path, bytes, "\\Gobs\\Teams\\%s%s%s%s", team,
                              (flags & WorldGobFlags::kRider) ? "Ch" : "Cr", variation,
                              (flags & WorldGobFlags::kInGame) ? "In" : "Pr");
  return n > 0 && unsigned(n) < bytes;
}

void WorldDataDefinition::FixupTeamFolderReferences(KyrCore::ZAllocator& alloc) {
  for (int c = 0; c < numCategories; ++c) {
    WorldDataCategory* cat = dataCategories[c];
    if (!cat) continue;
    for (WorldDataCategory::DataItem& it : cat->item) {
      if (!it.catGobFileName || strcasecmp(it.catGobFileName, "Team") != 0) continue;
      char path[kWorldPathBytes];
      TeamGobPath(it.gobNodeTree, path, sizeof path);
      it.catGobFileName = Copy(alloc, path);
    }
  }
}

// --- team and variation flags -------------------------------------------------

int32_t GetFlagForTeam(const char* team) {
  static const struct {
    const char* name;
    int32_t flag;
  } kFlags[] = {{"Generic1", 0x100}, {"Generic2", 0x200}, {"Usa", 0x1},    {"Brazil", 0x2}, {"France", 0x40},
                {"Sweden", 0x4},     {"Russia", 0x8},     {"Japan", 0x10}, {"Italy", 0x20}, {"Spain", 0x80}};
  for (const auto& f : kFlags)
    if (team && strcasecmp(team, f.name) == 0) return f.flag;
  return 0x1;
}

int32_t GetFlagForTeam(int loadingIndex) {
  static const int32_t kFlags[] = {0x1, 0x40, 0x4, 0x80, 0x8, 0x20, 0x2, 0x10, 0x100, 0x200};
  return loadingIndex >= 1 && loadingIndex <= 9 ? kFlags[loadingIndex] : 0x1;
}

int GetLoadingIndexForTeam(const char* team) {
  static const char* const kOrder[] = {"Usa",   "France", "Sweden", "Spain",    "Russia",
                                       "Italy", "Brazil", "Japan",  "Generic1", "Generic2"};
  for (int i = 0; i < 10; ++i)
    if (team && strcasecmp(team, kOrder[i]) == 0) return i;
  return 0;
}

int32_t GetFlagForVariation(int variation) {
  switch (variation) {
    case 0: return 0x8000;
    case 2: return 0x20000;
    case 3: return 0x40000;
    case 4: return 0x80000;
    default: return 0x10000;
  }
}
