// The screen conventions' helpers for panels over the presentation (see
// ScreenConventions.h), apart from the rest so that what uses only the
// conventions does not need the application object.
#include "app/core/HyApp.h"
#include "common/fw/UxViewTypes.h"
#include "frontend/screens/ScreenConventions.h"
#include "game/race/HyBaseGame.h"

HyWorld* Screen_PresentationWorld() {
  if (!g_HyApp) return nullptr;
  HyApp& a = *g_HyApp;
  return a.game && a.game->world ? a.game->world : a.world;
}

void Screen_TakeOverTransitions(uxscreen* screen) {
  for (uxview* v = screen->views; v; v = v->nextView) v->entryProc = v->exitProc = nullptr;
}

bool Screen_SlideGroup(uxscreen* screen, uint16_t panelID, bool in) {
  bool panelThere = true;
  for (uxview* v = screen->views; v; v = v->nextView) {
    const UxViewAttr* a = UxView_Attr(v);
    if (a->startX == a->targetX && a->startY == a->targetY) continue;
    const bool there = Screen_SlideView(v, in);
    if (a->id == panelID) panelThere = there;
  }
  return panelThere;
}
