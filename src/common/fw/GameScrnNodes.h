// The game's screen graph: the 49 nodes of the front end, the in-game
// screens, the credits and the intro, each naming its screen (an id of the
// screen table of the state that uses it) and its next and previous nodes,
// and the screen ids of the four screen tables.
#pragma once

#include <cstdint>

#include "common/fw/UxScreen.h"

enum GameScrnNodes : int32_t {
  cNodeMainMenuID = 0,
  cNodeModeSelectID = 1,
  cNodeSingleRaceTypeSelectID = 2,
  cNodeSeasonRaceTypeSelectID = 3,
  cNodeRescueTypeSelectID = 4,
  cNodeSeasonSelectID = 5,
  cNodeSeasonConfirmID = 6,
  cNodeSeasonListID = 7,
  cNodeNumPlayerSelectID = 8,
  cNodeNameEntryID = 9,
  cNodeRiderSelectID = 10,
  cNodeCraftSelectID = 11,
  cNodeTrackSelectID = 12,
  cNodeRescueSelectID = 13,
  cNodeOptionMenuID = 14,
  cNodeSoundOptID = 15,
  cNodeGameOptID = 16,
  cNodeControllerOptID = 17,
  cNodeMemCardOptID = 18,
  cNodeLoadRecordsID = 19,
  cNodeLoadPlayerFileID = 20,
  cNodeFESaveConfirmID = 21,
  cNodeDeleteFilesID = 22,
  cNodeResetRecordsID = 23,
  cNodeViewRecordsID = 24,
  cNodeLoadingGameID = 25,
  cNodePreRaceFlyThruID = 26,
  cNodePreRaceTauntsID = 27,
  cNodePreRaceInfoID = 28,
  cNodePreRaceStartID = 29,
  cNodePostRaceTauntsID = 30,
  cNodePauseGameMenuID = 31,
  cNodeInGameOptionMenuID = 32,
  cNodeInGameCtrlMenuID = 33,
  cNodePostGameMenuID = 34,
  cNodeLoadingFrontEndID = 35,
  cNodeOverallInfoID = 36,
  cNodeNewRecordID = 37,
  cNodeUnlockedID = 38,
  cNodeCraftAttributesID = 39,
  cNodeFailedID = 40,
  cNodePostRaceOptionsID = 41,
  cNodeSaveConfirmID = 42,
  cNodeQuitConfirmID = 43,
  cNodeCreditsID = 44,
  cNodeBootMemCardCheckID = 45,
  cNodeCheckForGameFilesID = 46,
  cNodeIntroIntroID = 47,
  cNodeIntroLoadingID = 48,
  cNodesMax = 49,
};

enum UxFrontEndScreens : int32_t {
  cScreenMainMenuID = 0,
  cScreenModeSelectID = 1,
  cScreenRaceTypeSelectID = 2,
  cScreenRescueTypeSelectID = 3,
  cScreenSeasonSelectID = 4,
  cScreenSeasonConfirmID = 5,
  cScreenSeasonListID = 6,
  cScreenNumPlayerSelectID = 7,
  cScreenNameEntryID = 8,
  cScreenRiderSelectID = 9,
  cScreenCraftSelectID = 10,
  cScreenTrackSelectID = 11,
  cScreenRescueSelectID = 12,
  cScreenOptionMenuID = 13,
  cScreenSoundOptID = 14,
  cScreenGameOptID = 15,
  cScreenControllerOptID = 16,
  cScreenMemCardOptID = 17,
  cScreenLoadRecordsID = 18,
  cScreenFESaveConfirmID = 19,
  cScreenDeleteFilesID = 20,
  cScreenResetRecordsID = 21,
  cScreenViewRecordsID = 22,
  cScreenLoadingGameID = 23,
  cDialogStdModalID = 24,
  cScreenMax = 25,
};

enum InGameScreens : int32_t {
  cInGamePreRaceFlyThruID = 0,
  cInGamePreRaceTauntsID = 1,
  cInGamePreRaceInfoID = 2,
  cInGamePreRaceStartID = 3,
  cInGamePostRaceTauntsID = 4,
  cInGamePauseGameMenuID = 5,
  cInGameInGameOptionMenuID = 6,
  cInGameInGameCtrlMenuID = 7,
  cInGamePostGameMenuID = 8,
  cInGameLoadingFrontEndID = 9,
  cInGameOverallInfoID = 10,
  cInGameNewRecordID = 11,
  cInGameUnlockedID = 12,
  cInGameCraftAttributesID = 13,
  cInGameFailedID = 14,
  cInGamePostRaceOptionsID = 15,
  cInGameSaveConfirmID = 16,
  cInGameQuitConfirmID = 17,
  cInGameDialogStdModalID = 18,
  cInGameScreenMax = 19,
};

enum CreditsScreens : int32_t {
  cCreditsID = 0,
  cCreditsScreenMax = 1,
};

enum IntroScreens : int32_t {
  cIntroBootMemCardCheckID = 0,
  cIntroCheckForGameFilesID = 1,
  cIntroIntroIntroID = 2,
  cIntroIntroLoadingID = 3,
  cIntroScreenMax = 4,
};

// The node table, indexed by node id; installed once with
// UxScreenMgr_SetNodeTable(gGameNodeTable, cNodesMax).
extern const UxNode gGameNodeTable[cNodesMax];
