// Stand-ins of the screens of the screen graph that are not built yet: the
// front end's title, mode menus and track and rescue selects.
//
// Each shows its own view definition (the one with its screen id) when the
// state's database has one, else the database's shared stand-in definition
// (cStandinViewDefID) with the screen's name in view 5000. Behaviour by node:
//
//   title (0)                   the dock's master shot (0) held on its
//                               first frame; Start or Cross: a race with
//                               the current selections (node 25); Square:
//                               the option menu (14); Select: a new
//                               season's name entry (9)
//   failed (40)                 Cross: the post-race options (41)
//   other menus                 Cross: forward (or back when the node has no
//                               next node); Triangle: back
#pragma once

#include <cstdint>

#include "common/fw/UxScreen.h"

constexpr int32_t cStandinViewDefID = 99;

struct StandinScreen {
  uxscreen head;
  int32_t frames;  // frames the screen has run
};
using MainMenuScreen = StandinScreen;

void StandinScreenInit(uxscreen* screen);
UxNodeID StandinScreenProcess(uxscreen* screen);

// The title screen's own procedures (wrapped by the attract counter).
void MainMenuInit(uxscreen* screen);
UxNodeID MainMenuProcess(uxscreen* screen);
