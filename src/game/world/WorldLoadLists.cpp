/*
 * Builds the item lists of a load by adding node names, archive names and flags to the categories
 * of a WorldDataDefinition; no item data is read here. BuildWorldLoadCatalogue walks
 * defaultWorldDataDef and hands each category to the builder for its type, which picks items from
 * the request's mode, players and presentation set-up. The archive and team fix-ups come last,
 * once the lists are filled. A refused item turns the final answer false, but the walk carries on
 * with the remaining categories.
 */
#include "game/world/WorldLoadLists.h"

#include "common/KyrCore/ZLog.h"

using KyrCore::zprintf;
using WDC = WorldDataCategory;

namespace {

struct CameraNodesByEnum {
  const char* name;
  int stateEnum;
};
// Searched by stateEnum, not indexed: the rows are out of id order, so id 0 is MasterShot in the
// second row. Ids 0 to 9 are the front end's shots and 10 to 14 the game's.
const CameraNodesByEnum cn[15] = {
    {"FlyThru", 10},      {"MasterShot", 0},   {"Generic", 1},       {"Char1Zoom", 2},     {"Char2Zoom", 3},
    {"Char3Zoom", 4},     {"Char4Zoom", 5},    {"Char5Zoom", 6},     {"Char6Zoom", 7},     {"Char7Zoom", 8},
    {"Char8Zoom", 9},     {"StartTaunt01", 11}, {"StartTaunt02", 12}, {"FinishTaunt01", 13}, {"FinishTaunt02", 14},
};

bool IsRescue(const AppSpecifiedData& r) { return r.gameMode == cModeRescue; }

// An item with the category's table flags, from the row's purgeable and
// duplicate flags unless given.
bool Add(WDC& wc, KyrCore::ZAllocator& alloc, const char* node, const char* gob, int32_t flags, bool purgable,
         bool duplicate) {
  // A negative result means the item was refused.
  return wc.AddGobItem(node, gob, flags, alloc, purgable, duplicate) >= 0;
}

bool TablePurgable(const WDC& wc) { return WDC::IsGobTypePurgable(wc.catType); }
bool TableDuplicate(const WDC& wc) { return WDC::ShouldDuplicate(wc.catType); }

const WorldDataDef& RowOf(WDC::CatTypeId type) {
  for (const WorldDataDef& row : defaultWorldDataDef)
    if (row.typeId == type) return row;
  // A type without a row gets the first row, so callers can use the reference unchecked.
  return defaultWorldDataDef[0];
}

}  // namespace

const char* CamNameFromState(int state) {
  for (const CameraNodesByEnum& c : cn)
    if (c.stateEnum == state) return c.name;
  return nullptr;
}

