// The game's own in-game menus: the pause menu (node 31, screen 5) and the
// post-race results screen (node 34, screen 8), which share one record type,
// with the race-time formatting they use. Beside them lie a pre-race
// information screen and a one-view abort screen that no screen table lists.
//
// Pause menu: items 0-4 (resume, restart, options, controller, quit) and the
// quit confirmation's items 5-6 (no, yes); Up and Down wrap within the group
// that is showing, Start resumes the race from anywhere, Cross chooses.
//
// Results: the racers of the race that ended, by place, with their times or
// trick scores (and, in a season, the points of each place); a combo race
// shows a second table ordered by trick score. Cross moves on to the season
// standings, the new-record entry or the post-race options.
//
// The procedures take the screen head (uxscreen*), as the screen-info tables
// hold them; the record behind it is a PauseMenuScreen (AbortScreen for the
// abort screen).
#pragma once

#include <cstdint>

#include "common/fw/UxMenu.h"
#include "common/fw/UxScreen.h"

struct uxview;

constexpr int cPauseMenuItems = 41;

struct PauseMenuScreen {
  uxscreen head;
  uxviewmenu menu;
  // The menu's items; the results screen keeps its views here instead:
  // entry 0 the title, 1-20 the first table, 21-40 the second.
  uxviewmenuitem menuItems[cPauseMenuItems];
  int32_t focusPad;
};

struct AbortScreen {
  uxscreen head;
};

// The pause menu.
void PauseGameMenuInit(uxscreen* screen);
UxNodeID PauseGameMenuProcess(uxscreen* screen);
// The post-race results.
void PostGameMenuInit(uxscreen* screen);
UxNodeID PostGameMenuProcess(uxscreen* screen);

// A race time as "MM:SS.hh" (always two minute digits; from 100 minutes on
// only the first two digits of the minutes are kept). A negative or
// non-finite time counts as 0. out holds at least 9 bytes.
void FormatTime(char* out, float seconds);

// The pre-race information screen and its two draw procedures, and the abort
// screen: not in the screen tables.
void PreGameMenuInit(uxscreen* screen);
UxNodeID PreGameMenuProcess(uxscreen* screen);
void Track_DrawProc(uxview* view);
void Event_DrawProc(uxview* view);
void AbortInit(uxscreen* screen);
UxNodeID AbortProcess(uxscreen* screen);
