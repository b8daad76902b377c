// The world-data catalogue: for one world load, every kind of data (a
// category, in the order of the compiled-in table defaultWorldDataDef),
// every item of it to be loaded, where the item comes from (a gob archive and
// a node in it, or a disc file), which memory it goes to and how far its
// loading has got.
//
// The world loader builds a definition (InitStandardGobLoadSettings), adds
// its item lists, then turns the symbolic gob names into archive paths
// (FixupLevelFolderReferences, FixupTeamFolderReferences); the gob loader and
// the world initializer work through it. Categories, item names and copies
// of gob names come from the allocator given to the set-up and stay there.
//
// Failure: a 31st item of a category is refused with a message. A level gob
// name that the configuration archive does not give (no level node, no key)
// or gives unsafe (a path separator, "..", too long for a 256-byte path) is
// reported; the item keeps the level folder alone as its path, so its archive
// fails to load later, naming it, and the fix-up returns false. A path that
// would not fit its buffer is refused, never cut.
#pragma once

#include <cstdint>

#include "game/world/WorldLoaderBase.h"

class Config;
namespace Gobs {
class Gob;
class Node;
struct Element;
}  // namespace Gobs
namespace KyrCore {
class ZAllocator;
}

// Gob flags (an item's gobNodeTree): the team archive an item lives in.
namespace WorldGobFlags {
constexpr int32_t kTeamMask = 0x3FF;  // Usa 0x1 .. Generic2 0x200
constexpr int32_t kInGame = 0x400;
constexpr int32_t kPresentation = 0x1000;
constexpr int32_t kRider = 0x2000;
constexpr int32_t kCraft = 0x4000;
constexpr int32_t kVariation00 = 0x8000;  // 0x8000 << n: variation n, 0 to 4
constexpr int32_t kHiRes = 0x100000;
constexpr int32_t kLoRes = 0x200000;
}  // namespace WorldGobFlags

constexpr unsigned kWorldPathBytes = 256;

class WorldDataCategory {
 public:
  enum CatTypeId : int32_t {
    cConstantsData = 0,
    cWaterData = 1,
    cKsiData = 2,
    cKmiData = 3,
    cSkyKmiData = 4,
    cInGameRiderData = 5,
    cInGameCraftData = 6,
    cPresRiderData = 7,
    cPresCraftData = 8,
    cCraftContactData = 9,
    cParticleData = 10,
    cCraftParticleData = 11,
    cTurboParticleData = 12,
    cTerrainCollisionData = 13,
    cCollisionRegionData = 14,
    cKtiData = 15,
    cKtiListData = 16,
    cRiderSwizData = 17,
    cPresRiderSwizData = 18,
    cCraftSwizData = 19,
    cSoundData = 20,
    cAdbData = 21,
    cCameraPathData = 22,
    cWayPointData = 23,
    cSpriteData = 24,
    cAnimDbData = 25,
    cTurboMeterKmiData = 26,
    cSwzListData = 27,
    cAnimObjData = 28,
    cCraftTweaksData = 29,
    cNumCatTypes = 30,
  };
  enum MemUse : int32_t { cMemGobStatic = 0, cMemGobPurgable = 1, cMemDataStatic = 2, cMemDataPurgable = 3 };
  enum CatDataState : int32_t {
    cUnInitialized = 0,
    cDataNamesRead = 1,
    cDataFilesRead = 2,
    cDataAddedToWorld = 3,
    cDataFlaggedForRefresh = 4,
    cDataLinkFailed = 5,
    cDataLinkSuccessful = 6,
  };
  static constexpr int kMaxItems = 30;

  struct DependentData {
    void** data;
    int32_t count;
  };
  struct ExpandedNodeItems {
    int32_t* iItemsAdded;
    int32_t count;
  };
  struct NodeNameTree {
    char* nodeName;
    int32_t count;
  };