namespace WorldLoadLists {

bool AddDifficultySpecificInfo(WDC& wc, const AppSpecifiedData& request, KyrCore::ZAllocator& alloc) {
  const WorldDataDef& row = RowOf(wc.catType);
  const bool p = TablePurgable(wc), d = TableDuplicate(wc);
  const bool game = !request.inFrontEnd;
  switch (wc.catType) {
    case WDC::cConstantsData:
      // The spray item is tried only if the first item was accepted.
      return wc.AddGobItem(row.gobCatName, alloc, p, d) >= 0 && Add(wc, alloc, "CraftSprayConfig", "CommonP", 0, p, d);
    // The purgeable and duplicate flags are fixed here by load kind, and the table's p and d are
    // ignored.
    case WDC::cWaterData:
      return game ? Add(wc, alloc, "Water", "LevelDif", row.defaultGobPath, true, true)
                  : Add(wc, alloc, "Water", "Level", row.defaultGobPath, false, false);
    case WDC::cKsiData:
    case WDC::cCollisionRegionData:
    case WDC::cAnimObjData: {
      if (!Add(wc, alloc, row.gobCatName, "Level", row.defaultGobPath, p, d)) return false;
      // A front-end or rescue load stops at the Level item; other game loads add a second one,
      // with the same node name, from LevelMode.
      if (!game || IsRescue(request)) return true;
      const bool second = wc.catType != WDC::cAnimObjData;  // purgeable and duplicated
      return Add(wc, alloc, row.gobCatName, "LevelMode", row.defaultGobPath, second ? true : p, second ? true : d);
    }
    default:
      return wc.AddGobItem(row.gobCatName, alloc, p, d) >= 0;
  }
}

bool AddPlayersInfo(WDC& wc, const AppSpecifiedData& request, KyrCore::ZAllocator& alloc) {
  // Checked before playerDefs is indexed. A null array is accepted only with a count of zero.
  if (request.numberPlayerDefs < 0 || request.numberPlayerDefs > cMaxPlayerDefs ||
      (request.numberPlayerDefs > 0 && !request.playerDefs)) {
    zprintf("<< error!!: %d player definitions, at most %d\n", static_cast<int>(request.numberPlayerDefs),
            cMaxPlayerDefs);
    return false;
  }
  const bool p = TablePurgable(wc), d = TableDuplicate(wc);
  int humans = 0;
  // Counted over all players before the main loop, since the craft flags of each player depend on
  // the total.
  for (int i = 0; i < request.numberPlayerDefs; ++i) humans += request.playerDefs[i].human != 0;
  const bool riders = wc.catType == WDC::cInGameRiderData || wc.catType == WDC::cRiderSwizData;
  const bool craft = wc.catType == WDC::cInGameCraftData || wc.catType == WDC::cCraftContactData ||
                     wc.catType == WDC::cCraftSwizData;
  bool ok = true;
  // Items are added in player order, and InitInGamePlayers relies on it: it pairs rider item p and
  // craft item p with playerDefs[p].
  for (int i = 0; i < request.numberPlayerDefs; ++i) {
    const PlayerDef& def = request.playerDefs[i];
    if (riders) {
      const int32_t flags =
          GetFlagForTeam(def.riderName) | 0x200000 | GetFlagForVariation(def.riderWetsuitVariation) | 0x2400;
      // Add stands left of && so that it still runs after an earlier refusal; the other loops here
      // do the same.
      ok = Add(wc, alloc, def.riderName, "Team", flags, p, d) && ok;
    }
    if (craft) {
      // Only a lone human's craft gets 0x100000. With one human and five computer racers, that is
      // one craft with 0x100000 and five with 0x200000; with two humans, every craft gets
      // 0x200000.
      const int32_t resolution = (humans == 1 && def.human) ? 0x100000 : 0x200000;
      const int32_t flags =
          GetFlagForTeam(def.craftName) | resolution | GetFlagForVariation(def.craftPaintVariation) | 0x4400;
      ok = Add(wc, alloc, def.craftName, "Team", flags, p, d) && ok;
    }
  }
  if (!request.inFrontEnd || !request.presConfig) return ok;
  const HyWorldPresentationLoader::PresConfig& pres = *request.presConfig;
  if (wc.catType == WDC::cPresRiderData || wc.catType == WDC::cPresRiderSwizData) {
    for (int r = 0; r < pres.numPresRiders && r < 8; ++r) {
      const char* team = pres.presRiderModelName[r];
      ok = Add(wc, alloc, team, "Team", GetFlagForTeam(team) | 0x100000 | 0x10000 | 0x3000, p, d) && ok;
    }
  }
  // The hull and craft swizzle categories serve both kinds of craft, so in the front end these
  // items follow any added for the players above.
  if (wc.catType == WDC::cPresCraftData || wc.catType == WDC::cCraftContactData ||
      wc.catType == WDC::cCraftSwizData) {
    // Craft past the eighth are dropped without a report: a count of 10 adds 8.
    for (int c = 0; c < pres.numPresCraft && c < 8; ++c) {
      const char* team = pres.presCraftModelName[c];
      ok = Add(wc, alloc, team, "Team", GetFlagForTeam(team) | 0x100000 | 0x10000 | 0x5000, p, d) && ok;
    }
  }
  return ok;
}

bool AddKtiInfo(WDC& wc, const AppSpecifiedData& request, KyrCore::ZAllocator& alloc) {
  // Each entry gives the archive first and the node second, the reverse of Add's order. The front
  // end makes one entry, a rescue game three and other games four.
  GobKtiInfo infos[kMaxKtiInfos];
  int n = 0;
  if (request.inFrontEnd) {
    infos[n++] = {"LevelP", "Ktis", 0x10000};
  } else {
    infos[n++] = {"CommonP", "ParticleKtis", 0x10000};
    infos[n++] = {"LevelDif", "WaterKtis", 0x10000};
    if (!IsRescue(request)) infos[n++] = {"LevelMode", "ObjectsKtis", 0x10000};
    infos[n++] = {"LevelP", "Ktis", 0x10000};
  }
  bool ok = true;
  for (int i = 0; i < n; ++i)
    ok = Add(wc, alloc, infos[i].nodeName, infos[i].gobName, infos[i].gobFlags, TablePurgable(wc), TableDuplicate(wc)) &&
         ok;
  return ok;
}

bool AddPresCamShots(WDC& wc, KyrCore::ZAllocator& alloc, const int* camShots,
                     const PresCamDef::PlayOptions* /*playOptions: the camera manager's*/, int numShots) {
  const WorldDataDef& row = RowOf(wc.catType);
  bool ok = true;
  for (int i = 0; i < numShots; ++i) {
    const char* name = CamNameFromState(camShots[i]);
    // An id without a name is skipped and does not count as a failure.
    if (!name) continue;
    ok = Add(wc, alloc, name, row.gobFileName, row.defaultGobPath, TablePurgable(wc), TableDuplicate(wc)) && ok;
  }
  return ok;
}

bool AddCameraInfo(WDC& wc, const AppSpecifiedData& request, KyrCore::ZAllocator& alloc) {
  static const int kFrontEndShots[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  static const PresCamDef::PlayOptions kFrontEndPlay[10] = {
      PresCamDef::cRandomAccess, PresCamDef::cRandomAccess, PresCamDef::cRandomAccess, PresCamDef::cRandomAccess,
      PresCamDef::cRandomAccess, PresCamDef::cRandomAccess, PresCamDef::cRandomAccess, PresCamDef::cRandomAccess,
      PresCamDef::cRandomAccess, PresCamDef::cRandomAccess};
  // Must cover the shots InitGamePresCamMan asks for, as kFrontEndShots must for InitFEPresCamMan:
  // with fewer items than shots, InitPresCamMan falls back to an empty camera manager.
  static const int kGameShots[] = {10, 11, 12, 13, 14};
  static const PresCamDef::PlayOptions kGamePlay[5] = {};
  return request.inFrontEnd ? AddPresCamShots(wc, alloc, kFrontEndShots, kFrontEndPlay, 10)
                            : AddPresCamShots(wc, alloc, kGameShots, kGamePlay, 5);
}

void AddAnimDbInfo(WDC& wc, const AppSpecifiedData& request) {
  // Fills slot 0 directly as a disc item, replacing whatever list the category had. The name is a
  // string literal, so it must not be written through or freed.
  WDC::DataItem& it = wc.item[0];
  it.catItemFileName = const_cast<char*>(request.inFrontEnd ? "HyAnimFe" : "HyAnimG");
  it.loadFromGob = 0;
  it.purgable = 0;
  it.dataState = WDC::cDataNamesRead;
  wc.numCatItems = 1;
}

}  // namespace WorldLoadLists

bool BuildWorldLoadCatalogue(WorldDataDefinition& wdd, AppSpecifiedData* request, Gobs::Gob& configGob,
                             const char* difficulty, KyrCore::ZAllocator& alloc) {
  using namespace WorldLoadLists;
  if (!request) return false;
  if (request->numberPlayerDefs < 0 || request->numberPlayerDefs > cMaxPlayerDefs) {
    zprintf("<< error!!: %d player definitions, at most %d\n", static_cast<int>(request->numberPlayerDefs),
            cMaxPlayerDefs);
    return false;
  }
  // Only the pointer is kept, and InitPlayers reads the request through it later, so the request
  // must outlive the load.
  wdd.appData = request;
  char masterFolder[16];
  WorldDataDefinition::GetLevelGobFolder(masterFolder, request->levelName);
  if (!wdd.InitStandardGobLoadSettings(alloc, masterFolder)) return false;
  bool ok = true;
  for (const WorldDataDef& row : defaultWorldDataDef) {
    WDC* wc = wdd.GetWDCbyType(row.typeId);
    if (!wc) continue;
    switch (row.typeId) {
      case WDC::cInGameRiderData:
      case WDC::cInGameCraftData:
      case WDC::cPresRiderData:
      case WDC::cPresCraftData:
      case WDC::cCraftContactData:
      case WDC::cRiderSwizData:
      case WDC::cPresRiderSwizData:
      case WDC::cCraftSwizData:
        ok = AddPlayersInfo(*wc, *request, alloc) && ok;
        break;
      case WDC::cKtiListData: ok = AddKtiInfo(*wc, *request, alloc) && ok; break;
      case WDC::cCameraPathData: ok = AddCameraInfo(*wc, *request, alloc) && ok; break;
      case WDC::cAnimDbData: AddAnimDbInfo(*wc, *request); break;
      // These categories get no items from this walk.
      case WDC::cKtiData:
      case WDC::cTurboParticleData:
      case WDC::cSoundData:
      case WDC::cAdbData:
      case WDC::cWayPointData:
        break;
      default: ok = AddDifficultySpecificInfo(*wc, *request, alloc) && ok;
    }
  }
  // Runs even when an item was refused, and needs the complete lists. The team fix-up after it has
  // no effect on the answer.
  ok = wdd.FixupLevelFolderReferences(configGob, difficulty, alloc) && ok;
  wdd.FixupTeamFolderReferences(alloc);
  return ok;
}
