// The four screen-type tables of the screen graph (front end, in game,
// credits, intro): each screen id's record size and procedures. Each
// application state installs its table (with UxScreenMgr_SetScreenInfoTable)
// when its front-end run is set up; the nodes of GameScrnNodes.h name the
// screens by these ids.
#pragma once

#include "common/fw/GameScrnNodes.h"
#include "common/fw/UxScreen.h"

extern const UxScreenInfo gScreenObjInfoTable[cScreenMax];
extern const UxScreenInfo gInGameScreenObjInfoTable[cInGameScreenMax];
extern const UxScreenInfo gCreditsScreenObjInfoTable[cCreditsScreenMax];
extern const UxScreenInfo gIntroScreenObjInfoTable[cIntroScreenMax];
