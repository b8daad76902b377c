// Stand-ins of the screens of the screen graph that are not built yet: the
// front end's title, mode and selection menus and the in-game screens
// around a race other than the pause menu, the results and the craft
// attributes.
//
// Each shows its own view definition (the one with its screen id) when the
// state's database has one, else the database's shared stand-in definition
// (cStandinViewDefID) with the screen's name in view 5000. Behaviour by node:
//
//   title (0)                   Start or Cross: a race with the current
//                               selections (node 25); Square: the option
//                               menu (14); Select: a new season's name
//                               entry (9)
//   fly-through (26) .. info (28)  pass after a few frames or on Cross;
//                               the fly-through enters the pre-race phase,
//                               the information screen the starting line
//   start (29)                  the count-down of view 5000; the race starts
//                               when it has counted past its start number
//   taunts (30)                 pass after a few frames or on Cross
//   results chain (36-38, 40)     pass on Cross to the post-race options (41)
//   post-race options (41)      Cross: back to the front end
//   quit confirm (43)           Cross: back to the front end; Triangle: back
//   other menus                 Cross: forward (or back when the node has no
//                               next node); Triangle: back
#pragma once

#include <cstdint>

#include "common/fw/UxScreen.h"

constexpr int32_t cStandinViewDefID = 99;
// Frames the passing stand-ins stay on screen.
constexpr int32_t cStandinPassFrames = 20;

struct StandinScreen {
  uxscreen head;
  int32_t frames;      // frames the screen has run
  uxview* countDownV;  // the count-down of the start screen
};
using MainMenuScreen = StandinScreen;

void StandinScreenInit(uxscreen* screen);
UxNodeID StandinScreenProcess(uxscreen* screen);

// The title screen's own procedures (wrapped by the attract counter).
void MainMenuInit(uxscreen* screen);
UxNodeID MainMenuProcess(uxscreen* screen);