  struct DataItem {
    char* catItemFileName;
    char* catGobFileName;
    char* catItemGobName;
    Gobs::Gob* gobFile;
    NodeNameTree* itemNodeNameTree;
    int32_t loadFromGob, purgable, duplicate, incrementalReLoad;  // truth values
    void* data;
    uint32_t fileSize;
    DependentData* depData;
    int32_t catFolder;
    int32_t gobNodeTree;
    CatDataState dataState;
  };

  // Clears the items and gives every one the row's folder and gob flags;
  // item 0 gets a copy of the row's gob name. True.
  bool Init(KyrCore::ZAllocator& alloc, const char* labName, CatTypeId type, bool initLoadFromGob);
  // Appends a gob item named gobNodeName (copied) in state cDataNamesRead,
  // keeping its slot's gob name and flags; the second form sets them. Index
  // of the new item, -1 (with a message) when the category is full.
  int AddGobItem(const char* gobNodeName, KyrCore::ZAllocator& alloc, bool bPurgable, bool bDuplicate);
  int AddGobItem(const char* gobNodeName, const char* gobFileName, int gobPath, KyrCore::ZAllocator& alloc,
                 bool bPurgable, bool bDuplicate);
  void SetFolder(KyrCore::ZAllocator& alloc, const char* folder);

  // The row of a type; the "not in table" answers for a type outside it.
  static const char* DefaultGobForType(CatTypeId type);
  static int32_t DefaultFolderForFileType(CatTypeId type);
  static int32_t DefaultNodeTreeForType(CatTypeId type);
  static const char* ExtensionForFileType(CatTypeId type);
  static bool IsGobTypePurgable(CatTypeId type);
  static bool ShouldDuplicate(CatTypeId type);

  // The disc folder of the folder flags (team name riderCraftStr) into buf
  // (kWorldPathBytes); buf is left alone with none of 0x1, 0x2, 0x4. False
  // when the path would not fit.
  bool ConstructFilePath(char* buf, int folderEnum, const char* riderCraftStr) const;
  // The full disc name of item iItem into buf (kWorldPathBytes). False for an
  // item outside the category or a name that would not fit.
  bool ConstructFileNameFromEnum(char* buf, int iItem) const;
  void PrintItemInfo(int iItem, bool newlineAfter) const;

  // --- reading items from their gob (WorldDataLoad.cpp) -------------------
  // Blocks taken from alloc are 16-byte aligned. Each failure is reported
  // and leaves the item without data.

  // Finds item iItem's data in its gob by the category's node path and
  // gives it to the item; a node of many elements fills further items,
  // listed in expandedNodeItems. True when item iItem got data (cameras:
  // the camera reader's answer).
  bool LoadAndExpandNodeData(int iItem, KyrCore::ZAllocator& alloc, ExpandedNodeItems& expandedNodeItems);
  // Element 0 becomes item iItem's data, every further element a new item
  // copied from iItem. The category holds at most kMaxExpandedItems: at the
  // first element past that the expansion stops, the rest are dropped and
  // expandedNodeItems.count becomes 0 (the added items stay unprocessed).
  void ExpandNodeIntoData(Gobs::Gob& gob, Gobs::Node& node, int iItem, ExpandedNodeItems& expandedNodeItems,
                          KyrCore::ZAllocator& alloc, int expType);
  // The element as item iItem's data (a copy when the item is a duplicate);
  // an element of size 0 leaves the item without data.
  void GetItemFromElement(int iItem, Gobs::Element& e, KyrCore::ZAllocator& alloc);
  // The node readers: a KtiList of the node's texture files (each relocated
  // in place, checked inside its element; an unsound file is left out), a
  // SwizList, a CamShotGroup (a duplicate's copy length, the path's first
  // word, checked against its element). True when the item got its list.
  bool LoadKtisInNode(Gobs::Node& node, int iItem, KyrCore::ZAllocator& alloc);
  bool LoadSwzListInNode(Gobs::Node& node, int iItem, KyrCore::ZAllocator& alloc);
  bool LoadCamerasInNode(Gobs::Node& node, int iItem, KyrCore::ZAllocator& alloc);
  // The constants readers: fog keys of the node's "Fog" node into the
  // configuration's fogConfig, spray keys into its sprayConfig. A key the
  // node lacks (or of the wrong type) keeps its configured value, with a
  // warning. False when the node (or "Fog") is missing or no configuration
  // is set.
  bool LoadLevelConfig(Gobs::Node& root);
  bool LoadCraftSprayConfig(Gobs::Node& node);

