// The item lists of a world load: which node of which archive every
// category of the catalogue loads for a game load (by mode, race type,
// difficulty and players) or a front-end load (presentation riders and
// craft, the dock's camera shots). The table-driven world loader builds its
// catalogue with BuildWorldLoadCatalogue before its two passes.
//
// Failure: a request with more than eight player definitions (or a
// negative count) is refused: the catalogue is not built and the answer is
// false, as it is when a level archive name cannot be found in the
// configuration archive or a category overflows. Each is reported.
#pragma once

#include "game/presentation/Presentation.h"
#include "game/world/WorldData.h"

namespace Gobs {
class Gob;
}

// The presentation shot ids (ePresCamStates) and play options of the
// camera groups are the presentation cameras' (game/presentation).

// The node name of a shot's camera group, null for an id not in the table.
const char* CamNameFromState(int state);

namespace WorldLoadLists {

// The texture lists' source records.
struct GobKtiInfo {
  const char* gobName;
  const char* nodeName;
  int32_t gobFlags;
};
constexpr int kMaxKtiInfos = 32;

// The item builders; each adds to its category with the table's purgeable
// and duplicate flags unless it says otherwise. False when an item was
// refused.
bool AddDifficultySpecificInfo(WorldDataCategory& wc, const AppSpecifiedData& request, KyrCore::ZAllocator& alloc);
bool AddPlayersInfo(WorldDataCategory& wc, const AppSpecifiedData& request, KyrCore::ZAllocator& alloc);
bool AddKtiInfo(WorldDataCategory& wc, const AppSpecifiedData& request, KyrCore::ZAllocator& alloc);
bool AddCameraInfo(WorldDataCategory& wc, const AppSpecifiedData& request, KyrCore::ZAllocator& alloc);
void AddAnimDbInfo(WorldDataCategory& wc, const AppSpecifiedData& request);
bool AddPresCamShots(WorldDataCategory& wc, KyrCore::ZAllocator& alloc, const int* camShots,
                     const PresCamDef::PlayOptions* playOptions, int numShots);

}  // namespace WorldLoadLists

// Builds the catalogue of one load into wdd: the thirty categories with the
// level folder of the request as sub-folder, every category's item list, the
// level and team archive paths.
bool BuildWorldLoadCatalogue(WorldDataDefinition& wdd, AppSpecifiedData* request, Gobs::Gob& configGob,
                             const char* difficulty, KyrCore::ZAllocator& alloc);
