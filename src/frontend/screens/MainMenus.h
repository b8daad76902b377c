// The title screen and the menus that fix what kind of game is played: the
// mode menu (single race, season, rescue), the season menu (new, load,
// continue), the confirmation before a new season overwrites unsaved data,
// the race-type menu (combo, trick, time; nodes 2 and 3), the rescue-type
// menu (free ride, time attack) and the number-of-players menu. Rescue
// runs mode -> rescue type -> players (whose Triangle goes back to the
// rescue type) -> rider, craft and rescue select.
//
// Callers: the front end's screen table (the title through the attract
// wrapper, which the application installs with MainMenuInit and
// MainMenuProcess). The choices go into the front-end database and, for
// seasons, the temporary player file. Select on any of the menus asks for
// the option menu (its caller is the menu's node). Two players can be
// chosen only with the second controller plugged in, and the number of
// players is written when the slide-out ends, so a Cross reversed by
// Triangle changes nothing.
// Views are found by id and may be missing (skipped); a slide-out is
// measured from the items' resting x, so a choice made while the items are
// still sliding in still ends. Nothing here allocates or fails.
#pragma once

#include <cstdint>

#include "common/fw/UxMenu.h"
#include "common/fw/UxScreen.h"
#include "frontend/screens/ScreenConventions.h"

struct uxview;

struct MainMenuScreen {
  uxscreen head;
  int32_t demoTimeOut, dispTimeOut;
  uxviewmenuitem menuItems[1];  // the fade quad
};

struct ModeSelectScreen {
  uxscreen head;
  uxviewmenu menu;
  uxviewmenuitem menuItems[5];  // 0-2 the items, 3 the title, 4 the fade quad
  ScreenMenuFlags flags;
};

struct SeasonSelectScreen {
  uxscreen head;
  uxviewmenu menu;
  uxviewmenuitem menuItems[4];  // 0 new, 1 load, 2 continue, 3 the fade quad
  ScreenMenuFlags flags;
};

struct SeasonConfirmScreen {
  uxscreen head;
  UxNodeID nextNodeID;
};

struct RaceTypeSelectScreen {
  uxscreen head;
  uxviewmenu menu;
  uxviewmenuitem menuItems[4];  // 0 combo, 1 trick, 2 time, 3 the fade quad
  ScreenMenuFlags flags;
};

struct RescueTypeSelectScreen {
  uxscreen head;
  uxviewmenu menu;
  uxviewmenuitem menuItems[3];  // 0 free ride, 1 time attack, 2 the fade quad
  ScreenMenuFlags flags;
};

struct NumPlayerSelectScreen {
  uxscreen head;
  uxviewmenu menu;
  uxviewmenuitem menuItems[4];  // 0 one, 1 two players, 2 the title, 3 the fade quad
  ScreenMenuFlags flags;
};

// The title (node 0): the dock's master shot; Start goes on (-3), nothing
// else does. Its first entry in a run sets up player 1's file, and any
// entry without a records file sets up the records.
void MainMenuInit(uxscreen* screen);
UxNodeID MainMenuProcess(uxscreen* screen);
// A new run's first title entry sets up the player file again (tests).
void MainMenu_ResetPlayerFileInit();

void ModeSelectInit(uxscreen* screen);
UxNodeID ModeSelectProcess(uxscreen* screen);

void SeasonSelectInit(uxscreen* screen);
UxNodeID SeasonSelectProcess(uxscreen* screen);

void SeasonConfirmInit(uxscreen* screen);
UxNodeID SeasonConfirmProcess(uxscreen* screen);
// The confirmation's question and its Cross and Triangle, in the draw pass.
void Confirm_DrawProc(uxview* view);

void RaceTypeSelectInit(uxscreen* screen);
UxNodeID RaceTypeSelectProcess(uxscreen* screen);

void RescueTypeSelectInit(uxscreen* screen);
UxNodeID RescueTypeSelectProcess(uxscreen* screen);

void NumPlayerSelectInit(uxscreen* screen);
UxNodeID NumPlayerSelectProcess(uxscreen* screen);
