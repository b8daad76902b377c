// The results chain after a race: the season standings with the
// qualification verdict (node 36), the names of new top-five records typed
// on the key grid (node 37, player 1 with the first controller, player 2
// with the second) and the list of newly unlocked items (node 38). Cross
// advances every screen; the chain ends at the craft attributes (39) when
// the player has attribute points to spend, else at the post-race options
// (41).
//
// Callers: the in-game screen table (the post-game menu leads here). They
// read and change the front-end database and the temporary player and
// records files through the game-data rules.
//
// What they own: their screen records and the key cursor (row, column).
//
// How they fail: a track outside 1-8 shows no table and stores no name;
// missing views are skipped.
#pragma once

#include <cstdint>

#include "common/fw/UxMenu.h"
#include "common/fw/UxScreen.h"

struct uxview;

struct OverallInfoScreen {
  uxscreen head;
  uxviewmenuitem menuItems[25];  // 1-24: views 5015-5038
};

struct NewRecordScreen {
  uxscreen head;
  uxviewmenuitem menuItems[19];
  int32_t baseX, baseY;  // the key grid's top-left cell
  int32_t width;         // one key cell
  int32_t activePlayer;  // 0 or 1: whose name is typed
  char name[8], name2[8];
  int32_t mode;     // 0 combo time, 1 combo score, 2 time race, 3 trick race
  int32_t trackID;  // track - 1
};

struct UnlockedScreen {
  uxscreen head;
  uxviewmenuitem menuItems[8];
};

void OverallInfoInit(uxscreen* screen);
UxNodeID OverallInfoProcess(uxscreen* screen);
void QualifyMessage_DrawProc(uxview* view);
// The verdict's two lines (out: 2 x 64 bytes).
void QualifyMessageLines(char line1[64], char line2[64]);

void NewRecordInit(uxscreen* screen);
// The draw procedure of the key grids (5029 lower case, 5030 upper case):
// their keys in the cells the cursor moves over (gCurScreen is the screen).
void NewRecord_DrawKeys(uxview* view);
UxNodeID NewRecordProcess(uxscreen* screen);

void UnlockedInit(uxscreen* screen);
UxNodeID UnlockedProcess(uxscreen* screen);
