// The rider select (node 10): the current player picks one of the eight
// riders and a wetsuit over the front end's dock, where the presentation
// camera rests on the rider shown. A panel slides in with the rider's rows,
// four attribute meters, the team picture and, for a locked rider, how to
// unlock it; Square cross-fades the rows with the rider's bio. Left and
// right change the rider, up and down the wetsuit; Cross on an unlocked
// rider plays its select animation (a second Cross cuts it short) and goes
// on to the craft select; Triangle goes back; Select opens the option menu.
// With two players it runs once per player (currPlayer).
//
// Callers: the front end's screen table (RiderSelectInit/RiderSelectProcess).
// It writes the choice into g_HyAppFeDB (and, in a season, the temporary
// player file) and drives the presentation riders, their wetsuits and the
// presentation camera. Missing views are skipped; without a front-end world
// the presentation calls do nothing, the camera counts as arrived and the
// select animation as played, so the screen never waits for ever.
#pragma once

#include <cstdint>

#include "common/fw/UxGraphicsMgr.h"
#include "common/fw/UxMenu.h"
#include "common/fw/UxScreen.h"

struct uxview;

struct RiderSelectScreen {
  uxscreen head;
  uxviewmenu menu;
  // 0-7 the menu items (views 5015-5022), 8 the panel (5001), 9 the fade
  // quad (5040), 10 the wetsuit list (5024).
  uxviewmenuitem menuItems[11];
  int32_t RiderStats[32];  // meter lengths: rider r's k-th at 4r + k
  uxview* meterV[4];       // views 5011-5014
  int32_t bioVisibleFlag;     // the bio is the text shown (else the rows)
  int32_t bioTransitionDone;  // no cross-fade running
  int32_t fadeOutFlag;
  int32_t transitionOutFlag;
  int32_t buttonPressed;  // ScreenButton; 8 marks a confirmed rider for one frame
  int32_t panelSlideDone;
  int32_t mode;  // 0 choosing, 1 confirmed (the select animation plays)
  int32_t entryAnimPlayed;
  int32_t confirmAnimPlayed;
  int32_t unlockedRiderArray[8];
  int32_t unlockedWetsuitArray[4];
};

// Team pictures: asset 3729 + rider.
constexpr int32_t kTeamPictureAssetBase = 3729;

void RiderSelectInit(uxscreen* screen);
UxNodeID RiderSelectProcess(uxscreen* screen);

// Module state kept between visits.
extern UxColor bioColor;          // the bio's colour; alpha 0 while hidden
extern UxColor infoColor;         // the rows' colour
extern int32_t riderWetsuit[8];   // the wetsuit last chosen per rider (1-4)
extern const int32_t gRiderSelCamShots[8];  // master-shot frame of each rider

// The bio lines of a rider (count in *lines; null outside 0-7).
const char* const* RiderBioLines(int rider, int* lines);