  static constexpr int kMaxExpandedItems = 29;

  char* catLabConfigName;
  CatTypeId catType;
  DataItem item[kMaxItems];
  int32_t numCatItems;
  char* subFolder;
  MemUse gobMemUsage;
  MemUse dataMemUsage;
  uint32_t worldInitMemSize;
  AppSpecifiedData* appData;
  Config* config = nullptr;  // what the constants items write into; the data pass sets it from the definition
};

// One row of the default table.
struct WorldDataDef {
  WorldDataCategory::CatTypeId typeId;
  const char* labCatName;
  const char* gobFileName;
  const char* gobCatName;
  const char* fileExtension;
  WorldDataCategory::MemUse gobMemUsage;
  WorldDataCategory::MemUse memItemUsage;
  int32_t defaultGobPath;
  int32_t defaultFolder;
};
extern const WorldDataDef defaultWorldDataDef[WorldDataCategory::cNumCatTypes];

class WorldDataDefinition {
 public:
  static constexpr int kMaxCategories = WorldDataCategory::cNumCatTypes;

  // Creates the thirty categories in table order from alloc, every item to
  // be loaded from a gob. False when alloc has no room.
  bool InitStandardGobLoadSettings(KyrCore::ZAllocator& alloc, const char* subFolder);
  bool InitStandardFileLoadSettings(KyrCore::ZAllocator& alloc, const char* subFolder);
  bool CommonInit(KyrCore::ZAllocator& alloc, const char* subFolder);

  // The first category of the type, null for none.
  WorldDataCategory* GetWDCbyType(WorldDataCategory::CatTypeId type) const;

  // The level's folder name and "\" ("LAKE\"; "\" alone for a level not in
  // the table) into outputPath (at least 16 bytes).
  static char* GetLevelGobFolder(char* outputPath, const char* levelName);
  // "Level", "LevelP", "LevelMode" and "LevelDif" become the level archive
  // paths the configuration archive names; other names but "Team" get the
  // gob folder. False when any level name was missing or refused.
  bool FixupLevelFolderReferences(Gobs::Gob& configGob, const char* difficulty, KyrCore::ZAllocator& alloc);
  // "Team" items become their team archive's path from their gob flags.
  void FixupTeamFolderReferences(KyrCore::ZAllocator& alloc);

  WorldDataCategory* dataCategories[kMaxCategories] = {};
  int32_t numCategories = 0;
  AppSpecifiedData* appData = nullptr;
  // The configuration the constants items (fog, craft spray) write into;
  // set by the load road. Null: they write nothing.
  Config* config = nullptr;

 private:
  bool Init(KyrCore::ZAllocator& alloc, const char* subFolder, bool loadFromGob);
};

// Team and variation mappings of the gob flags.
int32_t GetFlagForTeam(const char* team);
int32_t GetFlagForTeam(int loadingIndex);
int GetLoadingIndexForTeam(const char* team);
int32_t GetFlagForVariation(int variation);
// The team archive (no extension) of an item's gob flags into path:
// "\Gobs\Teams\" + team folder and prefix by the first team bit (Usa,
// Brazil, Sweden, Russia, Japan, Italy, France, Spain, Generic1, Generic2)
// + "Ch" (rider) or "Cr" + variation "00".."04" (default "01") + "In" or
// "Pr". False when it does not fit.
bool TeamGobPath(int32_t flags, char* path, unsigned bytes);

// A name from a data file that becomes one part of a path: not empty, no
// "\", "/" or ":", no "..", shorter than maxBytes.
bool IsSafePathPart(const char* name, unsigned maxBytes);
