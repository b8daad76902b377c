// The craft select (node 11): the current player picks one of three craft
// for the rider chosen before (slot 0 the first generic craft, always there;
// slot 1 the second generic craft and slot 2 the rider's own, each once the
// player file unlocks it) and a decal, over the dock where the presentation
// camera rests on the craft shown. A panel slides in with the craft's rows,
// four meters (20 + the player file's attribute points), its description
// and, for a locked slot, how to unlock it. Left and right change the slot,
// up and down the decal (the rider's own craft has decal 1 only); Cross on
// an available slot accepts (player 1 of two goes on to player 2's rider
// select, else the track select, or the rescue select in rescue mode);
// Triangle goes back to the same player's rider select; Select opens the
// option menu.
//
// Callers: the front end's screen table (CraftSelectInit/CraftSelectProcess).
// It writes the choice into g_HyAppFeDB (in a season also the temporary
// player file) and shows the craft through the presentation's variety
// manager; without a front-end world those calls do nothing. Missing views
// are skipped.
#pragma once

#include <cstdint>

#include "common/fw/UxMenu.h"
#include "common/fw/UxScreen.h"

struct uxview;

struct CraftSelectScreen {
  uxscreen head;
  uxviewmenu menu;
  // 0-8 the rows (views 5016-5024, list views whose entry is the craft id),
  // 9 the decal list (5025), 10 the player label (5026), 11 the fade quad
  // (5040), 12 the panel (5001).
  uxviewmenuitem menuItems[14];
  uxview* meterV[4];  // views 5012-5015
  int32_t currCraft;  // the slot shown, 0-2
  int32_t fadeOutFlag;
  int32_t transitionOutFlag;
  int32_t buttonPressed;
  int32_t disableInput;
  int32_t unlockedDecalArray[3][4];  // per slot, the decals that may be chosen
};

void CraftSelectInit(uxscreen* screen);
UxNodeID CraftSelectProcess(uxscreen* screen);

// Module state kept between visits.
extern int32_t craftDecal[3];                // the decal last chosen per slot
extern const int32_t gCraftSelCamShots[3];  // master-shot frame of each slot

// The five description lines of a craft id (null outside 0-9).
const char* const* CraftBioLines(int craft);
