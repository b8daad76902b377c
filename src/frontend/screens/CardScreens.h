// The memory-card screens: the memory-card options menu (node 18) and the
// screens it leads to (save confirm 21, also the in-game save 42; the season
// list 20, also node 7 when a season starts; delete files 22; load records
// 19; reset records 23), and the two start-up surveys (boot check 45, check
// for game files 46), with the intro's choice between them.
//
// Callers: the screen tables (the procedures below), the intro
// (NeedToDisplayBootScreen) and the front end's start (InitMemoryCardIcon).
// Each card screen runs a state machine of UxCardStates.h one step a frame
// in the draw procedure of one of its views (the screen being drawn is
// gCurScreen); its Process polls the card manager, shows the prompts of the
// state and returns the node the machine chose. All card operations address
// MEMORY CARD slot 1 (port 0); the surveys also look at slot 2.
//
// Every card failure ends in a state with a message; none ends a screen by
// itself. The save keeps one name: the temporary player file's (the name
// checked is the name written), and an empty one has nothing to save.
#pragma once

#include <cstdint>

#include "common/fw/UxCardStates.h"
#include "common/fw/UxMenu.h"
#include "common/fw/UxScreen.h"
#include "frontend/screens/ScreenConventions.h"

constexpr int kCardListEntries = 10;
constexpr int kCardItems = 15;

// The record of every card screen (the fields a screen does not use stay 0).
struct CardScreen {
  uxscreen head;
  uxviewmenu menu;
  uxviewmenuitem menuItems[kCardItems];
  MemCardCheckInfo _cardInfo[2];
  State state;
  int32_t cardState;   // the card state of port 0, read each frame
  int32_t delay;       // frames
  int32_t numGameFiles;
  int32_t curItem;     // the selected list entry
  int32_t curItem2;
  int32_t fadeOutFlag;
  UxNodeID nextNodeID;  // what Process returns
  char fileName[8];
  int32_t freeSpace, reqdSpace;
  int32_t disableInput;
  UxNodeID previous;    // the node the screen was entered from
  uxview* fadeQuad;
  char list[kCardListEntries][8];  // the listed player names
};

// The memory-card options menu.
struct MemCardOptScreen {
  uxscreen head;
  uxviewmenu menu;
  uxviewmenuitem menuItems[5];
  ScreenMenuFlags flags;
  uxview* panel;
  uxview* fadeQuad;
};

// The boot check.
struct BootMemCardCheckScreen {
  uxscreen head;
  uxviewmenu menu;
  uxviewmenuitem menuItems[2];
  UxNodeID nextNodeID;
  int32_t _delay;
  int32_t _state;  // 0 new, 1 query, 2 checking, 5 results
  BootMemCardCheckCardInfo _cardInfo[2];
};

using SeasonListScreen = CardScreen;
using LoadRecordsScreen = CardScreen;
using DeleteFilesScreen = CardScreen;
using ResetRecordsScreen = CardScreen;
using SaveConfirmScreen = CardScreen;
using CheckForGameFilesScreen = CardScreen;

void MemCardOptInit(uxscreen* screen);
UxNodeID MemCardOptProcess(uxscreen* screen);
void SeasonListInit(uxscreen* screen);
UxNodeID SeasonListProcess(uxscreen* screen);
void LoadRecordsInit(uxscreen* screen);
UxNodeID LoadRecordsProcess(uxscreen* screen);
void DeleteFilesInit(uxscreen* screen);
UxNodeID DeleteFilesProcess(uxscreen* screen);
void ResetRecordsInit(uxscreen* screen);
UxNodeID ResetRecordsProcess(uxscreen* screen);
void SaveConfirmInit(uxscreen* screen);
UxNodeID SaveConfirmProcess(uxscreen* screen);
void BootMemCardCheckInit(uxscreen* screen);
UxNodeID BootMemCardCheckProcess(uxscreen* screen);
void CheckForGameFilesInit(uxscreen* screen);
UxNodeID CheckForGameFilesProcess(uxscreen* screen);

// The machines' steps (the draw procedures of the machine views); each acts
// on gCurScreen.
void SeasonList_DisplayStateMachine(uxview* view);
void LoadRecords_DisplayStateMachine(uxview* view);
void DeleteFiles_DisplayStateMachine(uxview* view);
void ResetRecords_DisplayStateMachine(uxview* view);
void SaveConfirm_DisplayStateMachine(uxview* view);
void CheckForGameFiles_DisplayStateMachine(uxview* view);
void BootMemCardCheck_Display_DrawProc(uxview* view);

// Lists the player files of port 0's cache into the screen's list (at most
// 10 names after the player prefix); the count.
int CardScreen_ListPlayerFiles(CardScreen* s);
// Whether the removal rule leaves `state` alone on the screen of `node`.
bool CardScreen_ExemptFromRemoval(UxNodeID node, State state);
// KiB the boot check asks for: 63 without the save folder; else 0 with both
// a records and a player file, 8 with the records file alone, 24 without
// it; plus 1 when the folder has no free entry slot.
int MemCard_GetRequiredClusters(int slot);
// Queries a slot for a survey: rebuilds the cache, the space check and the
// count of cached files of the kind (0 player files, 1 records).
void MemCard_QueryCard(int slot, int required, int fileType, MemCardCheckInfo* info);

// The intro shows the boot check when slot 1 cannot take a save: no usable
// card, an unformatted one, or too little space without a player file.
bool NeedToDisplayBootScreen();
// Gives the card manager's file kinds the icon (asset 3405 of database 1).
void InitMemoryCardIcon();
