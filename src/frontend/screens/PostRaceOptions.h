// The last in-game screens of a race: the post-race options (node 41:
// continue, restart, save, quit) and the quit confirmation (node 43), which
// asks before leaving with results that were not saved.
//
// Callers: the in-game screen table; the results chain and the rescue
// mode's post-game state arrive at node 41. Leaving for the front end is
// node 35, saving node 42, restarting leaves the screen loop (32768) with
// the replay flags set.
//
// What they own: their screen records and the saved season standing (taken
// from the backup player file when the player saves, written back when a
// saved race is restarted). They keep the temporary, backup and card copies
// of the player and records files consistent through the save rules.
//
// How they fail: missing views are skipped; a season rider or craft outside
// the player file's tables takes no craft points into the saved standing.
#pragma once

#include <cstdint>

#include "common/fw/UxMenu.h"
#include "common/fw/UxScreen.h"

struct uxview;

struct PostRaceOptionsScreen {
  uxscreen head;
  uxviewmenu menu;
  uxviewmenuitem menuItems[4];  // views 5000-5003: continue, restart, save, quit
  int32_t transitionOutFlag;    // Cross was pressed: the items slide out
  int32_t menuItem_dX;          // how far the item moving last has slid
};

struct QuitConfirmScreen {
  uxscreen head;
  uxviewmenuitem menuItems[2];  // views 5001 (no) and 5002 (yes)
  int32_t delay;
  int32_t curItem;     // 0 no, 1 yes
  int32_t nextNodeID;  // -2 while asking
};

// The season standing kept when the player saves after a race.
struct SavedStanding {
  int32_t userSaved;  // the player chose to save
  int16_t riderPoints[8];
  int16_t currentPointTotal;
  int8_t worldTourTrack;
  int8_t craftAttrPoints[4];  // the season rider's season craft
};
extern SavedStanding gSavedStanding;

void PostRaceOptionsInit(uxscreen* screen);
UxNodeID PostRaceOptionsProcess(uxscreen* screen);
void QuitConfirmInit(uxscreen* screen);
UxNodeID QuitConfirmProcess(uxscreen* screen);
// View 5000's draw procedure: the question, and the answer on Cross.
void QuitConfirm_DrawProc(uxview* view);
// The procedure's step after the drawing: the items shown, and on Cross the
// answer (no: back to the options, quitSeason cleared; yes: the front end).
void QuitConfirm_Answer();
