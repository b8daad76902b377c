#include "app/standins/Screens.h"

#include "common/fw/GameScrnNodes.h"
#include "common/fw/PadMgr.h"
#include "common/fw/UxScreenMgr.h"
#include "common/fw/UxViewDefMgr.h"
#include "common/fw/UxViewTypes.h"

namespace {

StandinScreen* AsStandin(uxscreen* s) { return reinterpret_cast<StandinScreen*>(s); }

const char* NodeTitle(UxNodeID node) {
  static const char* const kTitles[cNodesMax] = {
      "MAIN MENU",       "MODE SELECT",     "RACE TYPE",       "RACE TYPE",        "RESCUE TYPE",
      "SEASON",          "NEW SEASON",      "SEASON LIST",     "PLAYERS",          "NAME ENTRY",
      "RIDER SELECT",    "CRAFT SELECT",    "TRACK SELECT",    "RESCUE SELECT",    "OPTIONS",
      "SOUND OPTIONS",   "GAME OPTIONS",    "CONTROLLER",      "MEMORY CARD",      "LOAD RECORDS",
      "LOAD PLAYER",     "SAVE",            "DELETE FILES",    "RESET RECORDS",    "RECORDS",
      "LOADING",         "FLY-THROUGH",     "TAUNTS",          "RACE INFO",        "GET READY",
      "TAUNTS",          "PAUSED",          "OPTIONS",         "CONTROLLER",       "RESULTS",
      "LOADING",         "STANDINGS",       "NEW RECORD",      "UNLOCKED",         "CRAFT",
      "FAILED",          "RACE OVER",       "SAVE",            "QUIT",             "CREDITS",
      "MEMORY CARD",     "GAME FILES",      "INTRO",           "LOADING"};
  return node >= 0 && node < cNodesMax ? kTitles[node] : "";
}

}  // namespace

void StandinScreenInit(uxscreen* screen) {
  StandinScreen* s = AsStandin(screen);
  s->frames = 0;
  const UxViewDef* def = UxViewDefMgr_LoadViewDef(screen->screenID);
  const bool own = def != nullptr;
  if (!def) def = UxViewDefMgr_LoadViewDef(cStandinViewDefID);
  screen->views = def ? UxViewDefMgr_InitViewObjects(def, screen->pool) : nullptr;
  if (!own) {
    if (uxview* title = UxScreenMgr_FindView(screen, 5000)) UxDynamicTextView_SetText(title, NodeTitle(screen->nodeID));
  }
  gPadMgr.FocusPad(-1);
}

UxNodeID StandinScreenProcess(uxscreen* screen) {
  StandinScreen* s = AsStandin(screen);
  ++s->frames;
  const ButtonState taps = gPadMgr.GetFocusedPadTap();
  const bool cross = (taps & PAD_CROSS) != 0;
  switch (screen->nodeID) {
    case cNodeFailedID: return cross ? UxNodeID{cNodePostRaceOptionsID} : UxNodeID{cNodeIsProcessing};
    default:
      if (cross)
        return UxScreenMgr_GetNextNode(screen->nodeID) != cNodeUndefined ? cNodeGoForward : cNodeGoBack;
      return (taps & PAD_TRIANGLE) ? cNodeGoBack : cNodeIsProcessing;
  }
}
